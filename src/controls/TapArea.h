// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The touch area of TapButton (build buttons on TapButton, not on this). Every finger is its
// own tap: a finger that lands on the area presses it whatever other fingers do elsewhere on
// the screen, and clicked() follows when that finger lifts over the area, however long it
// was held. A finger or the mouse that leaves the area before release does not click, and a
// parent that takes the point over (a list starting a flick) cancels the press. The mouse
// works the same way.
// Touch is taken as touch, so Qt Quick makes no mouse event of it: one tap, one clicked().
// A second finger on an area already pressed is absorbed, as a key held down does not press
// again. The area never takes the keyboard focus.
class TapArea : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// A finger or the left mouse button is down on the area and still over it.
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    /// The mouse pointer is over the area (with hoverEnabled), or the area is pressed.
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hoverEnabled READ hoverEnabled WRITE setHoverEnabled NOTIFY hoverEnabledChanged)
public:
    explicit TapArea(QQuickItem *parent = nullptr);

    bool isPressed() const { return m_source != Source::None && m_inside; }
    bool isHovered() const { return m_hoverInside || isPressed(); }
    bool hoverEnabled() const { return m_hoverEnabled; }
    void setHoverEnabled(bool enabled);

Q_SIGNALS:
    void clicked();
    void pressedChanged();
    void hoveredChanged();
    void hoverEnabledChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    enum class Source { None, Mouse, Touch };

    void begin(Source source, int pointId, const QPointF &pos);
    void follow(const QPointF &pos);
    // Ends the press; clicks when the point lifted over the area.
    void finish(const QPointF &pos);
    void cancel();
    // Applies a new state and emits what changed.
    void setState(Source source, bool inside, bool hoverInside);

    Source m_source = Source::None;
    int m_pointId = -1; // the finger that presses the area
    bool m_inside = false;
    bool m_hoverEnabled = false;
    bool m_hoverInside = false;
};
