#include "TestGui.h"

#include <QGuiApplication>

#include <cstdlib>

QGuiApplication* VelkoraTestGuiApp()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return app;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "velkora-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

// Fontconfig keeps its caches until exit; they are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
