/*
 * Keeps layers, colours and line styles as entries in growable tables of owned pointers, and
 * supplies the built-in colours and line styles. The typed tables rest on GLTable: their Get casts
 * what get returns, their Add wraps a new entry, and their Set edits an existing entry in place or
 * builds one and passes it to storeNew. Growing a table leaves null slots, so a caller of Get must
 * expect null. Layer visibility has a second path: SetShowFlag copies the entries' flags into a
 * snapshot, and GetShowFlag(index) reads only that.
 */
#include "GLProperty.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

GLTableItem::~GLTableItem() = default;

GLTable::~GLTable() { Clear(); }

GLTableItem* GLTable::get(int index)
{
    return index < 0 || index >= count() ? nullptr : m_items[static_cast<std::size_t>(index)];
}

const GLTableItem* GLTable::get(int index) const
{
    return index < 0 || index >= count() ? nullptr : m_items[static_cast<std::size_t>(index)];
}

// Takes over the pointer, null included, and returns its index: 0 for the first item of an empty
// table.
int GLTable::add(GLTableItem* item)
{
    m_items.push_back(item);
    return count() - 1;
}

void GLTable::set(int index, GLTableItem* item)
{
    if (index < 0)
        throw std::invalid_argument("GLTable::set: negative index");
    const auto i = static_cast<std::size_t>(index);
    // The gap is filled with null: set(4, item) on a table of 2 makes the size 5, with slots 2 and
    // 3 null and item in slot 4.
    if (i >= m_items.size())
        m_items.resize(i + 1, nullptr);
    // Storing the pointer that is already there must not delete it, or the slot would keep a freed
    // item.
    if (m_items[i] != item) {
        delete m_items[i];
        m_items[i] = item;
    }
}

void GLTable::Clear()
{
    // Swapping the items out first means the table already counts 0 when the first item is
    // destroyed.
    std::vector<GLTableItem*> items;
    items.swap(m_items);
    for (GLTableItem* item : items)
        delete item;
}

namespace {

// Builds the entry first and stores it through the base rule, so a negative index leaves both
// the table and the memory as they were.
template <class Info>
void storeNew(GLTable& table, short index, std::unique_ptr<Info> info)
{
    table.set(index, info.get());
    // The table owns the entry once set has returned, so info must let go of it here, or it would
    // be deleted a second time at the end of the scope.
    info.release();
}

} // namespace

// Layers ------------------------------------------------------------------------------------

GLLayerInfo::GLLayerInfo(const std::wstring& name, bool show, const GLShapeAttr* attr)
    : m_name(name), m_show(show), m_attr(attr ? *attr : GLShapeAttr())
{}

// Null covers three cases alike: an index out of range, an empty slot and an entry of another
// type.
GLLayerInfo* GLLayerTable::Get(short index) { return dynamic_cast<GLLayerInfo*>(get(index)); }

const GLLayerInfo* GLLayerTable::Get(short index) const
{
    return dynamic_cast<const GLLayerInfo*>(get(index));
}

short GLLayerTable::Add(const std::wstring& name, bool show, const GLShapeAttr* attr)
{
    return static_cast<short>(add(new GLLayerInfo(name, show, attr)));
}

short GLLayerTable::Add(const GLLayerInfo& info) { return static_cast<short>(add(new GLLayerInfo(info))); }

void GLLayerTable::Set(short index, const std::wstring& name, bool show, const GLShapeAttr* attr)
{
    // Editing in place keeps pointers to the entry valid and leaves its flag and reference count
    // alone.
    if (GLLayerInfo* e = Get(index)) {
        e->SetName(name);
        e->SetShowFlag(show);
        e->Attribute() = attr ? *attr : GLShapeAttr();
        return;
    }
    if (index < 0)
        throw std::invalid_argument("GLLayerTable::Set: negative index");
    storeNew(*this, index, std::make_unique<GLLayerInfo>(name, show, attr));
}

void GLLayerTable::Set(short index, const GLLayerInfo& info)
{
    // Must be asked before the Set call, which creates a missing entry and so hides the
    // difference.
    const bool existed = Get(index) != nullptr;
    Set(index, info.GetName(), info.GetShowFlag(), &info.Attribute());
    // A new entry takes the layer's flag too; an entry changed in place keeps its own.
    if (!existed)
        Get(index)->Flag() = info.Flag();
}

void GLLayerTable::SetDefault() { set(0, new GLLayerInfo(L"基本レイヤ", true, nullptr)); }

void GLLayerTable::SetShowFlag()
{
    // Count() narrows to short, so 40000 entries come out as -25536; max turns that into 0 rather
    // than a huge size.
    const std::size_t n = static_cast<std::size_t>(std::max<short>(Count(), 0));
    if (m_showFlags.size() != n)
        m_showFlags.assign(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const GLLayerInfo* e = Get(static_cast<short>(i));
        m_showFlags[i] = e ? e->GetShowFlag() : 1;
    }
    m_showBuilt = true;
}

// A show flag changed in an entry after the last SetShowFlag stays unseen here until SetShowFlag
// runs again.
bool GLLayerTable::GetShowFlag(short index) const
{
    if (!m_showBuilt || index < 0 || static_cast<std::size_t>(index) >= m_showFlags.size())
        return true;
    return m_showFlags[static_cast<std::size_t>(index)] != 0;
}

// Colours -----------------------------------------------------------------------------------

GLColorInfo::GLColorInfo(const std::wstring& name, unsigned long color, unsigned char alpha)
    : m_name(name), m_color(color & GLColorMask), m_alpha(alpha)
{}

GLColorInfo* GLColorTable::Get(short index) { return dynamic_cast<GLColorInfo*>(get(index)); }

const GLColorInfo* GLColorTable::Get(short index) const
{
    return dynamic_cast<const GLColorInfo*>(get(index));
}

short GLColorTable::Add(const std::wstring& name, unsigned long color, unsigned char alpha)
{
    return static_cast<short>(add(new GLColorInfo(name, color, alpha)));
}

short GLColorTable::Add(const GLColorInfo& info) { return static_cast<short>(add(new GLColorInfo(info))); }

void GLColorTable::Set(short index, const std::wstring& name, unsigned long color, unsigned char alpha)
{
    if (GLColorInfo* e = Get(index)) {
        e->SetName(name);
        // Set clears the bits above 24, as the constructor does: 0xFF0000FF is stored as 0x0000FF.
        e->Set(color);
        e->SetAlpha(alpha);
        return;
    }
    if (index < 0)
        throw std::invalid_argument("GLColorTable::Set: negative index");
    storeNew(*this, index, std::make_unique<GLColorInfo>(name, color, alpha));
}

void GLColorTable::Set(short index, const GLColorInfo& info)
{
    Set(index, info.GetName(), info.Get(), info.GetAlpha());
}

void GLColorTable::SetDefault()
{
    // The shared list is only copied from, because the table deletes its own entries. Pointers to
    // earlier entries in these slots become invalid, while entries from 16 on stay.
    const auto& colors = GLDefaultColors();
    for (std::size_t i = 0; i < colors.size(); ++i)
        set(static_cast<int>(i), new GLColorInfo(colors[i]));
}

// Line styles -------------------------------------------------------------------------------

GLLineStyleInfo::GLLineStyleInfo() { std::fill(std::begin(m_pitches), std::end(m_pitches), 0.0); }

GLLineStyleInfo::GLLineStyleInfo(const std::wstring& name, short count, const double* pitches)
    : GLLineStyleInfo()
{
    // The delegated constructor has zeroed all ten pitches, so a style with {6.0, 1.5} reads 0.0
    // at 2 to 9.
    m_name = name;
    SetPitch(count, pitches);
}

double GLLineStyleInfo::GetPitch(short index) const
{
    return index < 0 || index >= MaxSegments ? 0.0 : m_pitches[index];
}

void GLLineStyleInfo::SetPitch(short count, const double* pitches)
{
    // A pattern that is too long is dropped whole, not cut: a count of 11 becomes 0 and the loop
    // copies nothing.
    if (count > MaxSegments)
        count = 0;
    m_count = count;
    // Null pitches change the count alone. Values past count also stay: going from four pitches to
    // two leaves the old ones at 2 and 3, so m_count decides how many apply.
    if (pitches)
        for (short i = 0; i < count; ++i)
            m_pitches[i] = pitches[i];
}

GLLineStyleInfo* GLLineStyleTable::Get(short index) { return dynamic_cast<GLLineStyleInfo*>(get(index)); }

const GLLineStyleInfo* GLLineStyleTable::Get(short index) const
{
    return dynamic_cast<const GLLineStyleInfo*>(get(index));
}

short GLLineStyleTable::Add(const std::wstring& name, short count, const double* pitches)
{
    return static_cast<short>(add(new GLLineStyleInfo(name, count, pitches)));
}

short GLLineStyleTable::Add(const GLLineStyleInfo& info)
{
    return static_cast<short>(add(new GLLineStyleInfo(info)));
}

void GLLineStyleTable::Set(short index, const std::wstring& name, short count, const double* pitches)
{
    if (GLLineStyleInfo* e = Get(index)) {
        e->SetName(name);
        e->SetPitch(count, pitches);
        return;
    }
    if (index < 0)
        throw std::invalid_argument("GLLineStyleTable::Set: negative index");
    storeNew(*this, index, std::make_unique<GLLineStyleInfo>(name, count, pitches));
}

void GLLineStyleTable::Set(short index, const GLLineStyleInfo& info)
{
    Set(index, info.GetName(), info.GetSegment(), info.GetPitches());
}

void GLLineStyleTable::SetDefault()
{
    const auto& styles = GLDefaultLineStyles();
    for (std::size_t i = 0; i < styles.size(); ++i)
        set(static_cast<int>(i), new GLLineStyleInfo(styles[i]));
}

// Property set ------------------------------------------------------------------------------

void GLProperty::SetDefault()
{
    m_layers.SetDefault();
    m_attr.layer = 0;
}

void GLProperty::ClearAll() { m_layers.Clear(); }

// Built-in lists ----------------------------------------------------------------------------

const std::vector<GLColorInfo>& GLDefaultColors()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Red is 0x0000FF because the low byte holds red.
    static const std::vector<GLColorInfo> colors = {
        {L"black", 0x000000, 255},     {L"red", 0x0000FF, 255},      {L"green", 0x00FF00, 255},
        {L"blue", 0xFF0000, 255},      {L"yellow", 0x00FFFF, 255},   {L"magenta", 0xFF00FF, 255},
        {L"cyan", 0xFFFF00, 255},      {L"white", 0xFFFFFF, 255},    {L"deeppink", 0x8000C0, 255},
        {L"brown", 0x4080C0, 255},     {L"orange", 0x0080FF, 255},   {L"lightgreen", 0x80C080, 255},
        {L"lightblue", 0xFF8000, 255}, {L"lavender", 0xFF4080, 255}, {L"lightgray", 0xC0C0C0, 255},
        {L"darkgray", 0x808080, 255},
    };
    return colors;
}

const std::vector<GLLineStyleInfo>& GLDefaultLineStyles()
{
    static const std::vector<GLLineStyleInfo> styles = [] {
        struct Row
        {
            const wchar_t* name;
            std::vector<double> pitches;
        };
        // The longest row has ten values, exactly MaxSegments; with an eleventh, SetPitch would
        // store a count of 0. The row's position is the index the style gets in SetDefault.
        const Row rows[] = {
            {L"continuous", {}},
            {L"dashed", {6.0, 1.5}},
            {L"dashed spaced", {6.0, 6.0}},
            {L"long dashed dotted", {12.0, 1.5, 0.25, 1.5}},
            {L"long dashed double-dotted", {12.0, 1.5, 0.25, 1.5, 0.25, 1.5}},
            {L"long dashed triplicate-dotted", {12.0, 1.5, 0.25, 1.5, 0.25, 1.5, 0.25, 1.5}},
            {L"dotted", {0.25, 1.5}},
            {L"chain", {12.0, 1.5, 3.5, 1.5}},
            {L"chain double dash", {12.0, 1.5, 3.5, 1.5, 3.5, 1.5}},
            {L"dashed dotted", {6.0, 1.5, 0.25, 1.5}},
            {L"double-dashed dotted", {6.0, 1.5, 6.0, 1.5, 0.25, 1.5}},
            {L"dashed double-dotted", {6.0, 1.5, 0.25, 1.5, 0.25, 1.5}},
            {L"double-dashed double-dotted", {6.0, 1.5, 6.0, 1.5, 0.25, 1.5, 0.25, 1.5}},
            {L"dashed triplicate-dotted", {6.0, 1.5, 0.25, 1.5, 0.25, 1.5, 0.25, 1.5}},
            {L"double-dashed triplicate-dotted", {6.0, 1.5, 6.0, 1.5, 0.25, 1.5, 0.25, 1.5, 0.25, 1.5}},
            {L"", {}},
        };
        std::vector<GLLineStyleInfo> out;
        // For an empty row data() may be null, which SetPitch accepts together with the count of
        // 0.
        for (const Row& r : rows)
            out.emplace_back(r.name, static_cast<short>(r.pitches.size()), r.pitches.data());
        return out;
    }();
    return styles;
}
