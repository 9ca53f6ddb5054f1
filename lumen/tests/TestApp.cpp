/*
 * Creates the test program's one QApplication on demand, offscreen when no display variable is
 * set.
 */
#include "TestApp.h"

#include <QApplication>

#include <cstdlib>

bool HasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

QApplication* TestApp()
{
    // QApplication keeps references to these, so they must be static.
    static int argc = 1;
    static char name[] = "lumen_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        if (!HasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QCoreApplication::instance());
}
