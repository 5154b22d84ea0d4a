// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDimmer.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

// Fills its bounds with one colour through a scene graph node and decides by hit test which points
// it claims. contains() gives up a point when a visible sibling stacked higher covers it, so input
// there is left to that sibling.
ModalDimmer::ModalDimmer(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode().
    setFlag(ItemHasContents);
}

void ModalDimmer::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

bool ModalDimmer::contains(const QPointF &point) const
{
    // The bounds, and a containment mask when one is set.
    if (!QQuickItem::contains(point))
        return false;
    const QQuickItem *layer = parentItem();
    if (!layer)
        return true;
    // Siblings come in stacking order; a higher z lies above whatever its place.
    const QPointF scenePoint = mapToScene(point);
    bool after = false;
    for (const QQuickItem *sibling : layer->childItems()) {
        if (sibling == this) {
            after = true;
            continue;
        }
        // Equal z falls back to list order: with this item at z 0, a sibling at z 0 counts only
        // when listed later, one at z 1 wherever it is listed.
        const bool above = sibling->z() > z() || (after && sibling->z() == z());
        if (above && sibling->isVisible() && sibling->contains(sibling->mapFromScene(scenePoint)))
            return false;
    }
    return true;
}

QSGNode *ModalDimmer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGRectangleNode *>(oldNode);
    if (!node)
        node = window()->createRectangleNode();
    node->setRect(boundingRect());
    node->setColor(m_color);
    return node;
}
