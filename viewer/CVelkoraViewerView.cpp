/*
 * Hosts the 3D view of a map view item in a widget and passes size changes on to it. OnCreate has
 * to come before OnInitialUpdate, which binds the document and draws through the GL view at once.
 */
#include "CVelkoraViewerView.h"

#include "CVelkoraViewerDoc.h"

#include <Lumen.h>
#include <VistaViewItemVKV.h>

#include <QResizeEvent>

CVelkoraViewerView::CVelkoraViewerView(QWidget* parent) : QWidget(parent), m_item(new VistaViewItemVKV)
{
    setObjectName(QStringLiteral("VelkoraViewerView"));
    setMinimumSize(64, 64);
    m_item->Init(Vista::GetApp(), this);
}

CVelkoraViewerView::~CVelkoraViewerView() { delete m_item; }

void CVelkoraViewerView::OnCreate() { m_item->OnCreate(); }

void CVelkoraViewerView::OnInitialUpdate(CVelkoraViewerDoc* doc)
{
    m_item->OnInitialUpdate(doc);
    m_item->GetGLView().UpdateView();
}

void CVelkoraViewerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_item->GetGLView().ChangeViewSize(event->size().width(), event->size().height());
}
