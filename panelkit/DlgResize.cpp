/*
 * Passes each new dialog size to the anchor set, which AddAnchor and InitResize supply with the
 * size that the controls' current places belong to.
 */
#include "DlgResize.h"

#include <QResizeEvent>

DlgResize::DlgResize(QWidget* parent) : QDialog(parent) { setSizeGripEnabled(true); }

DlgResize::~DlgResize() = default;

void DlgResize::AddAnchor(QWidget* control, unsigned anchors) { m_anchors.Add(control, anchors, size()); }

void DlgResize::RemoveAnchor(QWidget* control) { m_anchors.Remove(control); }

void DlgResize::InitResize()
{
    setMinimumSize(size());
    m_anchors.Reset(size());
}

void DlgResize::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_anchors.Apply(size());
}
