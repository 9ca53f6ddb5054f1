#pragma once
#include <cstdint>

class CDlgWait;
class QWidget;
class WaitEvent;

// The caller's handle on one wait dialog, usually on the stack:
//   MyTask task;  CDlgWaitMngr mngr(parent);  mngr.SetWaitEvent(&task);
//   if (mngr.DoModal() == CDlgWaitMngr::IDOK) ...
class CDlgWaitMngr
{
public:
    static constexpr std::intptr_t IDOK = 1;
    static constexpr std::intptr_t IDCANCEL = 2;

    explicit CDlgWaitMngr(QWidget* parent = nullptr);
    ~CDlgWaitMngr();
    CDlgWaitMngr(const CDlgWaitMngr&) = delete;
    CDlgWaitMngr& operator=(const CDlgWaitMngr&) = delete;

    // Attach the task to this dialog (the task is not owned).
    void SetWaitEvent(WaitEvent* event);
    // Run the dialog modally: IDOK when Loop() returned true, IDCANCEL when it
    // returned false or the user cancelled.
    std::intptr_t DoModal();

    CDlgWait* GetDlgWait() const { return m_dlg; }

private:
    CDlgWait* m_dlg;
};
