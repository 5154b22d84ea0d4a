// SPDX-License-Identifier: GPL-3.0-or-later
#include "TapArea.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>

namespace {

// A mouse event made from a finger. The finger reaches the area as touch, so such an event
// would be a second tap of the same finger.
bool fromTouch(const QMouseEvent *event)
{
    return event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

} // namespace

TapArea::TapArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void TapArea::setHoverEnabled(bool enabled)
{
    if (m_hoverEnabled == enabled)
        return;
    m_hoverEnabled = enabled;
    setAcceptHoverEvents(enabled);
    emit hoverEnabledChanged();
    if (!enabled)
        setState(m_source, m_inside, false);
}

void TapArea::begin(Source source, int pointId, const QPointF &pos)
{
    m_pointId = pointId;
    const bool inside = contains(pos);
    setState(source, inside, source == Source::Mouse ? inside : m_hoverInside);
}

void TapArea::follow(const QPointF &pos)
{
    const bool inside = contains(pos);
    setState(m_source, inside, m_source == Source::Mouse ? inside : m_hoverInside);
}

void TapArea::finish(const QPointF &pos)
{
    const bool inside = contains(pos);
    const Source source = m_source;
    m_pointId = -1;
    setState(Source::None, false, source == Source::Mouse ? inside : m_hoverInside);
    // Last: the action may close the page that holds the button.
    if (inside)
        emit clicked();
}

void TapArea::cancel()
{
    if (m_source == Source::None)
        return;
    m_pointId = -1;
    setState(Source::None, false, m_source == Source::Mouse ? false : m_hoverInside);
}

void TapArea::setState(Source source, bool inside, bool hoverInside)
{
    const bool wasPressed = isPressed();
    const bool wasHovered = isHovered();
    m_source = source;
    m_inside = source != Source::None && inside;
    m_hoverInside = m_hoverEnabled && hoverInside;
    if (wasPressed != isPressed())
        emit pressedChanged();
    if (wasHovered != isHovered())
        emit hoveredChanged();
}

void TapArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Taken even while a finger presses the area: nothing under the button gets it.
    event->accept();
    if (m_source == Source::None && !fromTouch(event))
        begin(Source::Mouse, -1, event->position());
}

void TapArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_source == Source::Mouse && !fromTouch(event))
        follow(event->position());
}

void TapArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_source == Source::Mouse && event->button() == Qt::LeftButton && !fromTouch(event))
        finish(event->position());
}

void TapArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click has pressed the area already; its release clicks.
    event->accept();
}

void TapArea::mouseUngrabEvent()
{
    // Taken over (a list that starts a flick) or ended by the window.
    if (m_source == Source::Mouse)
        cancel();
}

void TapArea::touchEvent(QTouchEvent *event)
{
    // The event holds the fingers on this area and the ones it already holds. Accepting takes
    // them all, but only the first finger down presses the area.
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        cancel();
        return;
    }
    const QPointer<TapArea> alive(this);
    for (const QEventPoint &point : event->points()) {
        const bool tracked = m_source == Source::Touch && point.id() == m_pointId;
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            if (m_source == Source::None && contains(point.position()))
                begin(Source::Touch, point.id(), point.position());
            break;
        case QEventPoint::State::Updated:
        case QEventPoint::State::Stationary:
            if (tracked)
                follow(point.position());
            break;
        case QEventPoint::State::Released:
            if (tracked)
                finish(point.position());
            break;
        case QEventPoint::State::Unknown:
            break;
        }
        if (!alive)
            return; // the click's action took the button away
    }
}

void TapArea::touchUngrabEvent()
{
    // Taken over (a list that starts a flick) or cancelled by the system.
    if (m_source == Source::Touch)
        cancel();
}

void TapArea::hoverEnterEvent(QHoverEvent *event)
{
    setState(m_source, m_inside, true);
    event->accept();
}

void TapArea::hoverMoveEvent(QHoverEvent *event)
{
    setState(m_source, m_inside, contains(event->position()));
    event->accept();
}

void TapArea::hoverLeaveEvent(QHoverEvent *event)
{
    setState(m_source, m_inside, false);
    event->accept();
}

void TapArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A button disabled, hidden or taken off the window mid-press does not click later.
    const bool gone = ((change == ItemEnabledHasChanged || change == ItemVisibleHasChanged) && !value.boolValue)
                      || (change == ItemSceneChange && !value.window);
    if (gone) {
        cancel();
        setState(m_source, m_inside, false);
    }
}
