#pragma once
// Interactive mode that takes over the mouse of every view of a group.

#include "LumenEvents.h"

#include <memory>

struct ViewCommandState;

class LumenCommand : public LumenDrawEvent, public LumenMouseEvent
{
public:
    LumenCommand();
    // A running command detaches itself from the views and the registries.
    ~LumenCommand() override;
    LumenCommand(const LumenCommand&) = delete;
    LumenCommand& operator=(const LumenCommand&) = delete;

    // Starts the command for the views of group; false when no view has that group id.
    bool Run(int id, int group, bool exclusive, bool autoDelete);
    // Ends a running command; an auto-delete command is destroyed before this returns.
    void Exit(bool abort);

    int CommandID() const;
    int GroupID() const;
    bool IsAutoDelete() const;
    bool IsRunning() const;

    virtual void GLBegin();
    virtual void GLEnd();
    virtual void GLAbort();
    virtual void onClick(Lumen* view, unsigned int flags, const QPoint& point);
    virtual void onMouseMove(Lumen* view, unsigned int flags, const QPoint& point);
    virtual void onLButtonDown(Lumen* view, unsigned int flags, const QPoint& point);
    virtual void onLButtonUp(Lumen* view, unsigned int flags, const QPoint& point);
    virtual void onRButtonDown(Lumen* view, unsigned int flags, const QPoint& point);
    virtual void onRButtonUp(Lumen* view, unsigned int flags, const QPoint& point);
    // Shows the command cursor (3001) and returns 1.
    virtual int onSetCursor(Lumen* view);

    using LumenMouseEvent::onLButtonDown;
    using LumenMouseEvent::onLButtonUp;
    using LumenMouseEvent::onMouseMove;
    using LumenMouseEvent::onRButtonDown;
    using LumenMouseEvent::onRButtonUp;

private:
    friend struct LumenCommandTraits;
    std::unique_ptr<ViewCommandState> d;
};
