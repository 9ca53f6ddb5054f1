#pragma once
// Pointer-event widget base: mouse, pen and touch input through one interface.

#include "TrellisPointer.h"
#include "TrellisWnd.h"
