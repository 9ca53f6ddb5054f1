#pragma once

#include <string>
#include <vector>

// Layer, colour and line-style tables of a property set.

// Layer number and two further indices; -1 means none.
struct GLShapeAttr
{
    short layer = -1;
    short color = -1;
    short lineStyle = -1;

    GLShapeAttr() = default;
    GLShapeAttr(short l, short c, short s) : layer(l), color(c), lineStyle(s) {}
    bool operator==(const GLShapeAttr&) const = default;
};

// The property set's own attribute triple.
struct GLShapeAttrPlus : GLShapeAttr
{
    using GLShapeAttr::GLShapeAttr;
};

class GLTableItem
{
public:
    virtual ~GLTableItem();
};

// Owning, growable array of items; slots may be null.
class GLTable
{
public:
    GLTable() = default;
    GLTable(const GLTable&) = delete;
    GLTable& operator=(const GLTable&) = delete;
    virtual ~GLTable();

    int count() const { return static_cast<int>(m_items.size()); }
    GLTableItem* get(int index);
    const GLTableItem* get(int index) const;
    int add(GLTableItem* item);
    // Replaces (destroying) the item at index, growing the table with null slots as needed.
    // A negative index throws std::invalid_argument; the table and the item are then untouched
    // and the caller keeps the item.
    void set(int index, GLTableItem* item);
    void Clear();

protected:
    std::vector<GLTableItem*> m_items;
};

class GLLayerTable;

class GLLayerInfo : public GLTableItem
{
public:
    GLLayerInfo() = default;
    GLLayerInfo(const std::wstring& name, bool show, const GLShapeAttr* attr);
    GLLayerInfo(const GLLayerInfo&) = default;
    GLLayerInfo& operator=(const GLLayerInfo&) = default;

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    bool GetShowFlag() const { return m_show; }
    void SetShowFlag(bool show) { m_show = show; }
    GLShapeAttr& Attribute() { return m_attr; }
    const GLShapeAttr& Attribute() const { return m_attr; }
    unsigned short& Flag() { return m_flag; }
    const unsigned short& Flag() const { return m_flag; }
    int GetRefCount() const { return m_refCount; }

protected:
    friend class GLLayerTable;
    void IncRefCnt() { ++m_refCount; }
    void DecRefCnt()
    {
        if (m_refCount > 0)
            --m_refCount;
    }

private:
    std::wstring m_name;
    bool m_show = true;
    int m_refCount = 0;
    GLShapeAttr m_attr;
    unsigned short m_flag = 0;
};

class GLLayerTable : public GLTable
{
public:
    short Count() const { return static_cast<short>(count()); }
    GLLayerInfo* Get(short index);
    const GLLayerInfo* Get(short index) const;
    short Add(const std::wstring& name, bool show, const GLShapeAttr* attr);
    short Add(const GLLayerInfo& info);
    // An existing entry takes name, show flag and attribute (null: all -1) in place.
    void Set(short index, const std::wstring& name, bool show, const GLShapeAttr* attr);
    void Set(short index, const GLLayerInfo& info);
    void SetDefault();

    // Snapshot of the show flags (true for empty slots); GetShowFlag reads the snapshot and is
    // true before the first SetShowFlag and outside it.
    void SetShowFlag();
    bool GetShowFlag(short index) const;

private:
    std::vector<unsigned char> m_showFlags;
    bool m_showBuilt = false;
};

// Colour values are 0x00BBGGRR: the bits above 24 are always zero.
constexpr unsigned long GLColorMask = 0xFFFFFFul;

class GLColorInfo : public GLTableItem
{
public:
    GLColorInfo() = default;
    GLColorInfo(const std::wstring& name, unsigned long color, unsigned char alpha);
    GLColorInfo(const GLColorInfo&) = default;
    GLColorInfo& operator=(const GLColorInfo&) = default;

    // 0x00BBGGRR
    unsigned long Get() const { return m_color; }
    void Set(unsigned long color) { m_color = color & GLColorMask; }
    unsigned char GetAlpha() const { return m_alpha; }
    void SetAlpha(unsigned char alpha) { m_alpha = alpha; }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

private:
    std::wstring m_name;
    unsigned long m_color = 0;
    unsigned char m_alpha = 255;
};

class GLColorTable : public GLTable
{
public:
    short Count() const { return static_cast<short>(count()); }
    GLColorInfo* Get(short index);
    const GLColorInfo* Get(short index) const;
    short Add(const std::wstring& name, unsigned long color, unsigned char alpha);
    short Add(const GLColorInfo& info);
    void Set(short index, const std::wstring& name, unsigned long color, unsigned char alpha);
    void Set(short index, const GLColorInfo& info);
    // Entries 0-15 become the built-in colours.
    void SetDefault();
};

class GLLineStyleInfo : public GLTableItem
{
public:
    static constexpr int MaxSegments = 10;

    GLLineStyleInfo();
    GLLineStyleInfo(const std::wstring& name, short count, const double* pitches);
    GLLineStyleInfo(const GLLineStyleInfo&) = default;
    GLLineStyleInfo& operator=(const GLLineStyleInfo&) = default;

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    short GetSegment() const { return m_count; }
    const double* GetPitches() const { return m_pitches; }
    // The length at 0-9, 0.0 elsewhere.
    double GetPitch(short index) const;
    // A count above 10 is stored as 0; count values are copied (none for 0 or less).
    void SetPitch(short count, const double* pitches);

private:
    std::wstring m_name;
    short m_count = 0;
    double m_pitches[MaxSegments];
};

class GLLineStyleTable : public GLTable
{
public:
    short Count() const { return static_cast<short>(count()); }
    GLLineStyleInfo* Get(short index);
    const GLLineStyleInfo* Get(short index) const;
    short Add(const std::wstring& name, short count, const double* pitches);
    short Add(const GLLineStyleInfo& info);
    void Set(short index, const std::wstring& name, short count, const double* pitches);
    void Set(short index, const GLLineStyleInfo& info);
    // Entries 0-15 become the built-in line styles.
    void SetDefault();
};

class GLProperty
{
public:
    GLProperty() = default;
    GLProperty(const GLProperty&) = delete;
    GLProperty& operator=(const GLProperty&) = delete;

    GLLayerTable& LayerTable() { return m_layers; }
    const GLLayerTable& LayerTable() const { return m_layers; }
    GLLineStyleTable& LineStyleTable() { return m_lineStyles; }
    const GLLineStyleTable& LineStyleTable() const { return m_lineStyles; }
    GLColorTable& ColorTable() { return m_colors; }
    const GLColorTable& ColorTable() const { return m_colors; }
    GLShapeAttrPlus& Attribute() { return m_attr; }
    const GLShapeAttrPlus& Attribute() const { return m_attr; }

    // Built-in layer, then the attribute's layer := 0; colours and line styles stay.
    void SetDefault();
    // Destroys the layer entries only.
    void ClearAll();

private:
    GLLayerTable m_layers;
    GLLineStyleTable m_lineStyles;
    GLColorTable m_colors;
    GLShapeAttrPlus m_attr;
};

// The built-in lists (16 entries each).
const std::vector<GLColorInfo>& GLDefaultColors();
const std::vector<GLLineStyleInfo>& GLDefaultLineStyles();
