#pragma once
// The selected record of the map view, what it references, and the measured segment; drawn
// over the map after the elements.

#include "VelkoraPickIndex.h"

#include <GPoint3d.h>

#include <string>
#include <vector>

class GLShapeTable;
struct VelkoraLoadedMap;

class VelkoraSelection
{
public:
    bool IsEmpty() const { return m_fileName.empty(); }
    void Clear();
    // A record of a table file; element is its element in the picking index (-1: none, the
    // record's own primitives are given instead).
    void Set(const std::wstring& fileName, int id, int element,
             std::vector<VelkoraPickIndex::Primitive> recordPrimitives = {});
    // Record id of the table file of a loaded map: its element with the elements that element
    // names, or the record's own points and lines when it has no element. False (selection
    // unchanged) when the map has no such record.
    bool Select(const VelkoraLoadedMap& map, const std::wstring& fileName, int id);
    // Elements it references directly (picking index numbers), drawn in the second colour.
    void SetReferenced(std::vector<int> elements) { m_referenced = std::move(elements); }

    const std::wstring& FileName() const { return m_fileName; }
    int Id() const { return m_id; }
    int Element() const { return m_element; }
    const std::vector<int>& Referenced() const { return m_referenced; }
    const std::vector<VelkoraPickIndex::Primitive>& RecordPrimitives() const { return m_recordPrims; }

    // Measuring: up to two points in drawing coordinates.
    const std::vector<GPoint3d>& MeasurePoints() const { return m_measure; }
    void SetMeasurePoints(std::vector<GPoint3d> points) { m_measure = std::move(points); }

    // Draws the selection on top of what is drawn (no depth test): the selected record thick in
    // the highlight colour, its referenced elements in the second one, then the measured segment.
    void Draw(const VelkoraPickIndex* index) const;

    // Colours unlike every kind colour of the colour table (0x00BBGGRR values).
    static constexpr unsigned long kHighlight = 0x9314FF;  // (255, 20, 147)
    static constexpr unsigned long kReferenced = 0xFFBF00; // (0, 191, 255)

private:
    std::wstring m_fileName;
    int m_id = 0;
    int m_element = -1;
    std::vector<VelkoraPickIndex::Primitive> m_recordPrims;
    std::vector<int> m_referenced;
    std::vector<GPoint3d> m_measure;
};
