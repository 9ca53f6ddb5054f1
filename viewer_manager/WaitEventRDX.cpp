#include "WaitEventRDX.h"

#include <CDlgWait.h>
#include <CDlgWaitMngr.h>

namespace {
WaitEventLoadRDX::LoopHook& loopHook()
{
    static WaitEventLoadRDX::LoopHook hook;
    return hook;
}
} // namespace

void WaitEventLoadRDX::SetLoopHook(LoopHook hook)
{
    loopHook() = std::move(hook);
}

bool WaitEventLoadRDX::Loop()
{
    if (loopHook())
        loopHook()(*this);
    WaitEventMonitorRDX monitor(*this);
    m_loopResult = m_task.Loop(monitor);
    m_cancelSeen = IsCancel();
    return m_loopResult;
}

bool RunLoadTaskInWaitDialog(VelkoraLoadTask& task, QWidget* parent, bool* cancelled)
{
    CDlgWaitMngr dialog(parent);
    std::intptr_t result = CDlgWaitMngr::IDCANCEL;
    bool userCancel = false;
    if (dynamic_cast<VelkoraPointTask*>(&task)) {
        WaitEventLoadFilePointRDX event(task);
        dialog.SetWaitEvent(&event);
        result = dialog.DoModal();
        userCancel = event.WasCancelled(result == CDlgWaitMngr::IDOK);
    } else {
        WaitEventRDXRead event(task);
        dialog.SetWaitEvent(&event);
        result = dialog.DoModal();
        userCancel = event.WasCancelled(result == CDlgWaitMngr::IDOK);
    }
    if (cancelled)
        *cancelled = userCancel;
    return result == CDlgWaitMngr::IDOK;
}
