#pragma once
// What the view does with the mouse and which keys the viewer knows: the "操作方法" list and
// the one-line hint of the status bar.

#include <vector>

class QWidget;

struct ViewerHelpRow
{
    const wchar_t* input;  // the gesture or key
    const wchar_t* action; // what it does
};

const std::vector<ViewerHelpRow>& ViewerMouseHelp();
const std::vector<ViewerHelpRow>& ViewerKeyHelp();

// The hint shown while the pointer is over the view.
const wchar_t* ViewerGestureHint();

// The "操作方法" window (not modal): both lists as tables.
QWidget* CreateViewerHelpWindow(QWidget* parent);
