#pragma once
// Normalized point store.

#include "Ortho.h"
#include "PointCloudPoints.h"
#include "NormalizedPointArray.h"
