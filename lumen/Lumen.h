#pragma once
// Camera, 3D view window and view commands.

#include "LumenEvents.h"
#include "LumenCommand.h"
#include "LumenView.h"
#include "GluProject.h"
#include "LumenNavigator.h"
