#pragma once
// The one Qt application of the test program.

class QApplication;

// Creates the application on first use; without a display it runs on the offscreen platform.
QApplication* TestApp();
// True when widgets can be shown on a real display.
bool HasDisplay();
