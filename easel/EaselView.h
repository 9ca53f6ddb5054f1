#pragma once
// The least 2D view: a child widget with paint passes, message hooks, user data and commands.

#include <QImage>
#include <QRect>
#include <QSize>

#include "EaselEvents.h"

class QWidget;
class EaselCommand;
class Easel_Data;

class Easel
{
public:
    Easel();
    virtual ~Easel();
    Easel(const Easel&) = delete;
    Easel& operator=(const Easel&) = delete;

    // Creates the view as a visible child of parent covering its client area.
    bool Create(QWidget* parent);
    void ChangeViewSize(int w, int h);
    // Next repaint reruns both paint passes.
    void UpdateView();
    // Next repaint reuses the image of the A passes and reruns only the B passes.
    void InvalidateView();
    // Runs one repaint into an image of the view's size (also without a window).
    QImage Render();
    QWidget* PaneWnd() const;
    QWidget* BaseWnd() const;
    QRect FormRect() const;

    // Message hooks, in order of registration (not owned).
    void AddEvent(EaselEvent* event);
    // Paint passes, in order of registration (not owned).
    void AddPaintEvent(EaselPaintEvent* event);

    void GroupID(int id);
    int GroupID() const;

    // Keeps an existing entry's value; names are case-sensitive.
    void AddUserData(const wchar_t* name, unsigned long long value);
    unsigned long long GetUserData(const wchar_t* name) const;
    unsigned long long RemoveUserData(const wchar_t* name);

    EaselCommand* GetActiveCommand() const;
    static int GetViewCount();
    static Easel* GetView(int index);

private:
    friend class Easel_Data;
    friend class EaselWidget;
    friend struct EaselCommandTraits;
    Easel_Data* d;
};
