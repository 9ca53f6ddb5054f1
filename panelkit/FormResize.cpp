/*
 * Passes each new form size to the anchor set; AddAnchor and InitResize record the size that the
 * controls' places refer to.
 */
#include "FormResize.h"

#include <QResizeEvent>

FormResize::FormResize(QWidget* parent) : QWidget(parent) {}

FormResize::~FormResize() = default;

void FormResize::AddAnchor(QWidget* control, unsigned anchors) { m_anchors.Add(control, anchors, size()); }

void FormResize::RemoveAnchor(QWidget* control) { m_anchors.Remove(control); }

void FormResize::InitResize()
{
    setMinimumSize(size());
    m_anchors.Reset(size());
}

void FormResize::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_anchors.Apply(size());
}
