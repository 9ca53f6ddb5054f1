#pragma once
#include <atomic>
#include <string>

class CDlgWait;
class QWidget;

// One task for a wait dialog. Derive, put the work into Loop() and run it with
// CDlgWaitMngr::DoModal(). Loop() runs on the dialog's worker thread; the setters
// below may be called from there: they never wait for the dialog thread.
class WaitEvent
{
public:
    WaitEvent();
    virtual ~WaitEvent();
    WaitEvent(const WaitEvent&) = delete;
    WaitEvent& operator=(const WaitEvent&) = delete;

    // The task body; true = success. The base does nothing and returns false.
    virtual bool Loop();

    void SetTitle(const std::wstring& title);
    void SetMsg(const std::wstring& msg);
    void SetRange(int low, int high);
    void SetPos(int pos);
    void EnableCancel(int enable);
    // The dialog's cancel request (false while no dialog is attached).
    bool IsCancel() const;
    // The dialog's cancel flag to poll from any thread, null while no dialog is attached.
    const std::atomic<bool>* CancelFlag() const;
    // The dialog window (null while none is attached).
    QWidget* GetWnd() const;
    void SetDlgWait(CDlgWait* dlg);
    CDlgWait* GetDlgWait() const;

private:
    struct Data;
    Data* m_data;
};
