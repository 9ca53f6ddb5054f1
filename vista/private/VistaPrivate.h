/*
 * Connects the framework's public classes to the Lumen and Easel views they host. A view's command
 * callbacks reach a plug-in command through ViewCommand, of which Vista_Data holds one main and
 * one sub at a time. View events outside a command arrive at the item records, which own the
 * actual view and hand the calls on to the public item. The records refer to each other by raw
 * pointers, so an item that goes away has to leave the lists and active slots that name it.
 */
#pragma once
// Private records of the view framework.

#include <string>
#include <unordered_map>
#include <vector>

#include "Vista.h"

// Runs a plug-in command on the 3D and 2D views: both a LumenCommand and an EaselCommand.
class ViewCommand : public LumenCommand, public EaselCommand
{
public:
    ViewCommand(Vista* app, VistaCommand* command, bool sub);
    // Destroys the wrapped command.
    ~ViewCommand() override;

    // The pointer is good only as long as this adapter, whose destructor destroys the command.
    // Don't keep it across End.
    VistaCommand* Command() const { return command_; }
    // Ends the command on every view it runs on; may destroy this adapter.
    void End(bool abort);

    // 3D side
    void GLBegin() override;
    void GLEnd() override;
    void GLAbort() override;
    void OnDraw(Lumen* view) override;
    void OnRenderScene(Lumen* view) override;
    // The tests rely on a nonzero result consuming the event: a press answered with 1 brings no
    // onLButtonDown, to the command or to the view item.
    int onMessage(Lumen* view, QEvent* event, qintptr* result) override;
    void OnPaintB(Lumen* view, QPainter& painter) override;
    void onClick(Lumen* view, unsigned int flags, const QPoint& point) override;
    void onMouseMove(Lumen* view, unsigned int flags, const QPoint& point) override;
    void onLButtonDown(Lumen* view, unsigned int flags, const QPoint& point) override;
    void onLButtonUp(Lumen* view, unsigned int flags, const QPoint& point) override;
    void onRButtonDown(Lumen* view, unsigned int flags, const QPoint& point) override;
    void onRButtonUp(Lumen* view, unsigned int flags, const QPoint& point) override;
    int onSetCursor(Lumen* view) override;

    // 2D side
    void OnBegin() override;
    void OnEnd() override;
    void OnAbort() override;
    int onMessage(Easel* view, QEvent* event, qintptr* result) override;
    void OnPaintA(Easel* view, QPainter& painter) override;
    void OnPaintB(Easel* view, QPainter& painter) override;
    void onClick(Easel* view, unsigned int flags, const QPoint& point) override;
    void onMouseMove(Easel* view, unsigned int flags, const QPoint& point) override;
    void onLButtonDown(Easel* view, unsigned int flags, const QPoint& point) override;
    void onLButtonUp(Easel* view, unsigned int flags, const QPoint& point) override;
    void onRButtonDown(Easel* view, unsigned int flags, const QPoint& point) override;
    void onRButtonUp(Easel* view, unsigned int flags, const QPoint& point) override;
    int onSetCursor(Easel* view) override;

    using LumenCommand::onLButtonDown;
    using LumenCommand::onLButtonUp;
    using LumenCommand::onMouseMove;
    using LumenCommand::onRButtonDown;
    using LumenCommand::onRButtonUp;

private:
    void Begin();
    void Finish(bool abort);
    // Both overloads serve the same end: the plug-in sees one VistaViewContext type, whichever
    // kind of view the callback came from.
    VistaViewContext Context(Lumen* view) const;
    VistaViewContext Context(Easel* view) const;

    Vista* app_;
    VistaCommand* command_;
    bool sub_;
    // Stays false for a command that found no view to run on. The tests expect such a command to
    // be destroyed without OnBegin, OnEnd or OnAbort.
    bool begun_ = false;
    bool ended_ = false;
};

class Vista_Data
{
public:
    std::vector<VistaDocItem*> docs;
    // The 17 is a starting bucket count, not an element: the map starts empty.
    std::unordered_map<std::wstring, void*> modules{17};
    // A sub command needs a main one beside it, and ExitCommand ends the sub first. Both slots can
    // therefore be filled, but the sub slot is not filled alone by RunSubCommand.
    ViewCommand* command = nullptr;
    ViewCommand* subCommand = nullptr;
    // Null means that no item was activated, not that GetActiveViewItem returns null: that falls
    // back to the first view item of the first document item.
    VistaViewItem* activeView = nullptr;
    VistaGeneralViewItem* activeGeneralView = nullptr;

    // Keyed by the name as given, so a second run with the same name reuses the loaded module. A
    // name that fails to load adds no entry to the count.
    void* LoadModule(const wchar_t* name);
    VistaCommand* Run(Vista* app, const wchar_t* module, const wchar_t* entry, const VistaCommandParam* param,
                      bool sub);
    void Forget(ViewCommand* command);
    // Drops a dying view item from the active slots.
    static void ForgetActive(Vista* app, const VistaViewItem* view, const VistaGeneralViewItem* general);
};

class VistaDocItem_Data
{
public:
    Vista* app = nullptr;
    QObject* doc = nullptr;
    std::vector<VistaViewItem*> views;
    std::vector<VistaGeneralViewItem*> generalViews;
};

// Both the draw and the mouse event of the item's Lumen view.
class VistaViewItem_Data : public LumenDrawEvent, public LumenMouseEvent
{
public:
    explicit VistaViewItem_Data(VistaViewItem* owner) : item(owner) {}

    void OnDraw(Lumen* view) override { item->OnDraw(view); }
    void OnRenderScene(Lumen* view) override { item->OnRenderScene(view); }
    int onMessage(Lumen* view, QEvent* event, qintptr* result) override
    {
        return item->onMessage(view, event, result);
    }
    void OnPaintB(Lumen* view, QPainter& painter) override { item->OnPaintB(view, painter); }
    // The mouse callbacks carry no view; the item needs none, since this record serves exactly
    // one, glView.
    void onLButtonDown(unsigned int flags, QPoint point) override { item->onLButtonDown(flags, point); }
    void onMouseMove(unsigned int flags, QPoint point) override { item->onMouseMove(flags, point); }
    void onLButtonUp(unsigned int flags, QPoint point) override { item->onLButtonUp(flags, point); }
    bool onMouseWheel(unsigned int flags, short delta, QPoint point) override
    {
        return item->onMouseWheel(flags, delta, point);
    }
    void onLButtonDblClk(unsigned int flags, QPoint point) override { item->onLButtonDblClk(flags, point); }
    void onRButtonDown(unsigned int flags, QPoint point) override { item->onRButtonDown(flags, point); }
    void onRButtonUp(unsigned int flags, QPoint point) override { item->onRButtonUp(flags, point); }

    Vista* app = nullptr;
    VistaViewItem* item;
    QWidget* view = nullptr;
    QObject* doc = nullptr;
    VistaDocItem* docItem = nullptr;
    // Held by value, so it is destroyed with this record, and before the two event base classes,
    // because members go before bases.
    Lumen glView;
};

// The event and paint event of the item's Easel view.
class VistaGeneralViewItem_Data : public EaselPaintEvent
{
public:
    explicit VistaGeneralViewItem_Data(VistaGeneralViewItem* owner) : item(owner) {}

    int onMessage(Easel* view, QEvent* event, qintptr* result) override
    {
        // Narrows the item's answer to 0 or 1: a hook that returns 5 is reported as 1.
        return item->onMessage(view, event, result) ? 1 : 0;
    }
    void OnPaintA(Easel* view, QPainter& painter) override { item->OnPaintA(view, painter); }
    void OnPaintB(Easel* view, QPainter& painter) override { item->OnPaintB(view, painter); }

    Vista* app = nullptr;
    VistaGeneralViewItem* item;
    QWidget* view = nullptr;
    QObject* doc = nullptr;
    VistaDocItem* docItem = nullptr;
    Easel easel;
};
