/*
 * Passes a task's updates on to the attached dialog and reads its cancel flag back; with no dialog
 * attached, the setters do nothing.
 */
#include "WaitEvent.h"

#include "CDlgWait.h"

struct WaitEvent::Data
{
    // Not owned: the manager's destructor clears this link before it deletes the dialog.
    CDlgWait* dlg = nullptr;
    int value1 = 0;
    std::wstring text;
    int value2 = 0;
};

WaitEvent::WaitEvent() : m_data(new Data) {}

WaitEvent::~WaitEvent() { delete m_data; }

bool WaitEvent::Loop() { return false; }

void WaitEvent::SetTitle(const std::wstring& title)
{
    if (m_data->dlg)
        m_data->dlg->PostTitle(title);
}

void WaitEvent::SetMsg(const std::wstring& msg)
{
    if (m_data->dlg)
        m_data->dlg->PostMsg(msg);
}

void WaitEvent::SetRange(int low, int high)
{
    if (m_data->dlg)
        m_data->dlg->PostRange(low, high);
}

void WaitEvent::SetPos(int pos)
{
    if (m_data->dlg)
        m_data->dlg->PostPos(pos);
}

void WaitEvent::EnableCancel(int enable)
{
    if (m_data->dlg)
        m_data->dlg->PostEnableCancel(enable != 0);
}

bool WaitEvent::IsCancel() const { return m_data->dlg && m_data->dlg->IsCancel(); }

const std::atomic<bool>* WaitEvent::CancelFlag() const
{
    // Points into the dialog itself, so the pointer must not be used once that dialog is
    // destroyed.
    return m_data->dlg ? m_data->dlg->CancelFlag() : nullptr;
}

QWidget* WaitEvent::GetWnd() const { return m_data->dlg; }

void WaitEvent::SetDlgWait(CDlgWait* dlg) { m_data->dlg = dlg; }

CDlgWait* WaitEvent::GetDlgWait() const { return m_data->dlg; }
