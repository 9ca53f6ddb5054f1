/*
 * Collects a plain summary of each data block found in a table's leading folders and formats such
 * a summary as one line of text. The summaries are copies, so they stay usable after the table
 * changes.
 */
#include "VelkoraBlocks.h"

#include <Figura.h>
#include <VKShape.h>

#include <QString>

std::vector<VelkoraBlockInfo> VelkoraListDataBlocks(GLShapeTable& table)
{
    std::vector<VelkoraBlockInfo> out;
    for (GLShape* s = table.TopShape(); s; s = s->GetNextShape()) {
        ElmRDXFolderBlock* folder = dynamic_cast<ElmRDXFolderBlock*>(s);
        // Folders are expected at the front of the table: the walk ends at the first top-level
        // shape of another type.
        if (!folder)
            break;
        for (GLShape* c = folder->TopShape(); c; c = c->GetNextShape()) {
            const ElementRDXDataBlock* block = dynamic_cast<const ElementRDXDataBlock*>(c);
            // Inside a folder, other shapes are merely skipped. Visibility flags are not
            // consulted, so hidden blocks are listed too.
            if (!block)
                continue;
            VelkoraBlockInfo info;
            info.name = block->GetName();
            info.dataId = block->GetBlockDataId();
            info.type = block->GetBlockDataType();
            info.elements = block->GetCount();
            info.red = block->VkvAttribute().color.red;
            info.green = block->VkvAttribute().color.green;
            info.blue = block->VkvAttribute().color.blue;
            info.fileName = block->GetFileName();
            out.push_back(info);
        }
    }
    return out;
}

// Gives, for example, "block A id 3 type 1 elements 20 colour 255,128,0". The file name is not
// part of the line.
std::string VelkoraFormatBlockLine(const VelkoraBlockInfo& b)
{
    const QString line = QStringLiteral("block %1 id %2 type %3 elements %4 colour %5,%6,%7")
                             .arg(QString::fromStdWString(b.name))
                             .arg(b.dataId)
                             .arg(b.type)
                             .arg(b.elements)
                             .arg(b.red)
                             .arg(b.green)
                             .arg(b.blue);
    return line.toStdString();
}
