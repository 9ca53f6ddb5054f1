/*
 * Copies what the tools list about each data block of a shape table into plain records, and turns
 * one record into a line of text.
 */
#include "VelkoraBlocks.h"

#include "VelkoraBuild.h"

#include <VelkoraText.h>

std::vector<VelkoraBlockInfo> VelkoraListDataBlocks(GLShapeTable& table)
{
    std::vector<VelkoraBlockInfo> out;
    ForEachDataBlock(table, [&out](const ElementRDXDataBlock& block) {
        VelkoraBlockInfo info;
        info.name = block.GetName();
        info.dataId = block.GetBlockDataId();
        info.type = block.GetBlockDataType();
        // Not GetCount(): a block still waiting to be filled has no elements yet, and this reports
        // how many it will get.
        info.elements = VelkoraBlockElementCount(block);
        info.red = block.VkvAttribute().color.red;
        info.green = block.VkvAttribute().color.green;
        info.blue = block.VkvAttribute().color.blue;
        info.fileName = block.GetFileName();
        out.push_back(info);
    });
    return out;
}

std::string VelkoraFormatBlockLine(const VelkoraBlockInfo& b)
{
    // The colour bytes are promoted to int, so 255 is written as "255", not as a character.
    return "block " + VelkoraToUtf8(b.name) + " id " + std::to_string(b.dataId) + " type " +
           std::to_string(b.type) + " elements " + std::to_string(b.elements) + " colour " +
           std::to_string(b.red) + "," + std::to_string(b.green) + "," + std::to_string(b.blue);
}
