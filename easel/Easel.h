#pragma once
// The least 2D view the view framework hosts.

#include "EaselEvents.h"
#include "EaselCommand.h"
#include "EaselView.h"
