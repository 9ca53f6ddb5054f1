// The data blocks of a map and their element counts, decided record by record as the element
// build decides them, without making the elements.
#pragma once

#include "VelkoraBlocks.h"
#include "VelkoraBuild.h"
#include "VelkoraKindTable.h"

#include <vector>

class GLColorTable;

// How many elements each of the kind rows holds (row r at index r - 1).
struct VelkoraElementCounts
{
    long long rows[VelkoraKindRowCount] = {};
};

// The data blocks that VelkoraBuildElements makes of `tables` (same order, names, data ids,
// types and element counts; colours from `colors` as VelkoraSetDataColor gives them). The
// element options (threads, cancel, progress, releaseTables) apply as they do to a build;
// false when the build would fail (cancel, out of memory, no table), with nothing listed.
bool VelkoraCountDataBlocks(VelkoraFileData* tables, int count, const GLColorTable& colors,
                            const VelkoraBuildOptions& options, std::vector<VelkoraBlockInfo>& blocks,
                            VelkoraBuildStatus* status = nullptr);
