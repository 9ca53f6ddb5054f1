#pragma once
// The two loading stages as wait-dialog tasks: the task bodies run on the dialog's worker
// thread and report their title, message and progress to the dialog.

#include "VelkoraLoad.h"

#include <WaitEvent.h>

#include <functional>

class QWidget;

// Passes a task's reports to the wait dialog and its cancel request back.
class WaitEventMonitorRDX : public VelkoraLoadMonitor
{
public:
    explicit WaitEventMonitorRDX(WaitEvent& event) : m_event(event) {}
    void EnableCancel(bool on) override { m_event.EnableCancel(on ? 1 : 0); }
    void SetTitle(const std::wstring& title) override { m_event.SetTitle(title); }
    void SetMsg(const std::wstring& msg) override { m_event.SetMsg(msg); }
    void SetRange(int low, int high) override { m_event.SetRange(low, high); }
    void SetPos(int pos) override { m_event.SetPos(pos); }
    bool IsCancel() const override { return m_event.IsCancel(); }
    const std::atomic<bool>* CancelFlag() const override { return m_event.CancelFlag(); }

private:
    WaitEvent& m_event;
};

// Base of the two tasks: runs one loading stage with the dialog as its monitor.
class WaitEventLoadRDX : public WaitEvent
{
public:
    // Called on the worker thread before the stage starts (tests hold a stage there).
    using LoopHook = std::function<void(WaitEvent& event)>;

    explicit WaitEventLoadRDX(VelkoraLoadTask& task) : m_task(task) {}
    bool Loop() override;
    VelkoraLoadTask& GetTask() const { return m_task; }
    // After the dialog: whether the user asked to cancel (a failed stage alone is not a cancel).
    bool WasCancelled(bool dialogOk) const { return m_cancelSeen || (!dialogOk && m_loopResult); }
    // Whether the stage ended because an allocation failed.
    bool WasOutOfMemory() const { return m_outOfMemory; }

    static void SetLoopHook(LoopHook hook);

private:
    VelkoraLoadTask& m_task;
    bool m_cancelSeen = false;
    bool m_loopResult = false;
    bool m_outOfMemory = false;
};

// point.csv into the point store.
class WaitEventLoadFilePointRDX : public WaitEventLoadRDX
{
public:
    using WaitEventLoadRDX::WaitEventLoadRDX;
};

// The whole folder into the element tree.
class WaitEventRDXRead : public WaitEventLoadRDX
{
public:
    using WaitEventLoadRDX::WaitEventLoadRDX;
};

// Runs one loading stage behind a modal wait dialog owned by `parent`; true when the dialog
// ended with OK. `cancelled` (when given) tells whether the user cancelled, `outOfMemory`
// whether the stage ran out of memory.
bool RunLoadTaskInWaitDialog(VelkoraLoadTask& task, QWidget* parent, bool* cancelled = nullptr,
                             bool* outOfMemory = nullptr);
