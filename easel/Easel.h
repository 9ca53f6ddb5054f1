#pragma once
// The 2D view: page, zoom, rulers, scroll bars, mouse, pen and touch input, paint passes,
// commands and the view's own zoom and pan commands.

#include "EaselEvents.h"
#include "EaselCommand.h"
#include "EaselView.h"
#include "EaselViewCommands.h"
