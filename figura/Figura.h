#pragma once

// Shape tree and property tables.
#include "GLList.h"
#include "GLProperty.h"
#include "GLShape.h"
#include "GLShapeTable.h"
