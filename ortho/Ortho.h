#pragma once
// Geometry library: scalars, angles, planar and spatial value types.

#include "OrthoBase.h"
#include "GAngle.h"
#include "GPoint.h"
#include "GMatrix.h"
#include "GMatrix2d.h"
#include "GRect.h"
#include "GPoint3d.h"
#include "GMatrix3d.h"
#include "GArea3d.h"
#include "GLine.h"
#include "GCircle.h"
#include "GBezier.h"
#include "GEllipse.h"
#include "GFitting.h"
#include "GPointArray.h"
