#pragma once

#include "VistaDocItemVKV.h"

class ElmRDXArea;
class ElmRDXLine;
class ElmRDXPoint;
class ElmRDXPole;
class ElmRDXVector;
class GLShapeTable;
class VelkoraFileData;

// Builds one folder of data blocks from `count` read tables into `table` and resolves the
// links. Primitive tables must come before the tables that refer to them.
bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count);

// Arrow head from p to q with length s (drawing units): tip q, left and right corners.
void VelkoraComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3]);
