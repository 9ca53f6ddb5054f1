#include "DlgResize.h"

#include <QResizeEvent>

DlgResize::DlgResize(QWidget* parent) : QDialog(parent) { setSizeGripEnabled(true); }

DlgResize::~DlgResize() = default;

void DlgResize::AddAnchor(QWidget* control, unsigned anchors)
{
    if (!control)
        return;
    if (m_refSize.isEmpty())
        m_refSize = size();
    m_items.push_back({control, anchors, control->geometry()});
}

void DlgResize::InitResize()
{
    m_refSize = size();
    setMinimumSize(size());
    for (Item& item : m_items)
        item.rect = item.control->geometry();
}

void DlgResize::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_refSize.isEmpty())
        return;
    const int dx = width() - m_refSize.width();
    const int dy = height() - m_refSize.height();
    for (const Item& item : m_items) {
        QRect r = item.rect;
        const bool l = item.anchors & AnchorLeft, t = item.anchors & AnchorTop;
        const bool rr = item.anchors & AnchorRight, b = item.anchors & AnchorBottom;
        if (rr && !l)
            r.translate(dx, 0);
        else if (rr && l)
            r.setRight(r.right() + dx);
        if (b && !t)
            r.translate(0, dy);
        else if (b && t)
            r.setBottom(r.bottom() + dy);
        item.control->setGeometry(r);
    }
}
