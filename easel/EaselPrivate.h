#pragma once
// Private records of the 2D view.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include <ViewCommandRegistry.h>

#include "EaselCommand.h"
#include "EaselView.h"

class EaselWidget : public QWidget
{
public:
    EaselWidget(Easel* view, QWidget* parent);
    ~EaselWidget() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Easel* view_;
};

class Easel_Data
{
public:
    explicit Easel_Data(Easel* v) : view(v) {}
    Easel* view;
    std::vector<EaselEvent*> events;
    std::vector<EaselPaintEvent*> paintEvents;
    int groupId = 0;
    std::map<std::wstring, unsigned long long> userData;
    EaselCommand* activeCommand = nullptr;
    QPointer<EaselWidget> widget;
    QSize size{1, 1};
    QImage content; // result of the A passes
    bool reuseImage = false;
    bool renderPending = false; // UpdateView asked for the A passes and they have not run yet

    std::vector<EaselCommand*> GroupCommands() const;
    bool Hooks(QEvent* event, qintptr* result);
    void UpdateCursor();
};

// How the shared command registry reaches the 2D views and their commands.
struct EaselCommandTraits
{
    using View = Easel;
    using Command = EaselCommand;
    static int Group(const Easel* view) { return view->d->groupId; }
    static EaselCommand*& Active(Easel* view) { return view->d->activeCommand; }
    static void RefreshCursor(Easel* view) { view->d->UpdateCursor(); }
    static ViewCommandState& State(EaselCommand* command) { return *command->d; }
    static void Begin(EaselCommand* command) { command->OnBegin(); }
    static void End(EaselCommand* command) { command->OnEnd(); }
    static void Abort(EaselCommand* command) { command->OnAbort(); }
};

using EaselRegistry = ViewCommandRegistry<EaselCommandTraits>;
