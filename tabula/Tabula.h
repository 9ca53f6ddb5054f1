#pragma once
// Virtual data grid: the owner supplies every cell through TabulaEvent.
#include "TabulaTypes.h"
#include "TabulaEvent.h"
#include "TabulaCtrl.h"
