#pragma once
// Picking: the bounds of what every element draws, captured once per load in drawing coordinates
// and kept in bounding volume trees, and the map's points beside it; the nearest visible element
// or map point to a window pixel, measured against what the elements near it draw. Elements that
// take long to draw keep their primitives instead.

#include <GPoint3d.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ElementRDXDataBlock;
class GLShape;
class GLShapeTable;
class Lumen;
struct ChangeParam;
class VelkoraFileData;

// The projection of one picture: drawing coordinates to window pixels (y down).
class VelkoraPickCamera
{
public:
    VelkoraPickCamera() = default;
    // modelview and projection in OpenGL order, viewport (x, y, width, height).
    VelkoraPickCamera(const double modelview[16], const double projection[16], const int viewport[4]);
    // The matrices of the view's last picture.
    static VelkoraPickCamera FromView(Lumen& view);

    bool Valid() const { return m_valid; }
    int Width() const { return m_vp[2]; }
    int Height() const { return m_vp[3]; }
    // Element (row r, column c) of the clip transform.
    double Row(int r, int c) const { return m_m[c * 4 + r]; }
    // Clip coordinates of p.
    void Clip(double x, double y, double z, double out[4]) const;
    // Window pixel (y down) and depth (-1 near ... 1 far) of clip coordinates with w > 0.
    void ToWindow(const double clip[4], double& x, double& y, double& depth) const;
    // Window pixel of a drawing point; false when it lies behind the eye.
    bool Project(const GPoint3d& p, double& x, double& y, double& depth) const;
    // The ray through a window pixel: its points on the near and the far plane.
    bool Ray(double x, double y, GPoint3d out[2]) const;
    // The five planes (a, b, c, d: a x + b y + c z + d >= 0 inside) around the pixels within
    // radius of (x, y), between the near and the far plane.
    void PickPlanes(double x, double y, double radius, double planes[6][4]) const;

private:
    double m_m[16] = {}; // clip = m * v, OpenGL order
    double m_inv[16] = {};
    int m_vp[4] = {0, 0, 1, 1};
    bool m_valid = false;
};

// What picking found: an element (index into the index's elements) or a map point.
struct VelkoraPickHit
{
    int index = -1;        // -1: nothing within the radius
    double distance = 0.0; // pixels from the cursor to what is drawn
    double depth = 0.0;    // window depth at the nearest place
    GPoint3d point;        // drawing point nearest to the cursor on what was hit
    explicit operator bool() const { return index >= 0; }
};

class VelkoraPickIndex
{
public:
    // One element of the tree and the bounds of what it draws.
    struct Element
    {
        GLShape* shape = nullptr;
        ElementRDXDataBlock* block = nullptr;
        int blockIndex = 0; // position among the index's blocks
        int id = 0;         // RDXID
        float lo[3] = {0, 0, 0};
        float hi[3] = {0, 0, 0}; // bounds of everything it draws (lo > hi: nothing)
    };
    // A primitive as drawn: kind 1 point, 2 segment, 3 filled triangle; mask bit 1 drawn
    // without and bit 2 with feature-specific rendering.
    struct Primitive
    {
        int kind = 0;
        unsigned mask = 0;
        GPoint3d v[3];
    };

    // Captures every element of the table's folders by drawing a copy of it with and without
    // feature-specific rendering, and indexes the points of every point table (converted by
    // param; the index reads their records, so the tables must outlive it). Runs on `threads`
    // threads (0: all cores, up to 8), which poll `cancelled` (it must be safe to call from any
    // thread). Null when cancelled.
    static std::unique_ptr<VelkoraPickIndex> Build(const GLShapeTable& table, const ChangeParam& param,
                                                   const VelkoraFileData* tables, int count, int threads = 0,
                                                   const std::function<bool()>& cancelled = {});
    ~VelkoraPickIndex();
    // A build keeps the primitives that it first captured of the elements that keep theirs, up
    // to this many bytes (48 MB), and draws those elements again for each later step beyond.
    // Returns the previous value.
    static std::size_t SetKeptCapture(std::size_t bytes);

    // Adds the elements that a data block of the index got after the build (a block filled
    // when first shown); true when it added some.
    bool Append(ElementRDXDataBlock* block);

    int ElementCount() const;
    // Made when asked: the bounds come from drawing the element once more (as Primitives).
    Element GetElement(int i) const;
    int BlockCount() const;
    ElementRDXDataBlock* GetBlock(int i) const;
    // The element built from record id of the table file (the last in tree order, as the reader
    // registers a repeated id), or -1.
    int FindElement(const std::wstring& fileName, int id) const;
    // The element of a shape, or -1.
    int FindShape(const GLShape* shape) const;
    // The primitives of an element drawn in the given rendering.
    std::vector<Primitive> Primitives(int element, bool peculiar) const;

    // The visible element nearest to (x, y) within radius pixels: hidden data blocks and
    // folders, excluded or undrawn elements never count; distances within a pixel of the
    // nearest are ties, won by what is nearer the eye.
    VelkoraPickHit Pick(const VelkoraPickCamera& camera, double x, double y, double radius) const;
    // The map point nearest to (x, y) within radius pixels (index into MapPoint), ties to the
    // nearer one.
    VelkoraPickHit NearestPoint(const VelkoraPickCamera& camera, double x, double y, double radius) const;

    int MapPointCount() const;
    // Drawing point and record id of a map point.
    GPoint3d MapPoint(int i, int* id = nullptr) const;
    // The map point of a point id, or -1.
    int FindMapPoint(int id) const;

    // What the elements draw, a circle as one primitive.
    std::size_t PrimitiveCount() const;
    std::size_t MemoryBytes() const;

    struct Data;

private:
    VelkoraPickIndex();
    std::unique_ptr<Data> m;
};
