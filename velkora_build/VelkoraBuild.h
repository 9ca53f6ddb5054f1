#pragma once

#include "VelkoraChangeParam.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class ElementRDXDataBlock;
class ElmRDXFolderBlock;
class GLColorTable;
class GLShapeTable;
class VelkoraFileData;
struct VelkoraElementCounts;

struct VelkoraBuildOptions
{
    // Threads that make the elements of the feature tables (0: all cores); the result is the
    // same for any number.
    int threads = 1;
    // Polled before every few thousand records; once true the build stops soon, adds nothing
    // and fails.
    const std::atomic<bool>* cancel = nullptr;
    // (records built, records of all tables that make elements), as the build goes; on any
    // building thread, one call at a time.
    std::function<void(long long done, long long total)> progress;
    // Empties every table as soon as its elements are built (primitive tables at the end),
    // so that the read objects and the elements are not all held at once.
    bool releaseTables = false;
    // Without releaseTables: what keeps `tables` alive after the build, when something does.
    // The "エリア" and "ライン" blocks then hold it and read the tables' records in place
    // instead of copying them.
    std::shared_ptr<const void> tablesOwner;
    // The hidden "エリア" and "ライン" rows after the 41 kinds; without them nothing keeps the
    // point, line and area records after the build.
    bool extraRows = true;
    // Set: the build decides every record as it would, but makes no element; the data blocks
    // are added empty and `counts` gets how many elements each kind row would hold.
    VelkoraElementCounts* counts = nullptr;
};

struct VelkoraBuildStatus
{
    bool cancelled = false;
    bool outOfMemory = false;     // the build ran out of memory and was given up
    std::wstring outOfMemoryFile; // the table it was building then
};

// Builds one folder of data blocks from `count` read tables into `table` and resolves the
// links. Primitive tables must come before the tables that refer to them. On cancel or when
// memory runs out nothing is added (what was built is freed) and the result is false, with
// the reason in `status`.
bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          const VelkoraBuildOptions& options, VelkoraBuildStatus* status = nullptr);
// The same with only the number of threads.
bool VelkoraBuildElements(GLShapeTable& table, const ChangeParam& param, VelkoraFileData* tables, int count,
                          int threads = 1);

// The "エリア" and "ライン" blocks after the 41 kinds are built empty and keep the records they
// are made from; filling one makes its elements (with the block's colour and display flags) and
// lets the records go. False when `block` is no such block or is filled already. Arrow heads of
// the new elements are then up to the caller (VelkoraSetArrowPoints).
bool VelkoraFillPrimitiveBlock(ElementRDXDataBlock& block);
bool VelkoraIsPendingPrimitiveBlock(const ElementRDXDataBlock& block);
// The elements a block holds, or will hold once filled.
int VelkoraBlockElementCount(const ElementRDXDataBlock& block);

// Arrow head from p to q with length s (drawing units): tip q, left and right corners.
void VelkoraComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3]);

// Display flags over the first folder of `table`: the high bits of `flag` on the folder and its
// blocks, the full value on their elements; set or cleared. False when the table's first shape
// is not a folder.
bool VelkoraApplyShapeFlag(GLShapeTable& table, unsigned int flag, bool set);

// Arrow heads of length `s` (drawing units) for the lanes and for the lines of line and area
// elements of the first folder of `table`. False when the first shape is not a folder, or when
// *cancel turned true on the way (polled every few thousand elements; some are left as they were).
bool VelkoraSetArrowPoints(GLShapeTable& table, double s, const std::atomic<bool>* cancel = nullptr);

// Gives every data block of `folder` the colour of its kind from `colors`. False without a
// folder, or when *cancel turned true on the way (polled per block).
bool VelkoraSetDataColor(ElmRDXFolderBlock* folder, const GLColorTable& colors,
                         const std::atomic<bool>* cancel = nullptr);

// The last folder among the top shapes of `table`, or null.
ElmRDXFolderBlock* VelkoraLastFolder(GLShapeTable& table);
