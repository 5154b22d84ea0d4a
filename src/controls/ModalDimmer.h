// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The shade behind a modal popup, which keeps fingers and the mouse off what lies under the
// popup. Every modal popup of the shell sets it as its dimmer:
//     T.Overlay.modal: ModalDimmer {}
// Needed for touch: the style's dimmer contains every point of the window, also the points
// that fall on the popup itself. Qt 6.4 offers a touch event of several fingers to every item
// under any of them, the dimmer too; the overlay filters what its dimmer is offered, and a
// modal popup takes every finger of that event, from its own buttons as well (with a second
// finger down, a dialog's buttons and the passcode keypad took no tap at all). This one
// leaves the points that fall on anything stacked above it (its popup, the popups above
// that) to those items. It looks the same as the style's.
class ModalDimmer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit ModalDimmer(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    bool contains(const QPointF &point) const override;

Q_SIGNALS:
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    // The shade the style's dimmer draws: its shadow colour at half opacity.
    QColor m_color = QColor::fromRgbF(0x28 / 255.0f, 0x28 / 255.0f, 0x2B / 255.0f, 0.5f);
};
