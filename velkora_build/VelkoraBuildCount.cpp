/*
 * Runs the element build in counting mode on a throwaway shape table, then lists the empty blocks
 * it leaves and fills in their element counts from the per-row totals.
 */
#include "VelkoraBuildCount.h"

#include <Figura.h>
#include <VKShape.h>

bool VelkoraCountDataBlocks(VelkoraFileData* tables, int count, const GLColorTable& colors,
                            const VelkoraBuildOptions& options, std::vector<VelkoraBlockInfo>& blocks,
                            VelkoraBuildStatus* status)
{
    blocks.clear();
    VelkoraElementCounts counts;
    VelkoraBuildOptions counting = options;
    counting.counts = &counts;
    // No element is made, so the drawing coordinates are never asked for.
    GLShapeTable table;
    if (!VelkoraBuildElements(table, ChangeParam(), tables, count, counting, status))
        return false;
    ElmRDXFolderBlock* folder = VelkoraLastFolder(table);
    VelkoraSetDataColor(folder, colors);
    blocks = VelkoraListDataBlocks(table);
    for (VelkoraBlockInfo& block : blocks) {
        const VelkoraKindRow* row = VelkoraKindFind(block.dataId, block.type);
        // The counts have slots for rows 1 to 41 only, row 41 at index 40; blocks of rows 42 and
        // 43 keep the number the listing gave them.
        if (row && row->row >= 1 && row->row <= VelkoraKindRowCount)
            block.elements = static_cast<int>(counts.rows[row->row - 1]);
    }
    return true;
}
