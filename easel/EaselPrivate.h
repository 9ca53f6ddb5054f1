#pragma once
// Private records of the 2D view.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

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

    std::vector<EaselCommand*> GroupCommands() const;
    bool Hooks(QEvent* event, qintptr* result);
    void UpdateCursor();
};

class EaselRegistry
{
public:
    static std::vector<Easel*>& Views();
    static std::vector<EaselCommand*>& Running();
    static std::vector<EaselCommand*>& DeleteQueue();
    static bool GroupHasView(int group);
    static EaselCommand* FirstRunning(int group);
    static void SetActive(int group, EaselCommand* command);
    static void ClearActive(EaselCommand* command);
    static void Abort(EaselCommand* command, EaselCommand* keep);
    static void AbortGroup(int group, bool all);
    static void FlushDeleteQueue();
    static void RefreshCursors();
    static void Register(Easel* view);
    static void Unregister(Easel* view);
};
