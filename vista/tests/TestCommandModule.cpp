// Plug-in module with command entries for the framework tests.

#include "TestCommandParam.h"

#include <QEvent>

namespace {

class TestCommand : public VistaCommand
{
public:
    // Keeps the caller's pointer, not a copy. The parameter and its log must outlive the command,
    // because even the destructor writes to the log.
    explicit TestCommand(const TestCommandParam* p) : p_(p) {}
    ~TestCommand() override { Log("destroyed"); }
    void OnBegin() override { Log("begin"); }
    void OnEnd() override { Log("end"); }
    void OnAbort() override { Log("abort"); }
    void OnDraw(const VistaViewContext&) override { Log("draw"); }
    int onMessage(const VistaViewContext& ctx, QEvent* e, qintptr*) override
    {
        // Without swallowPresses the event passes on with 0 and nothing is logged, so other tests
        // see no "press" entry.
        if (!p_->swallowPresses || e->type() != QEvent::MouseButtonPress)
            return 0;
        p_->lastContext = ctx;
        Log("press");
        return 1;
    }
    void onLButtonDown(const VistaViewContext& ctx, unsigned int, const QPoint&) override
    {
        p_->lastContext = ctx;
        Log("down");
    }
    void onClick(const VistaViewContext& ctx, unsigned int, const QPoint&) override
    {
        p_->lastContext = ctx;
        Log("click");
        // Has to stay the last statement: ExitCommand destroys this command before it returns, so
        // no member may be touched afterwards.
        if (p_->exitOnClick)
            ctx.app->ExitCommand();
    }

private:
    void Log(const std::string& what)
    {
        if (p_ && p_->log)
            p_->log->push_back(p_->name + "." + what);
    }
    const TestCommandParam* p_;
};

} // namespace

extern "C" {

// C linkage keeps the entry name findable by its plain text. The cast is unchecked, so callers
// must pass a TestCommandParam.
VistaCommand* CreateTestCommand(Vista*, const VistaCommandParam* param)
{
    return new TestCommand(static_cast<const TestCommandParam*>(param));
}

VistaCommand* CreateNothing(Vista*, const VistaCommandParam*) { return nullptr; }
}
