#pragma once

#include <string>
#include <vector>

class GLShapeTable;

// One data block of a load folder as the tools list it.
struct VelkoraBlockInfo
{
    std::wstring name;
    int dataId = 0;
    int type = 0;
    int elements = 0;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    std::wstring fileName;
};

// The data blocks of every folder of `table`, in folder order.
std::vector<VelkoraBlockInfo> VelkoraListDataBlocks(GLShapeTable& table);

// "block <name> id <data id> type <type> elements <count> colour <r>,<g>,<b>" (UTF-8).
std::string VelkoraFormatBlockLine(const VelkoraBlockInfo& block);
