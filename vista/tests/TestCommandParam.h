#pragma once
// What the test command module and the tests share.

#include <string>
#include <vector>

#include "Vista.h"

struct TestCommandParam : VistaCommandParam
{
    std::vector<std::string>* log = nullptr;
    std::string name = "cmd";
    // the view context of the last mouse event
    mutable VistaViewContext lastContext;
    // ends itself through the application on the first click
    bool exitOnClick = false;
    // consumes mouse presses in its message hook
    bool swallowPresses = false;
};
