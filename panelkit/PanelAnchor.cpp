/*
 * Places registered widgets from a stored rectangle and the host size it belongs to, so every pass
 * starts from that reference and rounding never adds up over repeated resizes. Add and Reset
 * record the reference, while Apply only reads it. Geometry changed from outside is therefore
 * overwritten by the next Apply unless Reset takes it first.
 */
#include "PanelAnchor.h"

#include <algorithm>

void PanelAnchorSet::Add(QWidget* child, unsigned anchors, const QSize& hostSize)
{
    if (!child)
        return;
    Remove(child);
    m_items.push_back({child, anchors, child->geometry(), hostSize});
}

void PanelAnchorSet::Remove(QWidget* child)
{
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const Item& i) { return !i.child || i.child == child; }),
                  m_items.end());
}

void PanelAnchorSet::Reset(const QSize& hostSize)
{
    for (Item& item : m_items) {
        if (!item.child)
            continue;
        item.rect = item.child->geometry();
        item.refSize = hostSize;
    }
}

void PanelAnchorSet::Apply(const QSize& hostSize)
{
    // Null matches no live child, so this drops just the entries whose widget was destroyed, and
    // the loop can use child without a check.
    Remove(nullptr);
    for (const Item& item : m_items) {
        const int dx = hostSize.width() - item.refSize.width();
        const int dy = hostSize.height() - item.refSize.height();
        QRect r = item.rect;
        const bool l = item.anchors & PANEL_ANCHOR_LEFT, t = item.anchors & PANEL_ANCHOR_TOP;
        const bool rr = item.anchors & PANEL_ANCHOR_RIGHT, b = item.anchors & PANEL_ANCHOR_BOTTOM;
        if (rr && !l)
            r.translate(dx, 0);
        else if (rr && l)
            r.setRight(r.right() + dx);
        if (b && !t)
            r.translate(0, dy);
        else if (b && t)
            r.setBottom(r.bottom() + dy);
        // A stretched child never turns inside out.
        r.setWidth(std::max(r.width(), 0));
        r.setHeight(std::max(r.height(), 0));
        item.child->setGeometry(r);
    }
}
