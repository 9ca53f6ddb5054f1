/*
 * Runs a loading stage behind a modal dialog: the task is wrapped in an event, the dialog runs its
 * Loop on a worker thread, and the flags Loop leaves are read once the dialog is gone.
 */
#include "WaitEventRDX.h"

#include <CDlgWait.h>
#include <CDlgWaitMngr.h>

#include <new>

namespace {
WaitEventLoadRDX::LoopHook& loopHook()
{
    static WaitEventLoadRDX::LoopHook hook;
    return hook;
}
} // namespace

void WaitEventLoadRDX::SetLoopHook(LoopHook hook) { loopHook() = std::move(hook); }

bool WaitEventLoadRDX::Loop()
{
    // An allocation that fails on the worker ends the stage, not the program.
    try {
        if (loopHook())
            loopHook()(*this);
        WaitEventMonitorRDX monitor(*this);
        m_loopResult = m_task.Loop(monitor);
    } catch (const std::bad_alloc&) {
        m_outOfMemory = true;
        m_loopResult = false;
    }
    // Read after the catch, so a cancel request is kept even when the stage failed or threw
    // bad_alloc.
    m_cancelSeen = IsCancel();
    return m_loopResult;
}

namespace {

// The task outlives its dialog: the dialog lets go of it when it is destroyed.
bool runInDialog(WaitEventLoadRDX& event, QWidget* parent, bool* cancelled, bool* outOfMemory)
{
    std::intptr_t result = CDlgWaitMngr::IDCANCEL;
    {
        CDlgWaitMngr dialog(parent);
        dialog.SetWaitEvent(&event);
        result = dialog.DoModal();
    }
    // With no request seen, a stage that returned true in a dialog ended by IDCANCEL still counts
    // as cancelled; one that returned false does not.
    if (cancelled)
        *cancelled = event.WasCancelled(result == CDlgWaitMngr::IDOK);
    if (outOfMemory)
        *outOfMemory = event.WasOutOfMemory();
    return result == CDlgWaitMngr::IDOK && !event.WasOutOfMemory();
}

} // namespace

bool RunLoadTaskInWaitDialog(VelkoraLoadTask& task, QWidget* parent, bool* cancelled, bool* outOfMemory)
{
    if (dynamic_cast<VelkoraPointTask*>(&task)) {
        WaitEventLoadFilePointRDX event(task);
        return runInDialog(event, parent, cancelled, outOfMemory);
    }
    WaitEventRDXRead event(task);
    return runInDialog(event, parent, cancelled, outOfMemory);
}
