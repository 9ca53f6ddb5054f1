#pragma once
// Interactive mode that takes over the mouse of every 2D view of a group.

#include "EaselEvents.h"

#include <memory>

struct ViewCommandState;

class EaselCommand
{
public:
    EaselCommand();
    // A running command detaches itself from the views and the registries.
    virtual ~EaselCommand();
    EaselCommand(const EaselCommand&) = delete;
    EaselCommand& operator=(const EaselCommand&) = delete;

    // Starts the command for the 2D views of group; false when no view has that group id.
    bool Run(int id, int group, bool exclusive, bool autoDelete);
    // Ends a running command; an auto-delete command is destroyed before this returns.
    void Exit(bool abort);

    int CommandID() const;
    int GroupID() const;
    bool IsAutoDelete() const;
    bool IsRunning() const;

    virtual void OnBegin();
    virtual void OnEnd();
    virtual void OnAbort();
    virtual int onMessage(Easel* view, QEvent* event, qintptr* result);
    virtual void OnPaintA(Easel* view, QPainter& painter);
    virtual void OnPaintB(Easel* view, QPainter& painter);
    virtual void onClick(Easel* view, unsigned int flags, const QPoint& point);
    virtual void onMouseMove(Easel* view, unsigned int flags, const QPoint& point);
    virtual void onLButtonDown(Easel* view, unsigned int flags, const QPoint& point);
    virtual void onLButtonUp(Easel* view, unsigned int flags, const QPoint& point);
    virtual void onRButtonDown(Easel* view, unsigned int flags, const QPoint& point);
    virtual void onRButtonUp(Easel* view, unsigned int flags, const QPoint& point);
    // Returns 0: the view keeps its cursor.
    virtual int onSetCursor(Easel* view);

private:
    friend struct EaselCommandTraits;
    std::unique_ptr<ViewCommandState> d;
};
