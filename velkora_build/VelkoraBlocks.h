#pragma once

#include <ElmRDXBase.h>
#include <GLShapeTable.h>

#include <string>
#include <vector>

// The load folders among the top shapes of `table`, in order; other shapes are passed over.
// f(ElmRDXFolderBlock&).
template <class F>
void ForEachFolder(GLShapeTable& table, F&& f)
{
    for (GLShape* s = table.TopShape(); s; s = s->GetNextShape()) {
        if (auto* folder = dynamic_cast<ElmRDXFolderBlock*>(s))
            f(*folder);
    }
}

// The data blocks of one folder, in order. f(ElementRDXDataBlock&).
template <class F>
void ForEachDataBlock(ElmRDXFolderBlock& folder, F&& f)
{
    for (GLShape* s = folder.TopShape(); s; s = s->GetNextShape()) {
        if (auto* block = dynamic_cast<ElementRDXDataBlock*>(s))
            f(*block);
    }
}

// The data blocks of every folder of `table`, folder by folder. f(ElementRDXDataBlock&).
template <class F>
void ForEachDataBlock(GLShapeTable& table, F&& f)
{
    ForEachFolder(table, [&f](ElmRDXFolderBlock& folder) { ForEachDataBlock(folder, f); });
}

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
