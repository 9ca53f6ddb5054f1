#pragma once
// Pointer-event window base: mouse, pen and touch input through one interface.

#include "CasementPointer.h"
#include "CasementWnd.h"
