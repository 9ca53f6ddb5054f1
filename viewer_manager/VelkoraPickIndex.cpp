#include "VelkoraPickIndex.h"

#include "VistaDocItemVKV.h"
#include "VelkoraMemory.h"

#include <Brushwork.h>
#include <Figura.h>
#include <Lumen.h>
#include <VKShape.h>
#include <VelkoraChangeParam.h>
#include <VelkoraReaper.h>
#include <VelkoraThreads.h>
#include <VelkoraRoad.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace {

struct SortStopped
{};

// std::sort, and std::inplace_merge after it when `middle` is not `last`, that give up (false)
// when `cancelled()` says so, asked every 65536 comparisons.
template <class It, class Less, class Cancelled>
bool sortOrStop(It first, It middle, It last, Less less, const Cancelled& cancelled)
{
    std::size_t compared = 0;
    auto asking = [&](const auto& a, const auto& b) {
        if ((++compared & 65535) == 0 && cancelled())
            throw SortStopped();
        return less(a, b);
    };
    try {
        std::sort(middle, last, asking);
        if (first != middle)
            std::inplace_merge(first, middle, last, asking);
    } catch (const SortStopped&) {
        return false;
    }
    return true;
}

constexpr unsigned kPlain = 1;
constexpr unsigned kPeculiarMask = 2;
constexpr unsigned kPeculiarFlag = 0x100000;

// ---- capture of what an element draws ------------------------------------------------------

constexpr unsigned char kCircle = 4; // a ring; a disc is kDisc
constexpr unsigned char kDisc = 5;
// A primitive's tag: element in the low 27 bits, the disc bit, kind - 1 (3: circle) in the next
// two, the rendering mask in the top two.
constexpr std::uint32_t kElementMask = (1u << 27) - 1;
constexpr std::uint32_t kDiscBit = 1u << 27;

// Circles at least this fine are kept as one primitive (centre and two radii).
constexpr std::size_t kCircleMin = 24;

struct CapturedPrim
{
    unsigned char kind; // 1 point, 2 segment, 3 triangle, 4 ring, 5 disc (centre, c + a, c + b)
    std::array<float, 9> v;
    bool operator<(const CapturedPrim& o) const { return kind != o.kind ? kind < o.kind : v < o.v; }
    bool operator==(const CapturedPrim& o) const { return kind == o.kind && v == o.v; }
};

struct Capture
{
    GLenum mode = 0;
    bool open = false;
    bool circles = true; // closed rings and fans on a circle become one primitive
    std::vector<std::array<double, 3>> verts;
    std::vector<CapturedPrim> prims;

    std::vector<std::array<double, 9>> exact; // the vertices of prims at full precision
    // Scratch of the circle search, kept from element to element.
    std::vector<CapturedPrim> collapsed;
    std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>> edges;
    std::vector<std::array<double, 3>> points;

    void point(const std::array<double, 3>& a)
    {
        CapturedPrim p{1, {}};
        for (int k = 0; k < 3; ++k)
            p.v[k] = static_cast<float>(a[k]);
        prims.push_back(p);
        if (circles)
            exact.push_back({a[0], a[1], a[2], 0, 0, 0, 0, 0, 0});
    }
    void segment(const std::array<double, 3>& a, const std::array<double, 3>& b)
    {
        CapturedPrim p{2, {}};
        for (int k = 0; k < 3; ++k) {
            p.v[k] = static_cast<float>(a[k]);
            p.v[3 + k] = static_cast<float>(b[k]);
        }
        prims.push_back(p);
        if (circles)
            exact.push_back({a[0], a[1], a[2], b[0], b[1], b[2], 0, 0, 0});
    }
    void triangle(const std::array<double, 3>& a, const std::array<double, 3>& b,
                  const std::array<double, 3>& c)
    {
        CapturedPrim p{3, {}};
        for (int k = 0; k < 3; ++k) {
            p.v[k] = static_cast<float>(a[k]);
            p.v[3 + k] = static_cast<float>(b[k]);
            p.v[6 + k] = static_cast<float>(c[k]);
        }
        prims.push_back(p);
        if (circles)
            exact.push_back({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
    }
    // Faces count as filled whatever the polygon mode: inside or near an outline both pick.
    void end()
    {
        const auto& v = verts;
        const size_t n = v.size();
        switch (mode) {
        case GL_POINTS:
            for (const auto& p : v)
                point(p);
            break;
        case GL_LINES:
            for (size_t i = 0; i + 1 < n; i += 2)
                segment(v[i], v[i + 1]);
            break;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            for (size_t i = 0; i + 1 < n; ++i)
                segment(v[i], v[i + 1]);
            if (mode == GL_LINE_LOOP && n > 2)
                segment(v[n - 1], v[0]);
            if (n == 1)
                point(v[0]);
            break;
        case GL_TRIANGLES:
            for (size_t i = 0; i + 2 < n; i += 3)
                triangle(v[i], v[i + 1], v[i + 2]);
            break;
        case GL_TRIANGLE_STRIP:
        case GL_QUAD_STRIP:
            for (size_t i = 0; i + 2 < n; ++i)
                triangle(v[i], v[i + 1], v[i + 2]);
            break;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            for (size_t i = 1; i + 1 < n; ++i)
                triangle(v[0], v[i], v[i + 1]);
            break;
        case GL_QUADS:
            for (size_t i = 0; i + 3 < n; i += 4) {
                triangle(v[i], v[i + 1], v[i + 2]);
                triangle(v[i], v[i + 2], v[i + 3]);
            }
            break;
        default:
            break;
        }
        verts.clear();
        open = false;
    }
};

thread_local Capture* t_capture = nullptr;

using Vec3 = std::array<double, 3>;

// The m points, p(0) … p(m-1) in drawing order, as m points sampled evenly on an ellipse
// o + cos(t) a + sin(t) b from p(0), with o their mean (and `centre` when given): the primitive,
// or false. Every point must lie at its place, which also makes them distinct.
template <class At>
bool fitEllipse(const std::vector<Vec3>& pts, At p, const Vec3* centre, unsigned char kind, CapturedPrim& out)
{
    const std::size_t m = pts.size();
    Vec3 o{0, 0, 0};
    for (const Vec3& v : pts)
        for (int k = 0; k < 3; ++k)
            o[k] += v[k] / static_cast<double>(m);
    const double scale = std::max({std::fabs(o[0]), std::fabs(o[1]), std::fabs(o[2]), 1e-300});
    Vec3 a, b;
    for (int k = 0; k < 3; ++k) {
        a[k] = p(0)[k] - o[k];
        b[k] = p(m / 4)[k] - o[k];
    }
    const double size = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) +
                        std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    const double tol = 1e-6 * size + 1e-12 * scale;
    if (!(size > 0))
        return false;
    if (centre)
        for (int k = 0; k < 3; ++k)
            if (std::fabs((*centre)[k] - o[k]) > tol)
                return false;
    for (std::size_t i = 0; i < m; ++i) {
        const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(m);
        const double ct = std::cos(t), st = std::sin(t);
        const Vec3& q = p(i);
        for (int k = 0; k < 3; ++k)
            if (std::fabs(o[k] + ct * a[k] + st * b[k] - q[k]) > tol)
                return false;
    }
    out = CapturedPrim{kind, {}};
    for (int k = 0; k < 3; ++k) {
        out.v[static_cast<std::size_t>(k)] = static_cast<float>(o[k]);
        out.v[static_cast<std::size_t>(3 + k)] = static_cast<float>(o[k] + a[k]);
        out.v[static_cast<std::size_t>(6 + k)] = static_cast<float>(o[k] + b[k]);
    }
    return true;
}

// The edges of a run as one closed ring of m >= kCircleMin points sampled evenly on an ellipse
// o + cos(t) a + sin(t) b (o given for a fan, else their mean): the primitive, or false.
bool ellipseOf(const std::vector<std::pair<Vec3, Vec3>>& edges, const Vec3* centre, unsigned char kind,
               CapturedPrim& out)
{
    std::vector<Vec3> pts;
    pts.reserve(edges.size() * 2);
    for (const auto& e : edges) {
        pts.push_back(e.first);
        pts.push_back(e.second);
    }
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    const std::size_t m = pts.size();
    if (m < kCircleMin || m % 4 != 0 || edges.size() < m)
        return false;
    auto id = [&pts](const Vec3& v) {
        return static_cast<std::size_t>(std::lower_bound(pts.begin(), pts.end(), v) - pts.begin());
    };
    // Each point on exactly two edges: walk the cycle.
    std::vector<std::array<std::size_t, 2>> adj(m, {m, m});
    for (const auto& e : edges) {
        const std::size_t i = id(e.first), j = id(e.second);
        if (i == j)
            return false;
        for (const auto& [u, w] : {std::pair{i, j}, std::pair{j, i}}) {
            if (adj[u][0] == w || adj[u][1] == w)
                continue;
            if (adj[u][0] == m)
                adj[u][0] = w;
            else if (adj[u][1] == m)
                adj[u][1] = w;
            else
                return false;
        }
    }
    std::vector<std::size_t> order;
    order.reserve(m);
    std::size_t prev = m, cur = 0;
    for (std::size_t k = 0; k < m; ++k) {
        if (adj[cur][1] == m)
            return false;
        order.push_back(cur);
        const std::size_t next = adj[cur][0] != prev ? adj[cur][0] : adj[cur][1];
        prev = cur;
        cur = next;
    }
    if (cur != 0)
        return false;
    return fitEllipse(
        pts, [&](std::size_t i) -> const Vec3& { return pts[order[i]]; }, centre, kind, out);
}

// Whether two edges share an end.
bool touches(const std::pair<Vec3, Vec3>& e, const std::pair<Vec3, Vec3>& f)
{
    return e.first == f.first || e.first == f.second || e.second == f.first || e.second == f.second;
}

// The run as one closed ring when it is one cycle in drawing order, each edge sharing one end
// with the edge before and the other with the edge after (as the elements draw their rings and
// fans, either way round): the test of ellipseOf without sorting the points. 0: no ring,
// 1: a ring (out), 2: not such a cycle.
int orderedEllipseOf(const std::vector<std::pair<Vec3, Vec3>>& edges, const Vec3* centre, unsigned char kind,
                     CapturedPrim& out, std::vector<Vec3>& pts)
{
    const std::size_t m = edges.size();
    // The point after each edge: the end it shares with the next one.
    pts.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
        const auto& e = edges[k];
        const auto& f = edges[(k + 1) % m];
        if (e.second == f.first || e.second == f.second)
            pts[k] = e.second;
        else if (e.first == f.first || e.first == f.second)
            pts[k] = e.first;
        else
            return 2;
    }
    for (std::size_t k = 0; k < m; ++k) {
        const auto& e = edges[k];
        const Vec3& before = pts[(k + m - 1) % m];
        if (pts[k] == before ||
            !((e.first == before && e.second == pts[k]) || (e.second == before && e.first == pts[k])))
            return 2;
    }
    if (m < kCircleMin || m % 4 != 0)
        return 0;
    std::size_t s = 0;
    for (std::size_t k = 1; k < m; ++k)
        if (pts[k] < pts[s])
            s = k;
    return fitEllipse(
               pts, [&](std::size_t i) -> const Vec3& { return pts[(s + i) % m]; }, centre, kind, out)
               ? 1
               : 0;
}

// Replaces the runs of what was captured that draw a ring (consecutive connected segments) or
// a disc (consecutive triangles fanned from one centre) by one primitive each.
void collapseCircles(Capture& cap)
{
    std::vector<CapturedPrim>& prims = cap.prims;
    const std::vector<std::array<double, 9>>& ex = cap.exact;
    if (ex.size() != prims.size() || prims.size() < kCircleMin)
        return;
    std::vector<CapturedPrim>& out = cap.collapsed;
    out.clear();
    out.reserve(prims.size());
    std::vector<std::pair<Vec3, Vec3>>& edges = cap.edges;
    auto v3 = [&ex](std::size_t i, int j) { return Vec3{ex[i][j * 3], ex[i][j * 3 + 1], ex[i][j * 3 + 2]}; };
    std::size_t i = 0;
    const std::size_t n = prims.size();
    bool changed = false;
    while (i < n) {
        const unsigned char kind = prims[i].kind;
        std::size_t j = i + 1;
        if (kind == 2) {
            while (j < n && prims[j].kind == 2) {
                const Vec3 a = v3(j, 0), b = v3(j, 1), pa = v3(j - 1, 0), pb = v3(j - 1, 1);
                if (a != pa && a != pb && b != pa && b != pb)
                    break;
                ++j;
            }
        } else if (kind == 3) {
            while (j < n && prims[j].kind == 3 && v3(j, 0) == v3(i, 0))
                ++j;
        }
        CapturedPrim circle{};
        bool found = false;
        if ((kind == 2 || kind == 3) && j - i >= kCircleMin) {
            edges.clear();
            for (std::size_t k = i; k < j; ++k)
                edges.emplace_back(v3(k, kind == 2 ? 0 : 1), v3(k, kind == 2 ? 1 : 2));
            const Vec3 centre = v3(i, 0);
            const unsigned char as = kind == 2 ? kCircle : kDisc;
            const Vec3* c = kind == 3 ? &centre : nullptr;
            // A run whose last edge leaves its first one is an open line, no ring.
            if (touches(edges.back(), edges.front())) {
                const int ordered = orderedEllipseOf(edges, c, as, circle, cap.points);
                found = ordered == 1 || (ordered == 2 && ellipseOf(edges, c, as, circle));
            }
        }
        if (found) {
            out.push_back(circle);
            changed = true;
        } else {
            out.insert(out.end(), prims.begin() + static_cast<std::ptrdiff_t>(i),
                       prims.begin() + static_cast<std::ptrdiff_t>(j));
        }
        i = j;
    }
    if (changed)
        prims.swap(out);
}

void cBegin(GLenum mode)
{
    t_capture->mode = mode;
    t_capture->open = true;
    t_capture->verts.clear();
}
void cEnd()
{
    if (t_capture->open)
        t_capture->end();
}
void cVertex2d(GLdouble x, GLdouble y)
{
    if (t_capture->open)
        t_capture->verts.push_back({x, y, 0.0});
}
void cVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    if (t_capture->open)
        t_capture->verts.push_back({x, y, z});
}
void cNormal3d(GLdouble, GLdouble, GLdouble) {}
void cColor4d(GLdouble, GLdouble, GLdouble, GLdouble) {}
void cColor4f(GLfloat, GLfloat, GLfloat, GLfloat) {}
void cColor4ub(GLubyte, GLubyte, GLubyte, GLubyte) {}
void cTexCoord2d(GLdouble, GLdouble) {}
void cFloat(GLfloat) {}
void cEnum2(GLenum, GLenum) {}
void cEnum(GLenum) {}
void cVoid() {}
GLuint cGenLists(GLsizei) { return 1; }
void cDeleteLists(GLuint, GLsizei) {}
void cNewList(GLuint, GLenum) {}
void cCallList(GLuint) {}
void cRasterPos3d(GLdouble, GLdouble, GLdouble) {}
void cBitmap(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*) {}
void cPixelStorei(GLenum, GLint) {}
void cBitfield(GLbitfield) {}
void cGenTextures(GLsizei n, GLuint* t)
{
    for (GLsizei i = 0; i < n; ++i)
        t[i] = static_cast<GLuint>(i + 1);
}
void cDeleteTextures(GLsizei, const GLuint*) {}
void cBindTexture(GLenum, GLuint) {}
void cTexParameteri(GLenum, GLenum, GLint) {}
void cTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {}
void cPointer(GLint, GLenum, GLsizei, const void*) {}
void cDrawArrays(GLenum, GLint, GLsizei) {}
void cGetIntegerv(GLenum pname, GLint* data)
{
    if (!data)
        return;
    if (pname == GL_VIEWPORT) {
        data[0] = data[1] = 0;
        data[2] = data[3] = 1;
    } else {
        data[0] = 0;
    }
}

const BrushworkGL kCaptureTable = {
    &cBegin,       &cEnd,           &cVertex2d,    &cVertex3d,
    &cNormal3d,    &cColor4d,       &cColor4f,     &cColor4ub,
    &cTexCoord2d,  &cFloat,         &cFloat,       &cEnum2,
    &cEnum,        &cVoid,          &cVoid,        &cVoid,
    &cGenLists,    &cDeleteLists,   &cNewList,     &cVoid,
    &cCallList,    &cRasterPos3d,   &cBitmap,      &cPixelStorei,
    &cBitfield,    &cVoid,          &cEnum,        &cEnum,
    &cEnum,        &cEnum,          &cGenTextures, &cDeleteTextures,
    &cBindTexture, &cTexParameteri, &cTexImage2D,  &cPointer,
    &cPointer,     &cDrawArrays,    &cGetIntegerv,
};

// ---- bounding volume tree over items with boxes ---------------------------------------------

constexpr float kHuge = std::numeric_limits<float>::infinity();

struct Box
{
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()};
    bool Empty() const { return lo[0] > hi[0]; }
    void Add(const float* p)
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    void Add(const Box& b)
    {
        if (b.Empty())
            return;
        Add(b.lo);
        Add(b.hi);
    }
};

constexpr std::size_t kLeafSize = 8;

// The cancel polls of work shared by threads: once one says stop, every later poll stops
// without asking again.
struct Stopper
{
    explicit Stopper(const std::function<bool()>& cancel) : cancel(cancel) {}
    bool operator()() const
    {
        if (stopped)
            return true;
        if (cancel && cancel())
            stopped = true;
        return stopped;
    }
    const std::function<bool()>& cancel;
    mutable std::atomic<bool> stopped{false};
};

// An implicit complete binary tree over leaves of leafSize consecutive items, the items in
// the order of the Morton code of their box centres. L leaves take nodes L - 1 ... 2L - 2 (the
// last level holding the first leaves when L is no power of two), so that every level is in
// that order and the tree has 2L - 1 nodes.
struct Bvh
{
    std::vector<std::uint32_t> items; // item numbers in tree order
    std::vector<Box> nodes;           // heap order: children of i at 2i+1 and 2i+2
    std::size_t leafBase = 0;         // node number of the first leaf node (L - 1)
    std::size_t leaves = 0;
    std::size_t deep = 0;  // node number of the last level's first node
    std::size_t count = 0; // items (kept when the item numbers are dropped)
    std::size_t leafSize = kLeafSize;

    // The node of leaf l and the leaf of a leaf node.
    std::size_t LeafNode(std::size_t l) const { return leafBase + (l + leaves - shift()) % leaves; }
    std::size_t LeafOf(std::size_t node) const { return (node - leafBase + shift()) % leaves; }
    // Leaf of node leafBase: the leaves of the last level come first.
    std::size_t shift() const { return (leafBase + leaves - deep) % leaves; }

    static std::uint64_t spread(std::uint64_t v)
    {
        v &= 0x1FFFFF;
        v = (v | v << 32) & 0x1F00000000FFFFull;
        v = (v | v << 16) & 0x1F0000FF0000FFull;
        v = (v | v << 8) & 0x100F00F00F00F00Full;
        v = (v | v << 4) & 0x10C30C30C30C30C3ull;
        v = (v | v << 2) & 0x1249249249249249ull;
        return v;
    }

    // Morton code of a box centre within `all`, scaled by `scale`.
    static std::uint64_t code(const Box& b, const Box& all, const double scale[3])
    {
        std::uint64_t c = 0;
        for (int k = 0; k < 3; ++k) {
            const double m = (double(b.lo[k]) + b.hi[k]) / 2.0;
            const auto q = static_cast<std::uint64_t>(std::clamp((m - all.lo[k]) * scale[k], 0.0, 2097151.0));
            c |= spread(q) << k;
        }
        return c;
    }

    // The items in the order of their codes, ties by number, into `items`: counted into buckets
    // by the code's top bits, placed in them in number order, then each bucket sorted by its
    // full codes. On `threads` threads; false when `stop` said so (polled every 65536 items and
    // comparisons).
    bool Order(const std::vector<std::uint64_t>& codes, unsigned threads, const Stopper& stop)
    {
        const std::size_t n = codes.size();
        const unsigned nt = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(n / 65536 + 1)));
        constexpr int kTopBits = 16;
        constexpr std::size_t kBuckets = std::size_t(1) << kTopBits;
        auto bucketOf = [&codes](std::size_t i) {
            return static_cast<std::size_t>(codes[i] >> (63 - kTopBits));
        };
        std::vector<std::uint32_t> counts(nt * kBuckets, 0); // per thread and bucket, then where they go
        VelkoraForEachOnThreads(nt, static_cast<int>(nt), [&](std::size_t w) {
            std::uint32_t* c = &counts[w * kBuckets];
            for (std::size_t i = n * w / nt; i < n * (w + 1) / nt; ++i) {
                if ((i & 65535) == 0 && stop())
                    return;
                ++c[bucketOf(i)];
            }
        });
        if (stop.stopped)
            return false;
        std::vector<std::uint32_t> start(kBuckets + 1, 0);
        for (std::size_t k = 0, at = 0; k < kBuckets; ++k) {
            start[k] = static_cast<std::uint32_t>(at);
            for (unsigned w = 0; w < nt; ++w) {
                const std::uint32_t c = counts[w * kBuckets + k];
                counts[w * kBuckets + k] = static_cast<std::uint32_t>(at);
                at += c;
            }
        }
        start[kBuckets] = static_cast<std::uint32_t>(n);
        items.resize(n);
        VelkoraForEachOnThreads(nt, static_cast<int>(nt), [&](std::size_t w) {
            std::uint32_t* at = &counts[w * kBuckets];
            for (std::size_t i = n * w / nt; i < n * (w + 1) / nt; ++i) {
                if ((i & 65535) == 0 && stop())
                    return;
                items[at[bucketOf(i)]++] = static_cast<std::uint32_t>(i);
            }
        });
        counts = {};
        if (stop.stopped)
            return false;
        // The buckets handed out in runs of about 65536 items.
        std::vector<std::uint32_t> runs{0};
        for (std::size_t k = 1; k <= kBuckets; ++k)
            if (k == kBuckets || start[k] - start[runs.back()] >= 65536)
                runs.push_back(static_cast<std::uint32_t>(k));
        std::atomic<std::size_t> next{0};
        VelkoraForEachOnThreads(nt, static_cast<int>(nt), [&](std::size_t) {
            std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
            for (std::size_t r = next++; r + 1 < runs.size(); r = next++) {
                if (stop())
                    return;
                for (std::size_t k = runs[r]; k < runs[r + 1]; ++k) {
                    const std::size_t s = start[k], e = start[k + 1];
                    if (e - s < 2)
                        continue;
                    keyed.resize(e - s);
                    for (std::size_t j = s; j < e; ++j)
                        keyed[j - s] = {codes[items[j]], items[j]};
                    if (!sortOrStop(keyed.begin(), keyed.begin(), keyed.end(), std::less<>(), stop))
                        return;
                    for (std::size_t j = s; j < e; ++j)
                        items[j] = keyed[j - s].second;
                }
            }
        });
        return !stop.stopped;
    }

    // The leaves for n items, their boxes empty.
    void Shape(std::size_t n)
    {
        count = n;
        leaves = std::max<std::size_t>(1, (n + leafSize - 1) / leafSize);
        std::size_t p = 1;
        while (p <= leaves - 1)
            p *= 2;
        leafBase = leaves - 1;
        deep = leaves > 1 ? p - 1 : 0; // first node of the level below the first leaf node
        nodes.assign(2 * leaves - 1, Box());
    }
    // The boxes above the leaves.
    void Close()
    {
        for (std::size_t i = leafBase; i-- > 0;) {
            nodes[i].Add(nodes[2 * i + 1]);
            nodes[i].Add(nodes[2 * i + 2]);
        }
    }

    // Over n items whose boxes boxOf(i) makes. False when `cancel` said so on the way.
    template <class BoxOf>
    bool Build(std::size_t n, BoxOf&& boxOf, const std::function<bool()>& cancel, unsigned threads)
    {
        Stopper stop(cancel);
        Box all;
        for (std::size_t i = 0; i < n; ++i)
            all.Add(boxOf(i));
        double scale[3];
        Scale(all, scale);
        std::vector<std::uint64_t> codes(n);
        for (std::size_t i = 0; i < n; ++i) {
            if ((i & 65535) == 0 && stop())
                return false;
            codes[i] = code(boxOf(i), all, scale);
        }
        if (!Order(codes, threads, stop))
            return false;
        codes = {};
        Shape(n);
        for (std::size_t l = 0; l < leaves; ++l) {
            if ((l & 4095) == 0 && stop())
                return false;
            Box& b = nodes[LeafNode(l)];
            for (std::size_t i = l * leafSize; i < std::min(n, (l + 1) * leafSize); ++i)
                b.Add(boxOf(items[i]));
        }
        Close();
        return true;
    }

    // The scale of the codes within `all`.
    static void Scale(const Box& all, double scale[3])
    {
        for (int k = 0; k < 3; ++k) {
            const double ext = all.Empty() ? 0.0 : double(all.hi[k]) - all.lo[k];
            scale[k] = ext > 0 ? 2097151.0 / ext : 0.0;
        }
    }

    static bool outside(const Box& b, const double planes[6][4])
    {
        for (int i = 0; i < 6; ++i) {
            const double* pl = planes[i];
            const double x = pl[0] > 0 ? b.hi[0] : b.lo[0];
            const double y = pl[1] > 0 ? b.hi[1] : b.lo[1];
            const double z = pl[2] > 0 ? b.hi[2] : b.lo[2];
            if (pl[0] * x + pl[1] * y + pl[2] * z + pl[3] < 0)
                return true;
        }
        return false;
    }

    // Front to back: enter(box) says whether a node is worth visiting, near(box) orders the
    // children (smaller first); visit(item, slot, leaf box) for every item of a visited leaf
    // (slot is its place in tree order; item equals it once the items are dropped).
    template <class Enter, class Near, class F>
    void Traverse(Enter&& enter, Near&& near, F&& visit) const
    {
        if (nodes.empty())
            return;
        std::size_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const std::size_t i = stack[--top];
            const Box& b = nodes[i];
            if (b.Empty() || !enter(b))
                continue;
            if (i >= leafBase) {
                const std::size_t l = LeafOf(i);
                const std::size_t end = std::min(count, (l + 1) * leafSize);
                for (std::size_t k = l * leafSize; k < end; ++k)
                    visit(items.empty() ? static_cast<std::uint32_t>(k) : items[k], k, b);
                continue;
            }
            const std::size_t a = 2 * i + 1, c = 2 * i + 2;
            const bool aFirst = nodes[a].Empty() || nodes[c].Empty() || near(nodes[a]) <= near(nodes[c]);
            stack[top++] = aFirst ? c : a;
            stack[top++] = aFirst ? a : c;
        }
    }

    std::size_t Bytes() const
    {
        return items.capacity() * sizeof(std::uint32_t) + nodes.capacity() * sizeof(Box);
    }
};

// The smallest value of a plane's function over a box.
double planeMin(const Box& b, const double pl[4])
{
    const double x = pl[0] > 0 ? b.lo[0] : b.hi[0];
    const double y = pl[1] > 0 ? b.lo[1] : b.hi[1];
    const double z = pl[2] > 0 ? b.lo[2] : b.hi[2];
    return pl[0] * x + pl[1] * y + pl[2] * z + pl[3];
}

// ---- distances on the screen -----------------------------------------------------------------

struct ScreenPoint
{
    double x, y, depth;
};

// Clips the segment a-b (clip coordinates) to the near and far planes; false when nothing
// remains. t0 and t1 give the part kept along the original segment.
bool clipSegment(double a[4], double b[4], double& t0, double& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double fa[2] = {a[2] + a[3], a[3] - a[2]};
    const double fb[2] = {b[2] + b[3], b[3] - b[2]};
    for (int i = 0; i < 2; ++i) {
        if (fa[i] < 0 && fb[i] < 0)
            return false;
        if (fa[i] < 0)
            t0 = std::max(t0, fa[i] / (fa[i] - fb[i]));
        else if (fb[i] < 0)
            t1 = std::min(t1, fa[i] / (fa[i] - fb[i]));
    }
    if (t0 > t1)
        return false;
    double na[4], nb[4];
    for (int k = 0; k < 4; ++k) {
        na[k] = a[k] + (b[k] - a[k]) * t0;
        nb[k] = a[k] + (b[k] - a[k]) * t1;
    }
    std::copy(na, na + 4, a);
    std::copy(nb, nb + 4, b);
    return a[3] > 0 && b[3] > 0;
}

// Distance from (x, y) to the segment p-q on the screen, with the depth and the parameter of
// the nearest place.
double segmentDistance(double x, double y, const ScreenPoint& p, const ScreenPoint& q, double& depth,
                       double& t)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len2 = dx * dx + dy * dy;
    t = len2 > 0 ? std::clamp(((x - p.x) * dx + (y - p.y) * dy) / len2, 0.0, 1.0) : 0.0;
    const double cx = p.x + dx * t, cy = p.y + dy * t;
    depth = p.depth + (q.depth - p.depth) * t;
    return std::hypot(x - cx, y - cy);
}

} // namespace

// ---- camera ------------------------------------------------------------------------------------

namespace {

bool invert4(const double m[16], double inv[16])
{
    double r[16];
    r[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    r[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    r[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    r[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    r[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    r[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    r[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    r[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    r[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    r[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    r[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    r[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    r[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    r[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    r[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    r[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * r[0] + m[1] * r[4] + m[2] * r[8] + m[3] * r[12];
    if (det == 0 || !std::isfinite(det))
        return false;
    for (int i = 0; i < 16; ++i)
        inv[i] = r[i] / det;
    return true;
}

} // namespace

VelkoraPickCamera::VelkoraPickCamera(const double modelview[16], const double projection[16],
                                     const int viewport[4])
{
    // OpenGL order: element (row r, column c) at [c * 4 + r].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += projection[k * 4 + r] * modelview[c * 4 + k];
            m_m[c * 4 + r] = s;
        }
    std::copy(viewport, viewport + 4, m_vp);
    m_valid = m_vp[2] > 0 && m_vp[3] > 0 && invert4(m_m, m_inv);
}

VelkoraPickCamera VelkoraPickCamera::FromView(Lumen& view)
{
    GMatrix3d mv, proj;
    int vp[4] = {0, 0, 0, 0};
    view.GetMatrix(mv, proj, vp);
    return VelkoraPickCamera(mv.m, proj.m, vp);
}

void VelkoraPickCamera::Clip(double x, double y, double z, double out[4]) const
{
    for (int r = 0; r < 4; ++r)
        out[r] = m_m[r] * x + m_m[4 + r] * y + m_m[8 + r] * z + m_m[12 + r];
}

void VelkoraPickCamera::ToWindow(const double clip[4], double& x, double& y, double& depth) const
{
    const double w = clip[3];
    x = m_vp[0] + (clip[0] / w + 1.0) * 0.5 * m_vp[2];
    y = m_vp[3] - (m_vp[1] + (clip[1] / w + 1.0) * 0.5 * m_vp[3]);
    depth = clip[2] / w;
}

bool VelkoraPickCamera::Project(const GPoint3d& p, double& x, double& y, double& depth) const
{
    double c[4];
    Clip(p.x, p.y, p.z, c);
    if (!(c[3] > 0))
        return false;
    ToWindow(c, x, y, depth);
    return true;
}

bool VelkoraPickCamera::Ray(double x, double y, GPoint3d out[2]) const
{
    if (!m_valid)
        return false;
    const double nx = (x - m_vp[0]) / m_vp[2] * 2.0 - 1.0;
    const double ny = ((m_vp[3] - y) - m_vp[1]) / m_vp[3] * 2.0 - 1.0;
    for (int i = 0; i < 2; ++i) {
        const double nz = i == 0 ? -1.0 : 1.0;
        double o[4];
        for (int r = 0; r < 4; ++r)
            o[r] = m_inv[r] * nx + m_inv[4 + r] * ny + m_inv[8 + r] * nz + m_inv[12 + r];
        if (o[3] == 0)
            return false;
        out[i] = GPoint3d(o[0] / o[3], o[1] / o[3], o[2] / o[3]);
    }
    return true;
}

void VelkoraPickCamera::PickPlanes(double x, double y, double radius, double planes[6][4]) const
{
    const double w = m_vp[2], h = m_vp[3];
    const double nx0 = (x - radius - m_vp[0]) / w * 2.0 - 1.0;
    const double nx1 = (x + radius - m_vp[0]) / w * 2.0 - 1.0;
    const double ny0 = ((h - (y + radius)) - m_vp[1]) / h * 2.0 - 1.0;
    const double ny1 = ((h - (y - radius)) - m_vp[1]) / h * 2.0 - 1.0;
    // Row r of the clip transform as a plane: coefficients of x, y, z and the constant.
    auto row = [&](int r, double out[4]) {
        out[0] = m_m[r];
        out[1] = m_m[4 + r];
        out[2] = m_m[8 + r];
        out[3] = m_m[12 + r];
    };
    double rx[4], ry[4], rz[4], rw[4];
    row(0, rx);
    row(1, ry);
    row(2, rz);
    row(3, rw);
    for (int k = 0; k < 4; ++k) {
        planes[0][k] = rx[k] - nx0 * rw[k];
        planes[1][k] = nx1 * rw[k] - rx[k];
        planes[2][k] = ry[k] - ny0 * rw[k];
        planes[3][k] = ny1 * rw[k] - ry[k];
        planes[4][k] = rz[k] + rw[k];
        planes[5][k] = rw[k] - rz[k];
    }
}

// ---- index ---------------------------------------------------------------------------------------

struct VelkoraPickIndex::Data
{
    // Elements in tree order, and which block each run of them comes from (a run per block of
    // the load, one per later fill).
    struct Run
    {
        std::uint32_t first; // its first element
        std::uint32_t block; // into blocks
    };
    std::vector<GLShape*> shapes;
    std::vector<Run> runs;
    std::vector<ElementRDXDataBlock*> blocks;
    // A run of elements: the first part holds the load's elements, a later one the elements of
    // blocks filled afterwards. Most are drawn again when a pick comes near them, and keep only
    // their box; those that draw much keep their primitives.
    struct Part
    {
        // The elements drawn again: element numbers in tree order, and per element its box
        // within its leaf's box (low x, y, z, high x, y, z in 255ths, rounded outwards).
        Bvh elements;
        std::vector<std::uint8_t> elementBoxes;
        Box ElementBox(std::size_t slot, const Box& leaf) const
        {
            Box b;
            const std::uint8_t* q = &elementBoxes[slot * 6];
            for (int k = 0; k < 3; ++k) {
                const double ext = double(leaf.hi[k]) - leaf.lo[k];
                b.lo[k] = std::nextafter(static_cast<float>(leaf.lo[k] + ext * q[k] / 255.0), -kHuge);
                b.hi[k] = std::nextafter(static_cast<float>(leaf.lo[k] + ext * q[3 + k] / 255.0), kHuge);
            }
            return b;
        }
        std::size_t drawn = 0; // primitives its elements draw (a circle as one)
        // The primitives kept, in tree order: a tag (element, disc bit, kind - 1 with 3 for a
        // circle, rendering mask) and up to three vertices (a circle: centre, c + a, c + b)
        // quantized to 16 bits within the box of their leaf.
        std::vector<std::uint32_t> tags;
        std::vector<std::uint16_t> quant;     // 3 per vertex: 1, 2 or 3 vertices by kind
        std::vector<std::uint32_t> leafQuant; // where each leaf's values begin in quant
        // The values of the primitive at a slot.
        const std::uint16_t* Quant(std::size_t slot) const
        {
            const std::size_t first = slot - slot % kLeafSize;
            std::size_t at = leafQuant[slot / kLeafSize];
            for (std::size_t s = first; s < slot; ++s)
                at += 3 * std::min<std::size_t>(((tags[s] >> 28) & 3) + 1, 3);
            return &quant[at];
        }
        Bvh prims; // items dropped: the primitives are in tree order
    };
    std::vector<Part> parts;
    // The map's points are the records of the point tables, read where they are: map point i
    // is record i - first of the table whose run holds it.
    struct PointTable
    {
        const VelkoraFileData* data;
        std::size_t first;
    };
    std::vector<PointTable> pointTables;
    std::size_t pointCount = 0;
    ChangeParam param;
    const VKPointObj* PointRecord(std::size_t i) const
    {
        const auto t = std::upper_bound(pointTables.begin(), pointTables.end(), i,
                                        [](std::size_t v, const PointTable& pt) { return v < pt.first; }) -
                       1;
        return static_cast<const VKPointObj*>(t->data->Get(static_cast<int>(i - t->first)));
    }
    GPoint3d PointAt(std::size_t i) const
    {
        const VKPointObj* p = PointRecord(i);
        return param.Convert(p->Bx(), p->Ly(), p->H());
    }
    // Lookups as sorted element and point numbers: map points by (id, number) unless their ids
    // come in order, elements by shape and by (file of their block, id, number).
    std::vector<std::uint32_t> pointsById;
    std::vector<std::uint32_t> byShape;
    std::vector<std::uint32_t> byRecord;   // empty while the ids of every run come in order
    bool recordsInRuns = true;             // then a run is searched itself
    std::vector<std::wstring> files;       // file names of the blocks
    std::vector<std::uint32_t> fileOf;     // per block, into files
    Bvh points;                            // map point numbers in tree order
    std::vector<std::uint16_t> pointQuant; // per slot x, y, z within its leaf's box

    std::size_t BlockOf(std::size_t element) const
    {
        const auto r = std::upper_bound(runs.begin(), runs.end(), element,
                                        [](std::size_t e, const Run& run) { return e < run.first; });
        return r == runs.begin() ? 0 : (r - 1)->block;
    }
    std::uint32_t FileOf(std::size_t element) const { return fileOf[BlockOf(element)]; }
    std::size_t RunEnd(std::size_t r) const
    {
        return r + 1 < runs.size() ? runs[r + 1].first : shapes.size();
    }
    static int IdOf(const GLShape* shape)
    {
        const auto* base = dynamic_cast<const ElmRDXBase*>(shape);
        return base ? base->RDXID() : 0;
    }
    // Adds the elements of a block (those not yet in the index) as a run; false when none.
    bool AddRun(std::uint32_t block, const std::function<bool(GLShape*)>& take);

    // The lookups over the elements from `first` on, merged into those before; false when
    // cancelled.
    bool IndexElements(std::size_t first, const std::function<bool()>& cancelled);
    std::uint32_t FileNumber(const std::wstring& name)
    {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i] == name)
                return static_cast<std::uint32_t>(i);
        files.push_back(name);
        return static_cast<std::uint32_t>(files.size() - 1);
    }

    // Captures the elements from `first` on into a new part; false when cancelled.
    bool AddPart(std::size_t first, int threads, const std::function<bool()>& cancel);
};

VelkoraPickIndex::VelkoraPickIndex() : m(new Data) {}
VelkoraPickIndex::~VelkoraPickIndex() = default;

namespace {

struct Chunk
{
    std::vector<CapturedPrim> prims;
    std::vector<unsigned char> masks;
    std::vector<std::uint32_t> counts; // per element
};

// A lane draws the segment between its nodes (looked up in its table) and no faces: that
// segment, or false.
bool laneSegment(GLShape* shape, Capture& cap, bool& isLane)
{
    auto* lane = dynamic_cast<ElmRDXLane*>(shape);
    isLane = lane != nullptr;
    if (!lane)
        return false;
    GLShapeTable* table = lane->GetBelongingTable();
    const auto* b = table ? dynamic_cast<const ElmRDXNode*>(table->GetShape(lane->NoBNID())) : nullptr;
    const auto* f = table ? dynamic_cast<const ElmRDXNode*>(table->GetShape(lane->NoFNID())) : nullptr;
    if (!b || !f)
        return false;
    const GPoint3d& p = b->PID().GetNPoint();
    const GPoint3d& q = f->PID().GetNPoint();
    cap.prims.clear();
    cap.exact.clear();
    cap.segment({p.x, p.y, p.z}, {q.x, q.y, q.z});
    return true;
}

// Copies of elements to draw, one per class, made once and then overwritten with each element
// of the class: a copy of its own would take element memory, whose blocks a thread only gets
// back whole, for every element drawn.
class Copies
{
public:
    // A copy of the element, valid until the next call for the same class.
    VKVFigura* Of(const GLShape& shape)
    {
        const std::type_index type(typeid(shape));
        for (auto& [t, copy] : m_copies)
            if (t == type) {
                if (!shape.CopyTo(*copy))
                    copy.reset(shape.Clone());
                return dynamic_cast<VKVFigura*>(copy.get());
            }
        m_copies.emplace_back(type, std::unique_ptr<GLShape>(shape.Clone()));
        return dynamic_cast<VKVFigura*>(m_copies.back().second.get());
    }

private:
    std::vector<std::pair<std::type_index, std::unique_ptr<GLShape>>> m_copies;
};

// While it lives, what the calling thread draws goes into its capture: the capture table is
// installed and `draw` draws through it; what was installed before comes back after.
class CaptureScope
{
public:
    explicit CaptureScope(bool circles = true)
        : m_previousCapture(std::exchange(t_capture, &cap)), m_previous(BrushworkGL::Install(&kCaptureTable))
    {
        cap.circles = circles;
        m_draw.emplace(nullptr, QRect(0, 0, 1, 1));
    }
    ~CaptureScope()
    {
        m_draw.reset();
        BrushworkGL::Install(m_previous);
        t_capture = m_previousCapture;
    }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

    Brushwork& Draw() { return *m_draw; }

    Capture cap;

private:
    Capture* m_previousCapture;
    const BrushworkGL* m_previous;
    std::optional<Brushwork> m_draw;
};

// What a copy of an element draws in one rendering into cap.prims; the primitives sent before
// circles became one each.
std::size_t drawCopy(VKVFigura& fig, bool peculiar, Capture& cap, Brushwork& draw)
{
    fig.ClearFlagEx(0xFFFFFFFFu);
    if (peculiar)
        fig.SetFlagEx(kPeculiarFlag);
    cap.prims.clear();
    cap.exact.clear();
    fig.Draw(draw);
    cap.end();
    const std::size_t sent = cap.prims.size();
    if (cap.circles)
        collapseCircles(cap);
    return sent;
}

// `draw` may serve every element of a thread: what an element sends does not depend on the
// state a drawing before it left. Returns how many primitives the element sent in both
// renderings before circles became one each.
std::size_t captureElement(GLShape* shape, Capture& cap, Brushwork& draw, Copies& copies,
                           std::vector<CapturedPrim>& plain, std::vector<CapturedPrim>& pec, Chunk& out)
{
    plain.clear();
    pec.clear();
    const std::size_t before = out.prims.size();
    std::size_t sent = 0;
    bool isLane = false;
    if (laneSegment(shape, cap, isLane)) {
        out.prims.push_back(cap.prims.front());
        out.masks.push_back(kPlain | kPeculiarMask);
        sent = 2;
    } else if (!isLane) {
        if (VKVFigura* fig = copies.Of(*shape)) {
            sent += drawCopy(*fig, false, cap, draw);
            plain.swap(cap.prims);
            sent += drawCopy(*fig, true, cap, draw);
            pec.swap(cap.prims);
            std::sort(plain.begin(), plain.end());
            plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
            std::sort(pec.begin(), pec.end());
            pec.erase(std::unique(pec.begin(), pec.end()), pec.end());
            std::size_t i = 0, j = 0;
            while (i < plain.size() || j < pec.size()) {
                if (j == pec.size() || (i < plain.size() && plain[i] < pec[j])) {
                    out.prims.push_back(plain[i++]);
                    out.masks.push_back(kPlain);
                } else if (i == plain.size() || pec[j] < plain[i]) {
                    out.prims.push_back(pec[j++]);
                    out.masks.push_back(kPeculiarMask);
                } else {
                    out.prims.push_back(plain[i++]);
                    out.masks.push_back(kPlain | kPeculiarMask);
                    ++j;
                }
            }
        }
    }
    out.counts.push_back(static_cast<std::uint32_t>(out.prims.size() - before));
    return sent;
}

Box primBox(int kind, const float* v)
{
    Box b;
    if (kind >= 4) {
        // The circle's own bounds: per axis the centre plus or minus the length of (a_k, b_k).
        for (int k = 0; k < 3; ++k) {
            const double a = double(v[3 + k]) - v[k], c = double(v[6 + k]) - v[k];
            const double e = std::sqrt(a * a + c * c) * (1 + 1e-6) + 1e-6;
            b.lo[k] = std::min(b.lo[k], static_cast<float>(v[k] - e));
            b.hi[k] = std::max(b.hi[k], static_cast<float>(v[k] + e));
        }
        return b;
    }
    b.Add(v);
    if (kind >= 2)
        b.Add(v + 3);
    if (kind == 3)
        b.Add(v + 6);
    return b;
}

int tagKind(std::uint32_t tag) { return static_cast<int>((tag >> 28) & 3) + 1; } // 4: a ring or disc
std::size_t tagValues(std::uint32_t tag) { return 3 * static_cast<std::size_t>(std::min(tagKind(tag), 3)); }

// The elements are captured in batches of consecutive ones, handed out to the threads.
constexpr std::size_t kBatchElements = 2048;
// Elements that send more primitives than this in both renderings take too long to draw again
// at a pick (a sign's rings of 360 segments take some 60 us), and those that draw more than
// kKeepMin (a circle as one) too long to measure: both keep their primitives.
constexpr std::size_t kRedrawMax = 400;
constexpr std::size_t kKeepMin = 128;
// Elements drawn again per leaf of their tree, and map points per leaf of theirs.
constexpr std::size_t kElementLeaf = 16;
constexpr std::size_t kPointLeaf = 16;

// A bound within lo ... lo + ext in `steps` steps, rounded down for a low bound and up for a
// high one.
unsigned quantize(double v, double lo, double ext, unsigned steps, bool up)
{
    if (!(ext > 0))
        return 0;
    const double t = (v - lo) / ext * steps;
    return static_cast<unsigned>(std::clamp(up ? std::ceil(t) : std::floor(t), 0.0, double(steps)));
}
// What a build keeps of its first capture at most (a map of scale 10 takes 23 MB).
std::atomic<std::size_t> g_keptBytes{48u << 20};

// The tag of primitive p of a chunk, drawn by `element`.
std::uint32_t tagOf(const Chunk& c, std::size_t p, std::size_t element)
{
    const CapturedPrim& pr = c.prims[p];
    return static_cast<std::uint32_t>(element) | (std::uint32_t(std::min(pr.kind, kCircle) - 1) << 28) |
           (pr.kind == kDisc ? kDiscBit : 0u) | (std::uint32_t(c.masks[p]) << 30);
}

// Widens a box shared by threads by b.
void growShared(Box& shared, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        std::atomic_ref<float> lo(shared.lo[k]), hi(shared.hi[k]);
        for (float v = lo.load(std::memory_order_relaxed); b.lo[k] < v;)
            if (lo.compare_exchange_weak(v, b.lo[k], std::memory_order_relaxed))
                break;
        for (float v = hi.load(std::memory_order_relaxed); b.hi[k] > v;)
            if (hi.compare_exchange_weak(v, b.hi[k], std::memory_order_relaxed))
                break;
    }
}

} // namespace

bool VelkoraPickIndex::Data::AddRun(std::uint32_t block, const std::function<bool(GLShape*)>& take)
{
    const std::size_t before = shapes.size();
    for (GLShape* e = blocks[block]->TopShape(); e; e = e->GetNextShape())
        if (!take || take(e))
            shapes.push_back(e);
    if (shapes.size() == before)
        return false;
    runs.push_back(Run{static_cast<std::uint32_t>(before), block});
    return true;
}

bool VelkoraPickIndex::Data::AddPart(std::size_t first, int threads, const std::function<bool()>& cancel)
{
    Stopper stop(cancel);
    Data& d = *this;
    const std::size_t n = d.shapes.size() - first;
    if (d.shapes.size() >= kElementMask)
        return false; // beyond what a tag can number
    unsigned nt =
        threads > 0 ? static_cast<unsigned>(threads) : std::max(1u, std::thread::hardware_concurrency());
    nt = static_cast<unsigned>(std::min<std::size_t>(nt, std::max<std::size_t>(1, n / 256)));
    // No more than the allocator has arenas: threads that share one grow its scratch each (at
    // scale 100, 16 threads peaked 75 MB above 8, in about the same time).
    nt = std::min(nt, 8u);
    const std::size_t nb = (n + kBatchElements - 1) / kBatchElements;

    // One capture of every element, in batches on the threads. An element that is drawn again
    // at a pick keeps its box, here 16 bits a bound within its batch's box; the primitives of
    // those that keep them are kept here while they fit (see SetKeptCapture), and drawn again
    // for each later step otherwise. What lasts beyond a batch is made here rather than in the
    // threads' arenas, where it would hold the pages of their scratch.
    struct Batch
    {
        Box box;                         // of the elements drawn again
        std::vector<std::uint32_t> kept; // the elements that keep their primitives
        Chunk prims;                     // what they draw (while it fits)
        std::size_t drawn = 0;
    };
    std::vector<Batch> batches(nb);
    constexpr unsigned char kRedrawn = 1;
    std::vector<unsigned char> how(n, 0);       // per element: kRedrawn, or 0
    std::vector<std::uint16_t> bounds16(n * 6); // per element drawn again: its box in its batch's
    std::atomic<std::size_t> keptBytes{0};
    std::atomic<bool> keeping{true};
    {
        std::atomic<std::size_t> next{0};
        VelkoraForEachOnThreads(nt, static_cast<int>(nt), [&](std::size_t) {
            std::vector<CapturedPrim> plain, pec;
            std::vector<Box> boxes(kBatchElements);
            Chunk chunk;
            Copies copies;
            {
                CaptureScope scope;
                Capture& capture = scope.cap;
                Brushwork& draw = scope.Draw();
                for (std::size_t b = next++; b < nb && !stop.stopped; b = next++) {
                    Batch& out = batches[b];
                    const std::size_t from = b * kBatchElements, to = std::min(n, from + kBatchElements);
                    for (std::size_t i = from; i < to; ++i) {
                        if ((i & 63) == 0 && stop()) // one element may take 100 us
                            break;
                        chunk.prims.clear();
                        chunk.masks.clear();
                        chunk.counts.clear();
                        const std::size_t sent =
                            captureElement(d.shapes[first + i], capture, draw, copies, plain, pec, chunk);
                        const std::size_t count = chunk.prims.size();
                        if (count == 0)
                            continue;
                        out.drawn += count;
                        if (sent > kRedrawMax || count > kKeepMin) {
                            out.kept.push_back(static_cast<std::uint32_t>(first + i));
                            if (keeping) {
                                out.prims.prims.insert(out.prims.prims.end(), chunk.prims.begin(),
                                                       chunk.prims.end());
                                out.prims.masks.insert(out.prims.masks.end(), chunk.masks.begin(),
                                                       chunk.masks.end());
                                out.prims.counts.push_back(static_cast<std::uint32_t>(count));
                                if ((keptBytes += count * (sizeof(CapturedPrim) + 1) + 4) > g_keptBytes)
                                    keeping = false;
                            }
                            continue;
                        }
                        Box& box = boxes[i - from];
                        box = Box();
                        for (const CapturedPrim& pr : chunk.prims)
                            box.Add(primBox(pr.kind, pr.v.data()));
                        out.box.Add(box);
                        how[i] = kRedrawn;
                    }
                    for (std::size_t i = from; i < to; ++i)
                        if (how[i] == kRedrawn)
                            for (int k = 0; k < 3; ++k) {
                                const double lo = out.box.lo[k], ext = double(out.box.hi[k]) - lo;
                                bounds16[i * 6 + k] = static_cast<std::uint16_t>(
                                    quantize(boxes[i - from].lo[k], lo, ext, 65535, false));
                                bounds16[i * 6 + 3 + k] = static_cast<std::uint16_t>(
                                    quantize(boxes[i - from].hi[k], lo, ext, 65535, true));
                            }
                }
            }
        });
    }
    if (stop.stopped)
        return false;
    if (!keeping) {
        // Freed in the arenas of the threads that made it: back to the system.
        for (Batch& b : batches)
            b.prims = Chunk();
        VelkoraReleaseFreeMemory();
    }
    Part part;
    for (const Batch& b : batches)
        part.drawn += b.drawn;

    // The elements that keep their primitives: what they draw, batch by batch (f(thread,
    // batch, chunk)), as kept or drawn once more.
    auto pass = [&](auto&& f) {
        std::atomic<std::size_t> next{0};
        VelkoraForEachOnThreads(nt, static_cast<int>(nt), [&](std::size_t w) {
            if (keeping) {
                for (std::size_t b = next++; b < nb && !stop(); b = next++)
                    f(w, b, batches[b].prims);
                return;
            }
            std::vector<CapturedPrim> plain, pec;
            Chunk chunk;
            Copies copies;
            {
                CaptureScope scope;
                Capture& capture = scope.cap;
                Brushwork& draw = scope.Draw();
                for (std::size_t b = next++; b < nb && !stop.stopped; b = next++) {
                    chunk.prims.clear();
                    chunk.masks.clear();
                    chunk.counts.clear();
                    const std::vector<std::uint32_t>& kept = batches[b].kept;
                    for (std::size_t k = 0; k < kept.size(); ++k) {
                        if ((k & 63) == 0 && stop())
                            break;
                        captureElement(d.shapes[kept[k]], capture, draw, copies, plain, pec, chunk);
                    }
                    if (stop.stopped)
                        break;
                    f(w, b, chunk);
                }
            }
        });
        return !stop.stopped;
    };

    // First the bounds of everything and how many primitives each batch has.
    std::vector<Box> bounds(nt);
    std::vector<std::size_t> starts(nb + 1, 0), values(nb + 1, 0);
    if (!pass([&](std::size_t w, std::size_t b, const Chunk& c) {
            for (const CapturedPrim& pr : c.prims) {
                bounds[w].Add(primBox(pr.kind, pr.v.data()));
                values[b + 1] += 3 * static_cast<std::size_t>(std::min<int>(pr.kind, 3));
            }
            starts[b + 1] = c.prims.size();
        }))
        return false;
    for (std::size_t b = 0; b < nb; ++b) {
        starts[b + 1] += starts[b];
        values[b + 1] += values[b];
    }
    const std::size_t total = starts[nb];
    if (total >= (1u << 28))
        return false; // beyond what a tag can number
    Box all;
    for (const Box& b : bounds)
        all.Add(b);
    double scale[3];
    Bvh::Scale(all, scale);

    // Then the code of every primitive, their order in the tree, and the slot of each.
    std::vector<std::uint32_t> slotOf;
    {
        std::vector<std::uint64_t> codes(total);
        if (!pass([&](std::size_t, std::size_t b, const Chunk& c) {
                std::size_t i = starts[b];
                for (const CapturedPrim& pr : c.prims)
                    codes[i++] = Bvh::code(primBox(pr.kind, pr.v.data()), all, scale);
            }))
            return false;
        if (!part.prims.Order(codes, nt, stop))
            return false;
    }
    slotOf.resize(total);
    {
        const std::vector<std::uint32_t>& items = part.prims.items;
        const unsigned it = std::max(1u, std::min<unsigned>(nt, static_cast<unsigned>(total / 65536 + 1)));
        VelkoraForEachOnThreads(it, static_cast<int>(it), [&](std::size_t w) {
            for (std::size_t s = total * w / it; s < total * (w + 1) / it; ++s) {
                if ((s & 65535) == 0 && stop())
                    return;
                slotOf[items[s]] = static_cast<std::uint32_t>(s);
            }
        });
        if (stop.stopped)
            return false;
    }

    // Then the tags in tree order and the boxes of the leaves.
    part.prims.Shape(total);
    part.tags.swap(part.prims.items); // as long, and overwritten slot by slot
    if (!pass([&](std::size_t, std::size_t b, const Chunk& c) {
            std::size_t i = starts[b], p = 0;
            for (std::size_t k = 0; k < c.counts.size(); ++k)
                for (std::uint32_t j = 0; j < c.counts[k]; ++j, ++p, ++i) {
                    const std::size_t slot = slotOf[i];
                    part.tags[slot] = tagOf(c, p, batches[b].kept[k]);
                    growShared(part.prims.nodes[part.prims.LeafNode(slot / kLeafSize)],
                               primBox(c.prims[p].kind, c.prims[p].v.data()));
                }
        }))
        return false;
    part.prims.Close();

    // Last each vertex within its leaf's box, as many vertices as the kind has.
    const std::size_t leaves = (total + kLeafSize - 1) / kLeafSize;
    part.leafQuant.resize(leaves);
    for (std::size_t slot = 0, at = 0; slot < total; ++slot) {
        if (slot % kLeafSize == 0)
            part.leafQuant[slot / kLeafSize] = static_cast<std::uint32_t>(at);
        at += tagValues(part.tags[slot]);
    }
    part.quant.resize(values[nb]);
    if (!pass([&](std::size_t, std::size_t b, const Chunk& c) {
            std::size_t i = starts[b];
            for (const CapturedPrim& pr : c.prims) {
                const std::size_t slot = slotOf[i++];
                const Box& leaf = part.prims.nodes[part.prims.LeafNode(slot / kLeafSize)];
                std::size_t at = part.leafQuant[slot / kLeafSize];
                for (std::size_t s = slot - slot % kLeafSize; s < slot; ++s)
                    at += tagValues(part.tags[s]);
                const int nv = std::min(static_cast<int>(pr.kind), 3);
                for (int j = 0; j < nv; ++j)
                    for (int k = 0; k < 3; ++k) {
                        const double ext = double(leaf.hi[k]) - leaf.lo[k];
                        const double v = pr.v[static_cast<std::size_t>(j * 3 + k)];
                        const double t = ext > 0 ? (v - leaf.lo[k]) / ext : 0.0;
                        part.quant[at++] =
                            static_cast<std::uint16_t>(std::lround(std::clamp(t, 0.0, 1.0) * 65535.0));
                    }
            }
        }))
        return false;
    slotOf = {};
    // The kept primitives, in the threads' arenas, go back before the tree over the others grows.
    std::vector<Box> batchBoxes(nb);
    for (std::size_t b = 0; b < nb; ++b)
        batchBoxes[b] = batches[b].box;
    batches = {};
    VelkoraReleaseFreeMemory();
    if (stop())
        return false;

    // The elements drawn again: the code of every box, their order in the tree, then per leaf
    // its box, the boxes within it and the element numbers.
    {
        Box all;
        for (const Box& b : batchBoxes)
            all.Add(b);
        double scale[3];
        Bvh::Scale(all, scale);
        auto boxOf = [&](std::size_t i) {
            const Box& in = batchBoxes[i / kBatchElements];
            Box box;
            for (int k = 0; k < 3; ++k) {
                const double lo = in.lo[k], ext = double(in.hi[k]) - lo;
                box.lo[k] =
                    std::nextafter(static_cast<float>(lo + ext * bounds16[i * 6 + k] / 65535.0), -kHuge);
                box.hi[k] =
                    std::nextafter(static_cast<float>(lo + ext * bounds16[i * 6 + 3 + k] / 65535.0), kHuge);
            }
            return box;
        };
        Bvh& tree = part.elements;
        tree.leafSize = kElementLeaf;
        {
            // The others after them, then left out.
            constexpr std::uint64_t kLast = (std::uint64_t(1) << 63) - 1;
            std::vector<std::uint64_t> codes(n);
            VelkoraForEachOnThreads(nb, static_cast<int>(nt), [&](std::size_t b) {
                if (stop())
                    return;
                for (std::size_t i = b * kBatchElements; i < std::min(n, (b + 1) * kBatchElements); ++i)
                    codes[i] = how[i] == kRedrawn ? Bvh::code(boxOf(i), all, scale) : kLast;
            });
            if (stop.stopped || !tree.Order(codes, nt, stop))
                return false;
        }
        std::vector<std::uint32_t>& items = tree.items; // element numbers from `first`, then elements
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&how](std::uint32_t i) { return how[i] != kRedrawn; }),
                    items.end());
        items.shrink_to_fit();
        const std::size_t m = items.size();
        tree.Shape(m);
        part.elementBoxes.resize(m * 6);
        const unsigned lt = std::max(1u, std::min<unsigned>(nt, static_cast<unsigned>(m / 65536 + 1)));
        VelkoraForEachOnThreads(lt, static_cast<int>(lt), [&](std::size_t w) {
            Box boxes[kElementLeaf];
            for (std::size_t l = tree.leaves * w / lt; l < tree.leaves * (w + 1) / lt; ++l) {
                if ((l & 4095) == 0 && stop())
                    return;
                const std::size_t s0 = l * kElementLeaf, s1 = std::min(m, s0 + kElementLeaf);
                Box& leaf = tree.nodes[tree.LeafNode(l)];
                for (std::size_t s = s0; s < s1; ++s) {
                    boxes[s - s0] = boxOf(items[s]);
                    leaf.Add(boxes[s - s0]);
                    items[s] = static_cast<std::uint32_t>(first + items[s]);
                }
                for (std::size_t s = s0; s < s1; ++s)
                    for (int k = 0; k < 3; ++k) {
                        const double lo = leaf.lo[k], ext = double(leaf.hi[k]) - lo;
                        part.elementBoxes[s * 6 + k] =
                            static_cast<std::uint8_t>(quantize(boxes[s - s0].lo[k], lo, ext, 255, false));
                        part.elementBoxes[s * 6 + 3 + k] =
                            static_cast<std::uint8_t>(quantize(boxes[s - s0].hi[k], lo, ext, 255, true));
                    }
            }
        });
        if (stop.stopped)
            return false;
        tree.Close();
    }
    how = {};
    bounds16 = {};

    if (!d.IndexElements(first, [&stop] { return stop(); }))
        return false;
    parts.push_back(std::move(part));
    return true;
}

bool VelkoraPickIndex::Data::IndexElements(std::size_t first, const std::function<bool()>& cancelled)
{
    while (fileOf.size() < blocks.size())
        fileOf.push_back(FileNumber(blocks[fileOf.size()]->GetFileName()));
    auto merge = [&](std::vector<std::uint32_t>& order, std::size_t from, auto less) {
        const std::size_t before = order.size();
        order.reserve(shapes.size());
        for (std::size_t i = from; i < shapes.size(); ++i)
            order.push_back(static_cast<std::uint32_t>(i));
        return sortOrStop(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(before), order.end(),
                          less, cancelled);
    };
    if (!merge(byShape, first, [this](std::uint32_t a, std::uint32_t b) {
            return std::less<const GLShape*>()(shapes[a], shapes[b]);
        }))
        return false;
    std::size_t from = first;
    if (recordsInRuns) {
        // Records as a map lists them come in the order of their ids, run by run.
        bool inOrder = true;
        for (std::size_t r = 0; r < runs.size() && inOrder; ++r) {
            const std::size_t end = RunEnd(r);
            for (std::size_t e = std::max<std::size_t>(runs[r].first, first) + 1; e < end && inOrder; ++e) {
                if ((e & 65535) == 0 && cancelled())
                    return false;
                inOrder = IdOf(shapes[e - 1]) <= IdOf(shapes[e]);
            }
        }
        if (inOrder)
            return true;
        recordsInRuns = false;
        from = 0;
    }
    // (file, id) of every element while they are sorted.
    std::vector<std::pair<std::uint32_t, int>> key(shapes.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (std::size_t e = runs[r].first; e < RunEnd(r); ++e)
            key[e] = {fileOf[runs[r].block], IdOf(shapes[e])};
    return merge(byRecord, from, [&key](std::uint32_t a, std::uint32_t b) {
        return key[a] != key[b] ? key[a] < key[b] : a < b;
    });
}

std::unique_ptr<VelkoraPickIndex> VelkoraPickIndex::Build(const GLShapeTable& table, const ChangeParam& param,
                                                          const VelkoraFileData* tables, int count,
                                                          int threads, const std::function<bool()>& cancel)
{
    // What the load and the first picture freed goes back to the system first, so that the
    // build adds to less.
    VelkoraReleaseFreeMemory();
    std::unique_ptr<VelkoraPickIndex> index(new VelkoraPickIndex);
    Data& d = *index->m;
    auto cancelled = [&cancel] { return cancel && cancel(); };
    // A cancelled index goes behind the caller's back: its maps hold millions of entries.
    auto dropped = [&index]() -> std::unique_ptr<VelkoraPickIndex> {
        std::shared_ptr<VelkoraPickIndex> held(std::move(index));
        VelkoraFreeLater([held]() mutable { held.reset(); });
        return nullptr;
    };

    // Elements in tree order, counted first so that their arrays take what they need.
    GLShapeTable& t = const_cast<GLShapeTable&>(table);
    std::size_t elements = 0;
    for (GLShape* top = t.TopShape(); top; top = top->GetNextShape())
        if (auto* folder = dynamic_cast<ElmRDXFolderBlock*>(top))
            for (GLShape* c = folder->TopShape(); c; c = c->GetNextShape())
                if (auto* block = dynamic_cast<ElementRDXDataBlock*>(c)) {
                    d.blocks.push_back(block);
                    for (GLShape* e = block->TopShape(); e; e = e->GetNextShape()) {
                        if ((elements & 4095) == 0 && cancelled())
                            return dropped();
                        ++elements;
                    }
                }
    d.shapes.reserve(elements);
    for (std::size_t b = 0; b < d.blocks.size(); ++b)
        d.AddRun(static_cast<std::uint32_t>(b), {});
    d.runs.shrink_to_fit();
    d.blocks.shrink_to_fit();
    if (!d.AddPart(0, threads, cancel))
        return dropped();
    // The capture's batches, freed in the arenas of the threads that made them, go back to the
    // system before anything else grows.
    VelkoraReleaseFreeMemory();

    // The map's points: the records of the point tables up to the first that is no point.
    d.param = param;
    for (int ti = 0; tables && ti < count; ++ti) {
        const VelkoraFileData& td = tables[ti];
        if (td.ID() != 1)
            continue;
        int j = 0;
        for (; j < td.Count(); ++j) {
            if ((j & 4095) == 0 && cancelled())
                return dropped();
            if (!dynamic_cast<const VKPointObj*>(td.Get(j)))
                break;
        }
        if (j > 0) {
            d.pointTables.push_back(Data::PointTable{&td, d.pointCount});
            d.pointCount += static_cast<std::size_t>(j);
        }
    }
    d.pointTables.shrink_to_fit();
    auto idOf = [&d](std::size_t i) { return d.PointRecord(i)->ID(); };
    bool idsInOrder = true;
    for (std::size_t i = 1; i < d.pointCount && idsInOrder; ++i)
        idsInOrder = idOf(i - 1) <= idOf(i);
    if (!idsInOrder) {
        std::vector<int> ids(d.pointCount);
        for (std::size_t i = 0; i < d.pointCount; ++i)
            ids[i] = idOf(i);
        d.pointsById.resize(d.pointCount);
        for (std::size_t i = 0; i < d.pointsById.size(); ++i)
            d.pointsById[i] = static_cast<std::uint32_t>(i);
        const bool sorted = sortOrStop(
            d.pointsById.begin(), d.pointsById.begin(), d.pointsById.end(),
            [&ids](std::uint32_t a, std::uint32_t b) { return ids[a] != ids[b] ? ids[a] < ids[b] : a < b; },
            cancelled);
        if (!sorted)
            return dropped();
    }
    const unsigned nt =
        threads > 0 ? static_cast<unsigned>(threads) : std::max(1u, std::thread::hardware_concurrency());
    d.points.leafSize = kPointLeaf;
    std::vector<float> coords(d.pointCount * 3);
    for (std::size_t i = 0; i < d.pointCount; ++i) {
        if ((i & 65535) == 0 && cancelled())
            return dropped();
        const GPoint3d q = d.PointAt(i);
        coords[i * 3] = static_cast<float>(q.x);
        coords[i * 3 + 1] = static_cast<float>(q.y);
        coords[i * 3 + 2] = static_cast<float>(q.z);
    }
    const bool indexed = d.points.Build(
        d.pointCount,
        [&coords](std::size_t i) {
            Box b;
            b.Add(&coords[i * 3]);
            return b;
        },
        cancel, std::min(nt, 8u));
    if (indexed) {
        d.pointQuant.resize(d.pointCount * 3);
        for (std::size_t slot = 0; slot < d.pointCount; ++slot) {
            const Box& leaf = d.points.nodes[d.points.LeafNode(slot / kPointLeaf)];
            const float* v = &coords[std::size_t(d.points.items[slot]) * 3];
            for (int k = 0; k < 3; ++k) {
                const double ext = double(leaf.hi[k]) - leaf.lo[k];
                const double t = ext > 0 ? (v[k] - leaf.lo[k]) / ext : 0.0;
                d.pointQuant[slot * 3 + k] =
                    static_cast<std::uint16_t>(std::lround(std::clamp(t, 0.0, 1.0) * 65535.0));
            }
        }
    }
    coords = {};
    if (!indexed || cancelled())
        return dropped();
    return index;
}

namespace {

// What one element draws, captured once more on this thread (circles: a closed ring or a fan on
// a circle as one primitive).
Chunk captureAgain(GLShape* shape, bool circles)
{
    Chunk chunk;
    std::vector<CapturedPrim> plain, pec;
    Copies copies;
    CaptureScope scope(circles);
    captureElement(shape, scope.cap, scope.Draw(), copies, plain, pec, chunk);
    return chunk;
}

} // namespace

std::size_t VelkoraPickIndex::SetKeptCapture(std::size_t bytes) { return g_keptBytes.exchange(bytes); }

int VelkoraPickIndex::ElementCount() const { return static_cast<int>(m->shapes.size()); }

VelkoraPickIndex::Element VelkoraPickIndex::GetElement(int i) const
{
    Element el;
    if (i < 0 || i >= ElementCount())
        return el;
    const Data& d = *m;
    el.shape = d.shapes[static_cast<std::size_t>(i)];
    el.blockIndex = static_cast<int>(d.BlockOf(static_cast<std::size_t>(i)));
    el.block = d.blocks[static_cast<std::size_t>(el.blockIndex)];
    el.id = Data::IdOf(el.shape);
    // The bounds as the build saw them: what it draws captured once more.
    const Chunk chunk = captureAgain(el.shape, true);
    Box box;
    for (const CapturedPrim& pr : chunk.prims)
        box.Add(primBox(pr.kind, pr.v.data()));
    for (int k = 0; k < 3; ++k) {
        el.lo[k] = box.lo[k];
        el.hi[k] = box.hi[k];
    }
    return el;
}

int VelkoraPickIndex::BlockCount() const { return static_cast<int>(m->blocks.size()); }

ElementRDXDataBlock* VelkoraPickIndex::GetBlock(int i) const
{
    return i >= 0 && i < BlockCount() ? m->blocks[static_cast<std::size_t>(i)] : nullptr;
}

int VelkoraPickIndex::FindElement(const std::wstring& fileName, int id) const
{
    const Data& d = *m;
    const auto file = std::find(d.files.begin(), d.files.end(), fileName);
    if (file == d.files.end())
        return -1;
    const auto f = static_cast<std::uint32_t>(file - d.files.begin());
    // A repeated id names the last element, as the reader registers the last record.
    if (d.recordsInRuns) {
        for (std::size_t r = d.runs.size(); r-- > 0;) {
            if (d.fileOf[d.runs[r].block] != f)
                continue;
            std::size_t lo = d.runs[r].first, hi = d.RunEnd(r);
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (Data::IdOf(d.shapes[mid]) <= id)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo > d.runs[r].first && Data::IdOf(d.shapes[lo - 1]) == id)
                return static_cast<int>(lo - 1);
        }
        return -1;
    }
    const auto after = std::upper_bound(d.byRecord.begin(), d.byRecord.end(), std::pair{f, id},
                                        [&d](const std::pair<std::uint32_t, int>& key, std::uint32_t e) {
                                            return key < std::pair{d.FileOf(e), Data::IdOf(d.shapes[e])};
                                        });
    if (after == d.byRecord.begin())
        return -1;
    const std::uint32_t e = *(after - 1);
    if (d.FileOf(e) != f || Data::IdOf(d.shapes[e]) != id)
        return -1;
    return static_cast<int>(e);
}

int VelkoraPickIndex::FindShape(const GLShape* shape) const
{
    const Data& d = *m;
    const auto e =
        std::lower_bound(d.byShape.begin(), d.byShape.end(), shape, [&d](std::uint32_t i, const GLShape* s) {
            return std::less<const GLShape*>()(d.shapes[i], s);
        });
    return e != d.byShape.end() && d.shapes[*e] == shape ? static_cast<int>(*e) : -1;
}

std::vector<VelkoraPickIndex::Primitive> VelkoraPickIndex::Primitives(int element, bool peculiar) const
{
    std::vector<Primitive> out;
    if (element < 0 || element >= ElementCount())
        return out;
    // Drawn once more at full precision; the highlight draws what the element draws.
    const Chunk chunk = captureAgain(m->shapes[static_cast<std::size_t>(element)], false);
    const unsigned want = peculiar ? kPeculiarMask : kPlain;
    for (std::size_t i = 0; i < chunk.prims.size(); ++i) {
        if (!(chunk.masks[i] & want))
            continue;
        const CapturedPrim& c = chunk.prims[i];
        Primitive p;
        p.kind = c.kind;
        p.mask = chunk.masks[i];
        for (int j = 0; j < p.kind; ++j)
            p.v[j] = GPoint3d(c.v[static_cast<std::size_t>(j * 3)], c.v[static_cast<std::size_t>(j * 3 + 1)],
                              c.v[static_cast<std::size_t>(j * 3 + 2)]);
        out.push_back(p);
    }
    return out;
}

namespace {

struct Candidate
{
    int index;
    double distance;
    double depth;
    int kind;
    GPoint3d point;
    double w; // smallest clip w of the primitive (eye distance along the view)
};

// Nearest within a pixel of the nearest; among those the one nearer the eye, then the lower
// kind (points before segments before faces).
int choose(const std::vector<Candidate>& c)
{
    if (c.empty())
        return -1;
    double best = c[0].distance;
    for (const Candidate& x : c)
        best = std::min(best, x.distance);
    int pick = -1;
    for (int i = 0; i < static_cast<int>(c.size()); ++i) {
        const Candidate& x = c[static_cast<std::size_t>(i)];
        if (x.distance > best + 1.0)
            continue;
        if (pick < 0) {
            pick = i;
            continue;
        }
        const Candidate& p = c[static_cast<std::size_t>(pick)];
        if (x.depth < p.depth - 1e-9 || (std::fabs(x.depth - p.depth) <= 1e-9 &&
                                         (x.kind < p.kind || (x.kind == p.kind && x.distance < p.distance))))
            pick = i;
    }
    return pick;
}

} // namespace

namespace {

// A ring or disc (centre, c + a, c + b) against the cursor: its projection, traced at a
// number of points chosen from its size on the screen (a pixel or less apart, up to 360),
// distance to that outline and, for a disc, inside it.
bool evalCircle(const VelkoraPickCamera& camera, double x, double y, const double v[9], bool disc,
                int element, Candidate& cand)
{
    const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
    const double b[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
    auto at = [&](double t, double out[3]) {
        const double ct = std::cos(t), st = std::sin(t);
        for (int k = 0; k < 3; ++k)
            out[k] = v[k] + ct * a[k] + st * b[k];
    };
    // Its size on the screen from the centre and four rim points.
    double cc[4];
    camera.Clip(v[0], v[1], v[2], cc);
    double extent = 0.0;
    {
        double sx0 = 0, sy0 = 0, sz0 = 0;
        const bool centre = cc[3] > 0;
        if (centre)
            camera.ToWindow(cc, sx0, sy0, sz0);
        for (int i = 0; i < 4 && centre; ++i) {
            double p[3], c[4], sx, sy, sz;
            at(i * 1.5707963267948966, p);
            camera.Clip(p[0], p[1], p[2], c);
            if (!(c[3] > 0)) {
                extent = 1e9;
                break;
            }
            camera.ToWindow(c, sx, sy, sz);
            extent = std::max(extent, std::hypot(sx - sx0, sy - sy0));
        }
        if (!centre)
            extent = 1e9;
    }
    const int n = static_cast<int>(std::clamp(std::ceil(extent * 6.2831853071795862), 8.0, 360.0));
    cand = Candidate{element, std::numeric_limits<double>::max(), 0.0, disc ? 3 : 2, GPoint3d(), 0.0};
    double prev[4], first[4], pp[3];
    at(0.0, pp);
    camera.Clip(pp[0], pp[1], pp[2], first);
    std::copy(first, first + 4, prev);
    double wmin = first[3];
    bool any = false;
    int crossings = 0;
    double insideDepth = 0;
    for (int i = 1; i <= n; ++i) {
        double cur[4];
        if (i == n) {
            std::copy(first, first + 4, cur);
        } else {
            at(6.2831853071795862 * i / n, pp);
            camera.Clip(pp[0], pp[1], pp[2], cur);
        }
        wmin = std::min(wmin, cur[3]);
        double s0[4], s1[4], t0 = 0, t1 = 1;
        std::copy(prev, prev + 4, s0);
        std::copy(cur, cur + 4, s1);
        std::copy(cur, cur + 4, prev);
        if (!clipSegment(s0, s1, t0, t1))
            continue;
        ScreenPoint p{}, q{};
        camera.ToWindow(s0, p.x, p.y, p.depth);
        camera.ToWindow(s1, q.x, q.y, q.depth);
        double depth = 0, t = 0;
        const double dist = segmentDistance(x, y, p, q, depth, t);
        if (dist < cand.distance) {
            cand.distance = dist;
            cand.depth = depth;
            const double u = 6.2831853071795862 * (i - 1 + t0 + (t1 - t0) * t) / n;
            double w[3];
            at(u, w);
            cand.point = GPoint3d(w[0], w[1], w[2]);
        }
        any = true;
        // Even-odd count of the outline crossing the row through the cursor.
        if ((p.y > y) != (q.y > y)) {
            const double cx = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
            if (cx > x) {
                ++crossings;
                insideDepth = p.depth + (q.depth - p.depth) * ((y - p.y) / (q.y - p.y));
            }
        }
    }
    if (!any)
        return false;
    if (disc && (crossings & 1) && cc[3] > 0) {
        cand.distance = 0;
        double sx, sy, sz;
        camera.ToWindow(cc, sx, sy, sz);
        cand.depth = std::min(sz, insideDepth);
        cand.point = GPoint3d(v[0], v[1], v[2]);
    }
    cand.w = wmin;
    return true;
}

// A point, segment or filled triangle (kind 1, 2, 3) with vertices v against the cursor: its
// distance and depth at the nearest place; false when it lies beyond the near or far plane.
bool evalPrimitive(const VelkoraPickCamera& camera, double x, double y, int kind, const double v[9],
                   int element, Candidate& cand)
{
    double c[3][4];
    for (int j = 0; j < kind; ++j)
        camera.Clip(v[j * 3], v[j * 3 + 1], v[j * 3 + 2], c[j]);
    cand = Candidate{element, 0.0, 0.0, kind, GPoint3d(), 0.0};
    if (kind == 1) {
        if (!(c[0][3] > 0) || c[0][2] < -c[0][3] || c[0][2] > c[0][3])
            return false;
        double sx, sy, sz;
        camera.ToWindow(c[0], sx, sy, sz);
        cand.distance = std::hypot(sx - x, sy - y);
        cand.depth = sz;
        cand.point = GPoint3d(v[0], v[1], v[2]);
    } else if (kind == 2) {
        double a[4], b[4], t0 = 0, t1 = 1;
        std::copy(c[0], c[0] + 4, a);
        std::copy(c[1], c[1] + 4, b);
        if (!clipSegment(a, b, t0, t1))
            return false;
        ScreenPoint p{}, q{};
        camera.ToWindow(a, p.x, p.y, p.depth);
        camera.ToWindow(b, q.x, q.y, q.depth);
        double t = 0;
        cand.distance = segmentDistance(x, y, p, q, cand.depth, t);
        // The screen parameter back to the segment (perspective-correct).
        const double wt = (1 - t) / a[3] + t / b[3];
        const double s = wt > 0 ? (t / b[3]) / wt : t;
        const double u = t0 + (t1 - t0) * s;
        cand.point = GPoint3d(v[0] + (v[3] - v[0]) * u, v[1] + (v[4] - v[1]) * u, v[2] + (v[5] - v[2]) * u);
    } else {
        // Clip the triangle to the near and far planes, then test the fan.
        double poly[8][4], next[8][4];
        int np = 3;
        for (int k = 0; k < 3; ++k)
            std::copy(c[k], c[k] + 4, poly[k]);
        for (int plane = 0; plane < 2 && np > 0; ++plane) {
            int nn = 0;
            for (int k = 0; k < np; ++k) {
                const double* P = poly[k];
                const double* Q = poly[(k + 1) % np];
                const double fp = plane == 0 ? P[2] + P[3] : P[3] - P[2];
                const double fq = plane == 0 ? Q[2] + Q[3] : Q[3] - Q[2];
                if (fp >= 0)
                    std::copy(P, P + 4, next[nn++]);
                if ((fp >= 0) != (fq >= 0)) {
                    const double tt = fp / (fp - fq);
                    for (int j = 0; j < 4; ++j)
                        next[nn][j] = P[j] + (Q[j] - P[j]) * tt;
                    ++nn;
                }
            }
            np = nn;
            for (int k = 0; k < np; ++k)
                std::copy(next[k], next[k] + 4, poly[k]);
        }
        if (np < 3)
            return false;
        ScreenPoint sp[8];
        for (int k = 0; k < np; ++k) {
            if (!(poly[k][3] > 0))
                return false;
            camera.ToWindow(poly[k], sp[k].x, sp[k].y, sp[k].depth);
        }
        bool inside = false;
        for (int k = 1; k + 1 < np && !inside; ++k) {
            const ScreenPoint& A = sp[0];
            const ScreenPoint& B = sp[k];
            const ScreenPoint& C = sp[k + 1];
            const double den = (B.y - C.y) * (A.x - C.x) + (C.x - B.x) * (A.y - C.y);
            if (std::fabs(den) < 1e-12)
                continue;
            const double l1 = ((B.y - C.y) * (x - C.x) + (C.x - B.x) * (y - C.y)) / den;
            const double l2 = ((C.y - A.y) * (x - C.x) + (A.x - C.x) * (y - C.y)) / den;
            const double l3 = 1 - l1 - l2;
            if (l1 >= 0 && l2 >= 0 && l3 >= 0) {
                inside = true;
                cand.distance = 0;
                cand.depth = l1 * A.depth + l2 * B.depth + l3 * C.depth;
            }
        }
        if (!inside) {
            double best = std::numeric_limits<double>::max();
            for (int k = 0; k < np; ++k) {
                double dep = 0, t = 0;
                const double dist = segmentDistance(x, y, sp[k], sp[(k + 1) % np], dep, t);
                if (dist < best) {
                    best = dist;
                    cand.depth = dep;
                }
            }
            cand.distance = best;
        }
        cand.point = GPoint3d((v[0] + v[3] + v[6]) / 3, (v[1] + v[4] + v[7]) / 3, (v[2] + v[5] + v[8]) / 3);
    }
    cand.w = c[0][3];
    for (int j = 1; j < kind; ++j)
        cand.w = std::min(cand.w, c[j][3]);
    return true;
}

// A captured primitive of an element against the cursor.
bool evalCaptured(const VelkoraPickCamera& camera, double x, double y, const CapturedPrim& pr, int element,
                  Candidate& cand)
{
    double v[9];
    for (std::size_t k = 0; k < 9; ++k)
        v[k] = pr.v[k];
    if (pr.kind >= kCircle)
        return evalCircle(camera, x, y, v, pr.kind == kDisc, element, cand);
    return evalPrimitive(camera, x, y, pr.kind, v, element, cand);
}

// Draws elements again on the calling thread, each in one rendering and once a pick: while it
// lives the capture table is installed.
class Redraw
{
public:
    // What the element draws in the given rendering (a circle as one primitive).
    const std::vector<CapturedPrim>& Of(GLShape* shape, std::uint32_t element, bool peculiar)
    {
        auto [at, added] = m_drawn.try_emplace(element);
        if (!added)
            return at->second;
        bool isLane = false;
        if (laneSegment(shape, m_scope.cap, isLane)) {
            at->second = m_scope.cap.prims;
        } else if (!isLane) {
            if (VKVFigura* fig = m_copies.Of(*shape)) {
                drawCopy(*fig, peculiar, m_scope.cap, m_scope.Draw());
                at->second = m_scope.cap.prims;
            }
        }
        return at->second;
    }

private:
    CaptureScope m_scope;
    Copies m_copies;
    std::unordered_map<std::uint32_t, std::vector<CapturedPrim>> m_drawn;
};

} // namespace

VelkoraPickHit VelkoraPickIndex::Pick(const VelkoraPickCamera& camera, double x, double y,
                                      double radius) const
{
    VelkoraPickHit hit;
    if (!camera.Valid() || m->shapes.empty())
        return hit;
    // Visibility and rendering per data block, read once.
    const std::size_t nb = m->blocks.size();
    std::vector<unsigned char> blockWant(nb, 0);
    for (std::size_t i = 0; i < nb; ++i) {
        ElementRDXDataBlock* b = m->blocks[i];
        const GLShapeBlock* parent = b->GetParentBlock();
        const auto* folder = dynamic_cast<const ElmRDXFolderBlock*>(parent);
        if (!b->IsDrawFlag() || (folder && !folder->IsDrawFlag()))
            continue;
        blockWant[i] = (b->GetFlag() & kPeculiarFlag) ? kPeculiarMask : kPlain;
    }
    const Data& d = *m;
    // The rendering an element is drawn in, or 0 when it is not drawn.
    auto want = [&](std::uint32_t e) -> unsigned {
        if (d.shapes[e]->GetFlag() & (GLShapeFlagExcluded | GLShapeFlagNoDraw))
            return 0;
        return blockWant[d.BlockOf(e)];
    };
    // A kept primitive at a slot of a part, if drawn and visible: its distance in pixels to
    // (x, y) and its depth.
    auto evalKept = [&](const Data::Part& part, std::size_t slot, const Box& leaf, Candidate& cand) -> bool {
        const std::uint32_t tag = part.tags[slot];
        const std::uint32_t e = tag & kElementMask;
        if (!((tag >> 30) & want(e)))
            return false;
        const int kind = static_cast<int>((tag >> 28) & 3) + 1;
        double v[9];
        const std::uint16_t* q = part.Quant(slot);
        for (int j = 0; j < std::min(kind, 3); ++j)
            for (int k = 0; k < 3; ++k)
                v[j * 3 + k] = leaf.lo[k] + (double(leaf.hi[k]) - leaf.lo[k]) * (q[j * 3 + k] / 65535.0);
        if (kind == kCircle)
            return evalCircle(camera, x, y, v, (tag & kDiscBit) != 0, static_cast<int>(e), cand);
        return evalPrimitive(camera, x, y, kind, v, static_cast<int>(e), cand);
    };
    Redraw redraw;
    double planes[6][4];
    // Every candidate within the planes of a part's trees: f(candidate). enter(box) says whether
    // a node, an element's box or a primitive drawn again is worth a look.
    const double rw[4] = {camera.Row(3, 0), camera.Row(3, 1), camera.Row(3, 2), camera.Row(3, 3)};
    auto nearness = [&rw](const Box& b) { return planeMin(b, rw); };
    auto search = [&](const Data::Part& part, auto&& enter, auto&& f) {
        part.elements.Traverse(enter, nearness, [&](std::uint32_t e, std::size_t slot, const Box& leaf) {
            const unsigned w = want(e);
            if (!w || !enter(part.ElementBox(slot, leaf)))
                return;
            for (const CapturedPrim& pr : redraw.Of(d.shapes[e], e, w == kPeculiarMask)) {
                if (Bvh::outside(primBox(pr.kind, pr.v.data()), planes))
                    continue;
                Candidate cand{};
                if (evalCaptured(camera, x, y, pr, static_cast<int>(e), cand))
                    f(cand);
            }
        });
        part.prims.Traverse(enter, nearness, [&](std::uint32_t, std::size_t slot, const Box& leaf) {
            Candidate cand{};
            if (evalKept(part, slot, leaf, cand))
                f(cand);
        });
    };

    // First the smallest distance, the search narrowing to it as it goes.
    double best = radius;
    bool any = false;
    camera.PickPlanes(x, y, radius, planes);
    for (const Data::Part& p : d.parts)
        search(
            p, [&](const Box& b) { return !Bvh::outside(b, planes); },
            [&](const Candidate& cand) {
                if (cand.distance > best || (any && cand.distance >= best))
                    return;
                any = true;
                best = cand.distance;
                camera.PickPlanes(x, y, std::max(best, 0.01), planes);
            });
    if (!any)
        return hit;
    // Then, among what lies within a pixel of it, the one nearer the eye: nodes farther than
    // the nearest found so far are left out.
    std::vector<Candidate> found;
    double nearest = std::numeric_limits<double>::max();
    camera.PickPlanes(x, y, best + 1.0, planes);
    for (const Data::Part& p : d.parts)
        search(
            p, [&](const Box& b) { return !Bvh::outside(b, planes) && planeMin(b, rw) <= nearest; },
            [&](const Candidate& cand) {
                if (cand.distance > best + 1.0)
                    return;
                found.push_back(cand);
                nearest = std::min(nearest, cand.w);
            });
    const int k = choose(found);
    if (k < 0)
        return hit;
    const Candidate& c = found[static_cast<std::size_t>(k)];
    hit.index = c.index;
    hit.distance = c.distance;
    hit.depth = c.depth;
    hit.point = c.point;
    return hit;
}

VelkoraPickHit VelkoraPickIndex::NearestPoint(const VelkoraPickCamera& camera, double x, double y,
                                              double radius) const
{
    VelkoraPickHit hit;
    if (!camera.Valid() || m->pointCount == 0)
        return hit;
    double planes[6][4];
    camera.PickPlanes(x, y, radius, planes);
    double bestD = std::numeric_limits<double>::max(), bestZ = 0;
    const Data& d = *m;
    const double rw[4] = {camera.Row(3, 0), camera.Row(3, 1), camera.Row(3, 2), camera.Row(3, 3)};
    // Front to back, the search narrowing to the nearest so far.
    d.points.Traverse(
        [&](const Box& b) { return !Bvh::outside(b, planes); },
        [&rw](const Box& b) { return planeMin(b, rw); },
        [&](std::uint32_t i, std::size_t slot, const Box& leaf) {
            double v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = leaf.lo[k] + (double(leaf.hi[k]) - leaf.lo[k]) *
                                        (d.pointQuant[slot * 3 + static_cast<std::size_t>(k)] / 65535.0);
            double c[4];
            camera.Clip(v[0], v[1], v[2], c);
            if (!(c[3] > 0) || c[2] < -c[3] || c[2] > c[3])
                return;
            double sx, sy, sz;
            camera.ToWindow(c, sx, sy, sz);
            const double dist = std::hypot(sx - x, sy - y);
            if (dist > radius)
                return;
            if (hit.index < 0 || dist < bestD - 1e-9 || (std::fabs(dist - bestD) <= 1e-9 && sz < bestZ)) {
                hit.index = static_cast<int>(i);
                bestD = dist;
                bestZ = sz;
                camera.PickPlanes(x, y, std::max(bestD, 0.01) + 1e-6, planes);
            }
        });
    if (hit.index >= 0) {
        hit.distance = bestD;
        hit.depth = bestZ;
        hit.point = MapPoint(hit.index);
    }
    return hit;
}

int VelkoraPickIndex::MapPointCount() const { return static_cast<int>(m->pointCount); }

GPoint3d VelkoraPickIndex::MapPoint(int i, int* id) const
{
    if (i < 0 || i >= MapPointCount())
        return GPoint3d();
    const auto at = static_cast<std::size_t>(i);
    if (id)
        *id = m->PointRecord(at)->ID();
    return m->PointAt(at);
}

int VelkoraPickIndex::FindMapPoint(int id) const
{
    // A repeated id names the first point.
    const Data& d = *m;
    auto idOf = [&d](std::size_t i) { return d.PointRecord(i)->ID(); };
    std::size_t found = d.pointCount;
    if (d.pointsById.empty()) {
        std::size_t lo = 0, hi = d.pointCount;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (idOf(mid) < id)
                lo = mid + 1;
            else
                hi = mid;
        }
        found = lo;
    } else {
        const auto f = std::lower_bound(d.pointsById.begin(), d.pointsById.end(), id,
                                        [&idOf](std::uint32_t i, int v) { return idOf(i) < v; });
        found = f != d.pointsById.end() ? *f : d.pointCount;
    }
    return found < d.pointCount && idOf(found) == id ? static_cast<int>(found) : -1;
}

std::size_t VelkoraPickIndex::PrimitiveCount() const
{
    std::size_t n = 0;
    for (const Data::Part& p : m->parts)
        n += p.drawn;
    return n;
}

bool VelkoraPickIndex::Append(ElementRDXDataBlock* block)
{
    Data& d = *m;
    const auto at = std::find(d.blocks.begin(), d.blocks.end(), block);
    if (at == d.blocks.end())
        return false;
    const std::size_t first = d.shapes.size();
    if (!d.AddRun(static_cast<std::uint32_t>(at - d.blocks.begin()),
                  [this](GLShape* e) { return FindShape(e) < 0; }))
        return false;
    return d.AddPart(first, 0, {});
}

std::size_t VelkoraPickIndex::MemoryBytes() const
{
    const Data& d = *m;
    std::size_t b = sizeof(Data);
    b += d.shapes.capacity() * sizeof(GLShape*) + d.runs.capacity() * sizeof(Data::Run) +
         d.blocks.capacity() * sizeof(void*);
    for (const Data::Part& p : d.parts)
        b += p.tags.capacity() * 4 + p.quant.capacity() * 2 + p.leafQuant.capacity() * 4 + p.prims.Bytes();
    b += d.pointTables.capacity() * sizeof(Data::PointTable) + d.pointQuant.capacity() * 2;
    for (const Data::Part& p : d.parts)
        b += p.elements.Bytes() + p.elementBoxes.capacity();
    b += (d.pointsById.capacity() + d.byShape.capacity() + d.byRecord.capacity() + d.fileOf.capacity()) * 4;
    for (const std::wstring& f : d.files)
        b += sizeof(f) + f.capacity() * sizeof(wchar_t);
    b += d.points.Bytes();
    return b;
}
