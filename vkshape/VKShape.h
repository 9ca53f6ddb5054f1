#pragma once
// Map element shapes: display attributes, element and block classes.

#include "VKVFigura.h"
#include "ElmRDXBase.h"
#include "ElmRDXPrimitive.h"
#include "ElmRDXInst.h"
