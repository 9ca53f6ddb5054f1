#pragma once
#include "DlgResize.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class ColorButton;
class QLabel;
class QProgressBar;
class WaitEvent;

// The wait dialog: caption, message, progress bar and cancel button. It starts one
// worker thread for its task when it opens and closes itself when the task ends.
class CDlgWait : public DlgResize
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 12000,
        IDC_MSG = 12001,
        IDC_PROGRESS = 12000,
        IDC_CANCEL = 2
    };
    enum : int
    {
        CMD_END_OK = 0x80C8,
        CMD_END_FAILED = 0x80C9
    };
    enum : int
    {
        RESULT_OK = 1,
        RESULT_CANCEL = 2
    };

    explicit CDlgWait(QWidget* parent = nullptr);
    ~CDlgWait() override;

    void SetWaitEvent(WaitEvent* event) { m_event = event; }
    WaitEvent* GetWaitEvent() const { return m_event; }

    // Run modally: 1 (OK) when the task succeeded, 2 (cancel) otherwise.
    std::intptr_t DoModal();

    bool IsCancel() const { return m_cancel.load(); }
    // The cancel-requested flag itself, for a task that hands it on (to a reader, say).
    const std::atomic<bool>* CancelFlag() const { return &m_cancel; }

    // The progress range and position as the task last set them (not clamped); the bar
    // shows the position clamped to the range, a reversed range filling the other way.
    int GetRangeLow() const { return m_rangeLow; }
    int GetRangeHigh() const { return m_rangeHigh; }
    int GetPos() const { return m_pos; }

    // Thread-safe updates; applied on the dialog thread.
    void PostTitle(const std::wstring& title);
    void PostMsg(const std::wstring& msg);
    void PostRange(int low, int high);
    void PostPos(int pos);
    void PostEnableCancel(bool enable);

    // The controls, for the dialog's owner.
    QLabel* GetMsgCtrl() const { return m_msg; }
    QProgressBar* GetProgressCtrl() const { return m_progress; }
    ColorButton* GetCancelButton() const { return m_cancelButton; }

    // Dialog commands (the worker's end messages arrive here as queued calls). 0x80C9 notes
    // a cancel; the dialog ends once the worker has ended, without waiting on it.
    void OnCommand(int id);
    // The worker thread has started and not yet ended its task.
    bool IsWorkerRunning() const;

    // Escape and the window's close button: a cancel request.
    void reject() override;

protected:
    virtual void OnInitDialog();
    virtual void OnCancel();

private:
    void WorkerMain();
    void WaitWorker();
    void EndDialog(int result);
    void ApplyRange(int low, int high);
    void ApplyPos(int pos);
    void ShowProgress();

    QLabel* m_msg = nullptr;
    QProgressBar* m_progress = nullptr;
    ColorButton* m_cancelButton = nullptr;

    std::atomic<bool> m_cancel{false};
    WaitEvent* m_event = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_workerDone{false};
    bool m_decidedCancel = false;
    bool m_ended = false;
    int m_rangeLow = 0;
    int m_rangeHigh = 100;
    int m_pos = 0;
};
