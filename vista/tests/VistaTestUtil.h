/*
 * Gives the tests one shared QApplication and view items that record which hooks were called.
 * Tests call TestApp before they create a widget, and those that need a real window ask HasDisplay
 * first.
 */
#pragma once
// Shared pieces of the framework tests: one Qt application, counting view items.

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "Vista.h"

inline bool HasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

inline void TestApp()
{
    // QApplication keeps references to argc and argv, so these must live as long as it does.
    static int argc = 1;
    static char name[] = "vista_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // The platform is read when QApplication is constructed; setting the variable later would
        // have no effect.
        if (!HasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

class CountingViewItem : public VistaViewItem
{
public:
    int draws = 0;
    int paints = 0;
    int wheels = 0;
    std::vector<std::string> log;
    void OnDraw(Lumen*) override { ++draws; }
    void OnPaintB(Lumen*, QPainter&) override { ++paints; }
    void onLButtonDown(unsigned int, QPoint) override { log.push_back("down"); }
    void onLButtonUp(unsigned int, QPoint) override { log.push_back("up"); }
    // True reports the wheel as handled.
    bool onMouseWheel(unsigned int, short, QPoint) override
    {
        ++wheels;
        return true;
    }
};

class CountingGeneralViewItem : public VistaGeneralViewItem
{
public:
    std::vector<std::string> log;
    void OnPaintA(Easel*, QPainter&) override { log.push_back("A"); }
    void OnPaintB(Easel*, QPainter&) override { log.push_back("B"); }
};
