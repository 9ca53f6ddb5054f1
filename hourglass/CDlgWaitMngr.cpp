/*
 * Owns one wait dialog and links it with its task in both directions, so that each can reach the
 * other.
 */
#include "CDlgWaitMngr.h"

#include "CDlgWait.h"
#include "WaitEvent.h"

CDlgWaitMngr::CDlgWaitMngr(QWidget* parent) : m_dlg(new CDlgWait(parent)) {}

CDlgWaitMngr::~CDlgWaitMngr()
{
    // A task since attached to another dialog keeps that newer link.
    if (WaitEvent* event = m_dlg->GetWaitEvent(); event && event->GetDlgWait() == m_dlg)
        event->SetDlgWait(nullptr);
    delete m_dlg;
}

void CDlgWaitMngr::SetWaitEvent(WaitEvent* event)
{
    if (event)
        event->SetDlgWait(m_dlg);
    m_dlg->SetWaitEvent(event);
}

std::intptr_t CDlgWaitMngr::DoModal() { return m_dlg->DoModal(); }
