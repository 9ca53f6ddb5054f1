#pragma once

#include "VelkoraChangeParam.h"

class ElementRDXDataBlock;
class ElmRDXFolderBlock;
class GLColorTable;
class GLShapeTable;
class VelkoraFileData;

// Builds one folder of data blocks from `count` read tables into `table` and resolves the
// links. Primitive tables must come before the tables that refer to them. The elements of
// the feature tables are made on up to `threads` threads (0: all cores); the result is the
// same for any number. One thread is the default: building is bound by first-touch page
// faults of the new elements, which several threads of one process only contend for.
bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          int threads = 1);

// The "エリア" and "ライン" blocks after the 41 kinds are built empty and keep the records they
// are made from; filling one makes its elements (with the block's colour and display flags) and
// lets the records go. False when `block` is no such block or is filled already. Arrow heads of
// the new elements are then up to the caller (VelkoraSetArrowPoints).
bool VelkoraFillPrimitiveBlock(ElementRDXDataBlock& block);
bool VelkoraIsPendingPrimitiveBlock(const ElementRDXDataBlock& block);

// Arrow head from p to q with length s (drawing units): tip q, left and right corners.
void VelkoraComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3]);

// Display flags over the first folder of `table`: the high bits of `flag` on the folder and its
// blocks, the full value on their elements; set or cleared. False when the table's first shape
// is not a folder.
bool VelkoraApplyShapeFlag(GLShapeTable& table, unsigned int flag, bool set);

// Arrow heads of length `s` (drawing units) for the lanes and for the lines of line and area
// elements of the first folder of `table`. False when the first shape is not a folder.
bool VelkoraSetArrowPoints(GLShapeTable& table, double s);

// Gives every data block of `folder` the colour of its kind from `colors`.
bool VelkoraSetDataColor(ElmRDXFolderBlock* folder, const GLColorTable& colors);

// The last folder among the top shapes of `table`, or null.
ElmRDXFolderBlock* VelkoraLastFolder(GLShapeTable& table);
