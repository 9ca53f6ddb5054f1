#pragma once
// 3D lines, planes and viewing helpers.

#include "Ortho.h"
#include "GLine3d.h"
#include "GPlane.h"
#include "Ortho3dBase.h"
#include "InSightJudge.h"
