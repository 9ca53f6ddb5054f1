#pragma once
// 2D drawing context on a QPainter: filled circles and polygons with alpha under a 2D transform.

#include "SketchContext.h"
