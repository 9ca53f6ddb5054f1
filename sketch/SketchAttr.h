#pragma once
// Pens and brushes of the 2D drawing context, and the numbered tables that hold them.

#include <cstddef>
#include <vector>

// Colour: red, green, blue and alpha bytes.
struct SketchColor
{
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;
};

enum class SketchLineStyle
{
    None, // no outline
    Solid,
    Dash,
    Dot,
    DashDot,
    DashDotDot,
};

enum class SketchBrushStyle
{
    None, // no fill
    Solid,
    Horizontal, // hatches
    Vertical,
    Cross,
    DiagonalUp,    // "/"
    DiagonalDown,  // "\"
    DiagonalCross, // "x"
};

// Width in drawing units (it scales with the transform); 0 draws one device pixel at any scale.
struct SketchPen
{
    SketchColor color;
    double width = 1.0;
    SketchLineStyle style = SketchLineStyle::Solid;
    bool roundCaps = false; // round ends and joins instead of flat ends and mitre joins
};

struct SketchBrush
{
    SketchColor color;
    SketchBrushStyle style = SketchBrushStyle::Solid;
};

// A numbered list of attributes. Entry 0 always exists (the default: a black one-unit solid
// pen, or no brush); Add appends and returns the new number.
template <class T>
class SketchAttrTable
{
public:
    explicit SketchAttrTable(const T& defaults) : m_items{defaults} {}
    int Add(const T& item)
    {
        m_items.push_back(item);
        return static_cast<int>(m_items.size()) - 1;
    }
    // Replaces an existing entry; false for a number outside the table.
    bool Set(int index, const T& item)
    {
        if (index < 0 || index >= Count())
            return false;
        m_items[static_cast<size_t>(index)] = item;
        return true;
    }
    // The entry, or null for a number outside the table.
    const T* Get(int index) const
    {
        return index >= 0 && index < Count() ? &m_items[static_cast<size_t>(index)] : nullptr;
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Keeps entry 0 alone.
    void Clear() { m_items.resize(1, m_items.front()); }

private:
    std::vector<T> m_items;
};

class SketchPenTable : public SketchAttrTable<SketchPen>
{
public:
    SketchPenTable() : SketchAttrTable<SketchPen>(SketchPen{}) {}
};

class SketchBrushTable : public SketchAttrTable<SketchBrush>
{
public:
    SketchBrushTable() : SketchAttrTable<SketchBrush>(SketchBrush{SketchColor{}, SketchBrushStyle::None}) {}
};
