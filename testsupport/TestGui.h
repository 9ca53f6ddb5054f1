#pragma once

// A QGuiApplication for tests that need fonts or images: created on first use (on the
// "offscreen" platform unless QT_QPA_PLATFORM is set) and kept for the process.
class QGuiApplication;
QGuiApplication* VelkoraTestGuiApp();
