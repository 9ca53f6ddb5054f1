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
// links. Primitive tables must come before the tables that refer to them. The elements of
// the feature tables are made on up to `threads` threads (0: all cores); the result is the
// same for any number. One thread is the default: building is bound by first-touch page
// faults of the new elements, which several threads of one process only contend for.
bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          int threads = 1);

// Arrow head from p to q with length s (drawing units): tip q, left and right corners.
void VelkoraComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3]);
