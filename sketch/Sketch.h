#pragma once
// 2D drawing context on a QPainter: lines, polylines, polygons, circles, ellipses, arcs, strings
// and images under a 2D transform, with pen and brush tables; printing to a printer or PDF.

#include "SketchAttr.h"
#include "SketchContext.h"
#include "SketchPrint.h"
