// Records drawing made through a BrushworkGL entry table into vertex arrays, sorted by grid tile
// and by primitive kind and state, and replays them with few OpenGL calls. Begin empties the
// batch; a thread-local recorder turns the calls into points, segments and triangles held in
// pooled chunks per tile; Layout gives each run its place in one array; Upload hands that array to
// a buffer object or leaves it in memory. A deferred capture stops after Layout, and its upload
// follows later with the context current. Draw joins neighbouring visible runs into single calls.
#define GL_GLEXT_PROTOTYPES 1
#include "BrushworkBatch.h"

#include "Ortho.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <iterator>
#include <memory>
#include <new>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {

// Sixteen bytes, three floats and then four colour bytes, in the layout that Draw gives to OpenGL
// by offset and stride. The bytes are copied raw between chunks, packed memory and buffer objects,
// so the type must stay trivially copyable.
struct Vertex
{
    float x, y, z;
    unsigned char r, g, b, a;
};

// Strips, fans, loops and quads are broken down into these three, so that separate primitives of
// one kind can share a glDrawArrays call.
enum Kind : unsigned char
{
    KindPoints,
    KindLines,
    KindTriangles
};

// A primitive type and state.
struct Key
{
    Kind kind;
    float size; // point size or line width
    // Polygon modes of triangles; 0 for points and lines, which they do not affect.
    GLenum front, back;
};

// Vertices held in chunks that grow by half with their run, so that a run grows without
// copying what it holds and keeps less room unused than doubling would. Every size is a
// multiple of 6: no primitive (1, 2 or 3 vertices) spans two chunks.
constexpr int kChunkSizes[] = {12, 18, 30, 48, 72, 108, 162, 246, 366, 552, 828, 1242};
constexpr int kChunkClasses = static_cast<int>(sizeof(kChunkSizes) / sizeof(kChunkSizes[0]));

// A header with its vertices directly behind it in the same block. A chunk of class 0 takes the
// header plus 12 * 16 = 192 bytes.
struct Chunk
{
    Chunk* next;
    int n;   // vertices held
    int cls; // of kChunkSizes
    Vertex* Vertices() { return reinterpret_cast<Vertex*>(this + 1); }
    const Vertex* Vertices() const { return reinterpret_cast<const Vertex*>(this + 1); }
};

// The chunks of one batch, cut from blocks that grow with it; chunks of runs captured anew
// are taken again. The blocks are mapped pages of their own, so that freeing them gives the
// memory back at once (a capture's blocks are freed by its upload, often on another thread,
// whose allocator would keep them), and large, since a page takes memory only once written and
// every mapping holds up the threads that capture meanwhile.
class ChunkPool
{
public:
    ChunkPool() = default;
    ~ChunkPool() { Clear(); }
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // Hands out the chunk of this class that was returned last, or else cuts a new one from the
    // current block. The vertices are not initialised; n tells how many are valid.
    Chunk* Take(int cls)
    {
        Chunk* c = m_free[cls];
        if (c) {
            m_free[cls] = c->next;
        } else {
            const std::size_t bytes =
                sizeof(Chunk) + static_cast<std::size_t>(kChunkSizes[cls]) * sizeof(Vertex);
            // A remainder too small for this chunk stays unused until Clear. With 16-byte vertices
            // the largest chunk is just under 20 kB, little beside a block of 1 MiB or more.
            if (m_left < bytes)
                NewBlock(bytes);
            c = reinterpret_cast<Chunk*>(m_next);
            m_next += bytes;
            m_left -= bytes;
        }
        c->next = nullptr;
        c->n = 0;
        c->cls = cls;
        return c;
    }
    // A chain of chunks linked by next.
    void Give(Chunk* head)
    {
        while (head) {
            // Read first, because linking the chunk into the free list overwrites it.
            Chunk* next = head->next;
            head->next = m_free[head->cls];
            m_free[head->cls] = head;
            head = next;
        }
    }
    // Frees the memory under the chunks, including those still linked in runs, so callers drop the
    // runs' pointers first.
    void Clear()
    {
        for (const Block& b : m_blocks)
            FreeBlock(b);
        m_blocks.clear();
        std::fill(std::begin(m_free), std::end(m_free), nullptr);
        m_next = nullptr;
        m_left = 0;
        m_grow = kFirstBlock;
    }
    // Takes the blocks of other, whose chunks runs of this batch now hold.
    void Adopt(ChunkPool& other)
    {
        // Just the ownership of the blocks moves; this pool goes on cutting from its own current
        // block.
        m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
        other.m_blocks.clear();
        // No blocks are left to free here. The call resets the free lists and the cutting
        // position, so that the other pool cannot hand out chunks that now belong to this one.
        other.Clear();
    }

private:
    struct Block
    {
        void* at;
        // munmap needs the length of the mapping again.
        std::size_t bytes;
    };
    // Blocks grow by a factor of four up to the ceiling: 1 MiB, then 4 MiB for each one after it.
    static constexpr std::size_t kFirstBlock = 1 << 20, kMaxBlock = 4 << 20;

    void NewBlock(std::size_t atLeast)
    {
        // Room for the entry is made before the memory is obtained. Otherwise push_back could
        // throw afterwards and the new block would be lost.
        m_blocks.reserve(m_blocks.size() + 1);
        const std::size_t bytes = std::max(m_grow, atLeast);
#if defined(__unix__)
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, not with null. The exception matches what operator
        // new throws in the other branch.
        if (at == MAP_FAILED)
            throw std::bad_alloc();
#else
        void* at = ::operator new(bytes);
#endif
        m_blocks.push_back(Block{at, bytes});
        m_next = static_cast<unsigned char*>(at);
        m_left = bytes;
        m_grow = std::min(m_grow * 4, kMaxBlock);
    }
    static void FreeBlock(const Block& b)
    {
#if defined(__unix__)
        munmap(b.at, b.bytes);
#else
        ::operator delete(b.at);
#endif
    }

    std::vector<Block> m_blocks;
    // Returned chunks, one list for each size class, linked by next.
    Chunk* m_free[kChunkClasses] = {};
    // The part of the newest block not yet cut: m_left bytes from here on.
    unsigned char* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_grow = kFirstBlock;
};

// The vertices of one key in one tile; offset into the buffer object once laid out.
struct Run
{
    // Index into Data::keys; Join rewrites it when parts are merged.
    int key;
    // Captured vertices, in the chunks of the batch's pool.
    Chunk* head = nullptr;
    Chunk* tail = nullptr;
    // Vertices held in chunks. Once they are copied out this is 0 while count stays, and by that
    // pair Layout recognises a run kept from before.
    std::size_t size = 0;
    // Place in the laid-out array, counted in vertices. Layout sets it together with count, but
    // for a part it sets count alone.
    GLint first = 0;
    GLsizei count = 0;
    GLint from = -1; // where its count vertices lie in the storage of the last layout (-1: in chunks)

    // n of 1, 2 or 3 vertices, as many as each primitive of the run has.
    void Push(ChunkPool& pool, const Vertex* v, int n)
    {
        // A full tail gets a successor one class larger, up to the largest. A run of 42 line
        // vertices fills chunks of 12 and 18 and puts the last 12 into one of 30.
        if (!tail || tail->n == kChunkSizes[tail->cls]) {
            Chunk* c = pool.Take(tail ? std::min(tail->cls + 1, kChunkClasses - 1) : 0);
            (tail ? tail->next : head) = c;
            tail = c;
        }
        std::memcpy(tail->Vertices() + tail->n, v, static_cast<std::size_t>(n) * sizeof(Vertex));
        tail->n += n;
        size += static_cast<std::size_t>(n);
    }
    // The vertex i from the end (0: the last; i < 2 within a run of pairs).
    Vertex& Back(int i) { return tail->Vertices()[tail->n - 1 - i]; }
    // Writes size vertices in the order they were pushed; out must have room for them.
    void CopyTo(Vertex* out) const
    {
        for (const Chunk* c = head; c; c = c->next) {
            std::memcpy(out, c->Vertices(), static_cast<std::size_t>(c->n) * sizeof(Vertex));
            out += c->n;
        }
    }
    // Returns the chunks for reuse by other runs of the same pool. count and first are left as
    // they were, so the caller discards the run afterwards.
    void Free(ChunkPool& pool)
    {
        pool.Give(head);
        head = tail = nullptr;
        size = 0;
    }
};

// The runs of one grid cell and the bounds of what was drawn into them. A primitive belongs to one
// tile as a whole, so the box can reach beyond the cell.
struct Tile
{
    std::vector<Run> runs;
    // Least x, y, z, then greatest x, y, z; without meaning while empty is true.
    float box[6] = {0, 0, 0, 0, 0, 0};
    bool empty = true;

    void Grow(const Vertex& v)
    {
        // The first vertex sets both corners. Comparing with the initial zeros would stretch the
        // box to the origin.
        if (empty) {
            box[0] = box[3] = v.x;
            box[1] = box[4] = v.y;
            box[2] = box[5] = v.z;
            empty = false;
            return;
        }
        box[0] = std::min(box[0], v.x);
        box[1] = std::min(box[1], v.y);
        box[2] = std::min(box[2], v.z);
        box[3] = std::max(box[3], v.x);
        box[4] = std::max(box[4], v.y);
        box[5] = std::max(box[5], v.z);
    }
};

// floor without a call into the maths library (the same value, but for the sign of a zero).
inline double fastFloor(double v)
{
    // The test is negated so that not-a-number leaves here too; casting it to long long would be
    // undefined.
    if (!(std::fabs(v) < 4503599627370496.0)) // 2^52: already whole (or not a number)
        return v;
    const double t = static_cast<double>(static_cast<long long>(v));
    // The cast cuts towards zero, which puts negative fractions one too high: -2.5 gives -2, which
    // is above v, and so becomes -3.
    return t > v ? t - 1.0 : t;
}

unsigned char toByte(double v)
{
    return static_cast<unsigned char>(v <= 0.0 ? 0 : (v >= 1.0 ? 255 : std::lround(v * 255.0)));
}

// Shared by the batches of the program. When off, Upload leaves the vertices in memory and Draw
// uses client arrays; buffer objects already made are still drawn from.
bool g_useBuffers = true;

// Whether the current context's OpenGL version is at least want.wantMinor.
bool contextVersionAtLeast(int want, int wantMinor)
{
    // Needs a current context. No string, or one that does not begin with two numbers and a dot
    // (the "OpenGL ES" form for one), counts as too old.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    // With 3.1 wanted, 4.0 passes by its major number and 3.0 fails by its minor one.
    return major > want || (major == want && minor >= wantMinor);
}

bool contextHasBuffers() { return contextVersionAtLeast(1, 5); }

// Copies between buffer objects (OpenGL 3.1).
bool contextCopiesBuffers() { return contextVersionAtLeast(3, 1); }

} // namespace

// The content of a batch and the state of a capture in progress. Between calls the vertices live
// in the chunks (unpacked), in packed or in the buffer object; mapped and stays mark the times
// when two of these are in use together.
struct BrushworkBatch::Data
{
    Grid grid;
    std::vector<Tile> tiles;
    // Turns false once the drawing does something the arrays cannot reproduce, and stays so until
    // the next full capture or Join.
    bool exact = true;
    // State before and after the captured drawing. RecaptureTiles starts each tile from entry;
    // Draw leaves the polygon modes as in exit.
    BrushworkBatchState entry, exit;
    unsigned read = 0, set = 0;
    GLuint buffer = 0;
    std::size_t vertexCount = 0;
    // Begin and Layout then make no OpenGL calls, and the upload is left to the caller.
    bool deferred = false;
    bool stays = false; // runs with from >= 0 are copied from the buffer object at the next upload
    // The laid-out vertices in memory, until an upload puts them into a buffer object (client
    // arrays draw from here); runs with from >= 0 are holes filled from the buffer at upload.
    std::unique_ptr<Vertex[]> packed;
    bool unpacked = false; // laid out, but the vertices still in their runs (a deferred capture)
    bool mapped = false;   // the buffer object is mapped for FillUpload
    ChunkPool pool;        // of the runs' vertices

    // The runs' vertices are copied out: their chunks all go.
    void FreeRuns()
    {
        for (Tile& t : tiles)
            for (Run& r : t.runs) {
                // Only the way to the chunks is cut. count and first stay, as they describe the
                // laid-out copy.
                r.head = r.tail = nullptr;
                r.size = 0;
            }
        pool.Clear();
    }

    // recording
    GLenum mode = 0;
    // Vertices since the last glBegin, each with the colour in force when it came; End breaks them
    // into primitives.
    std::vector<Vertex> current;
    unsigned char color[4] = {0, 0, 0, 255};
    // The doubles color was made from (not a number: made otherwise).
    double colorFrom[4] = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 0.0};
    float pointSize = 1.0f, lineWidth = 1.0f;
    // The polygon modes as the drawing has set them so far, not as queried from OpenGL.
    GLenum glFront = GL_FILL, glBack = GL_FILL;

    std::vector<Key> keys;          // in the order the drawing first used them
    std::vector<long long> keyTags; // of each key, the tag current when it was first used
    long long keyTag = 0;
    int lastKey = -1;

    // Finds the key for a kind and size in the current polygon modes, or appends a new one. Keys
    // are not removed or reordered during a capture, so runs can store the index. The key used
    // last is tried first.
    int KeyOf(Kind kind, float size)
    {
        // Points and lines get 0, so that a change of polygon mode does not split them into runs
        // that could be drawn together.
        const GLenum f = kind == KindTriangles ? glFront : 0;
        const GLenum b = kind == KindTriangles ? glBack : 0;
        auto same = [&](const Key& k) {
            return k.kind == kind && k.size == size && k.front == f && k.back == b;
        };
        if (lastKey >= 0 && same(keys[static_cast<std::size_t>(lastKey)]))
            return lastKey;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (same(keys[i]))
                return lastKey = static_cast<int>(i);
        keys.push_back(Key{kind, size, f, b});
        keyTags.push_back(keyTag);
        return lastKey = static_cast<int>(keys.size() - 1);
    }
    // The run last written: most primitives go to the run of the one before.
    const Tile* lastRunTile = nullptr;
    int lastRunKey = -1;
    // An index and not a pointer, since adding a run may move the others in memory.
    std::size_t lastRun = 0;
    // The reference holds until another run is added to the tile. The shortcut goes by the tile's
    // address, so code that replaces a tile's content must clear lastRunTile.
    Run& RunFor(Tile& tile, Kind kind, float size)
    {
        const int key = KeyOf(kind, size);
        if (lastRunTile == &tile && lastRunKey == key)
            return tile.runs[lastRun];
        std::size_t i = 0;
        while (i < tile.runs.size() && tile.runs[i].key != key)
            ++i;
        if (i == tile.runs.size())
            tile.runs.push_back(Run{key, {}});
        lastRunTile = &tile;
        lastRunKey = key;
        lastRun = i;
        return tile.runs[i];
    }
    // Null when the tile has nothing for the key.
    const Run* Find(const Tile& tile, int key) const
    {
        for (const Run& r : tile.runs)
            if (r.key == key)
                return &r;
        return nullptr;
    }
    // Item by item every primitive of an item goes to the tile of its first vertex.
    bool perItem = false;
    // -1 until the item's first primitive arrives; RecaptureTiles presets it to force one tile.
    int itemTile = -1;
    int lastTile = 0;
    long long tileCaptures = 0;
    // Item by item, only the items that fall into owned tiles are kept (skip: not this one).
    const std::vector<char>* owned = nullptr;
    bool skip = false;
    bool part = false; // a part of a split capture: its runs keep their vertices until Join
    // Also sets lastTile, which Repeated puts into its hash. A tile is returned even when skip is
    // set, so callers must test skip before they change it.
    Tile& TileFor(const Vertex& v)
    {
        if (!perItem) {
            lastTile = grid.TileOf(v.x, v.y);
        } else if (itemTile < 0) {
            // The first vertex decides for the whole item, so an item that reaches over a border
            // is not divided between tiles.
            lastTile = itemTile = grid.TileOf(v.x, v.y);
            skip = owned && !(*owned)[static_cast<std::size_t>(itemTile)];
        } else {
            lastTile = itemTile;
        }
        return tiles[static_cast<std::size_t>(lastTile)];
    }

    // Level of detail: primitives within one cell of their tile (the tile's pixel, as small as
    // the finest pixel in the tile) are drawn once per cell, state, colour and direction.
    const BrushworkDetail* detail = nullptr;
    bool probe = false;              // only the bounds of the tiles are wanted
    std::vector<std::uint64_t> seen; // open addressing, 0 = free
    std::size_t seenCount = 0;

    // True when h was new. Linear probing over a table kept at most half full, so the search is
    // sure to meet a free slot. The first insertion makes 1024 slots, and the one after 512
    // entries makes 2048.
    bool Insert(std::uint64_t h)
    {
        h |= 1; // never 0
        if ((seenCount + 1) * 2 > seen.size()) {
            std::vector<std::uint64_t> old;
            old.swap(seen);
            // Doubling from 1024 keeps the size a power of two, which the mask below needs. The
            // recursive inserts cannot grow the table again, as the old entries fill no more than
            // a quarter of it.
            seen.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
            seenCount = 0;
            for (std::uint64_t v : old)
                if (v)
                    Insert(v);
        }
        const std::size_t mask = seen.size() - 1;
        // The mask keeps just the low bits, and the lowest is 1 in each h. Folding higher bits in
        // spreads the start over even and odd slots.
        for (std::size_t i = (h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
            if (seen[i] == h)
                return false;
            if (seen[i] == 0) {
                seen[i] = h;
                ++seenCount;
                return true;
            }
        }
    }

    // Cells of the capture: its detail is one level finer than a tile needs, a cell is two.
    double CellScale(const Vertex& v) const
    {
        // Cells per drawing unit, 0 without a level of detail. At 8 pixels per unit this gives 4,
        // a cell a quarter of a unit wide.
        return detail ? detail->PixelsPerUnit(GPoint3d(v.x, v.y, v.z)) / 2.0 : 0.0;
    }

    // Each value is mixed into the result so far, so that the order of the values matters too.
    static std::uint64_t Hash(std::initializer_list<std::uint64_t> values)
    {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint64_t x : values) {
            h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 1099511628211ull;
        }
        return h;
    }
    // By way of the signed type, because casting a negative double straight to an unsigned one is
    // undefined, and cells below zero are negative.
    static std::uint64_t Bits(double v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }
    static std::uint64_t Rgba(const Vertex& v)
    {
        return static_cast<std::uint64_t>(v.r) | static_cast<std::uint64_t>(v.g) << 8 |
               static_cast<std::uint64_t>(v.b) << 16 | static_cast<std::uint64_t>(v.a) << 24;
    }

    // s: CellScale(v[0]).
    bool Repeated(const Vertex* v, int n, int key, unsigned extra, double s)
    {
        // Without a scale nothing is dropped; the negated test covers not-a-number as well.
        if (!(s > 0.0))
            return false;
        // With s = 2 a cell is half a unit wide: points at x = 1.1 and x = 1.3 both fall into cell
        // 2 (2.2 and 2.6 rounded down), and the second is dropped if y and z cells, key, colour
        // and tile agree too.
        const double cx = fastFloor(v[0].x * s), cy = fastFloor(v[0].y * s), cz = fastFloor(v[0].z * s);
        // A primitive with a vertex in another cell is kept and not remembered; thinning concerns
        // just those that fit into one cell.
        for (int i = 1; i < n; ++i)
            if (fastFloor(v[i].x * s) != cx || fastFloor(v[i].y * s) != cy || fastFloor(v[i].z * s) != cz)
                return false;
        // Insert tells whether the entry is new, hence the negation: asking also remembers the
        // primitive. The key is shifted to leave room for extra, which is 0, 1 or 2. The first
        // vertex's colour stands for the whole primitive.
        return !Insert(Hash({Bits(cx), Bits(cy), Bits(cz), static_cast<std::uint64_t>(key) << 8 | extra,
                             Rgba(v[0]), static_cast<std::uint64_t>(lastTile)}));
    }

    // A segment that goes straight on from the last one of its run (same colour, bending by
    // less than a tenth of a cell, not
    // at all in height) lengthens it instead.
    // s: CellScale(a).
    bool Extends(Run& run, const Vertex& a, const Vertex& b, double s) const
    {
        // An empty run has no last segment, and Back would follow a null tail.
        if (run.size < 2)
            return false;
        Vertex& end = run.Back(0);
        // Both ends of the last segment lie in the tail chunk, since chunk sizes are even and
        // vertices of lines come in pairs.
        const Vertex& start = run.Back(1);
        if (end.x != a.x || end.y != a.y || end.z != a.z || end.r != b.r || end.g != b.g || end.b != b.b ||
            end.a != b.a || start.r != a.r || start.g != a.g || start.b != a.b || start.a != a.a)
            return false;
        if (!(s > 0.0))
            return false;
        // Distance of the joint from the line start-b, and b beyond the joint.
        const double dx = b.x - start.x, dy = b.y - start.y, dz = b.z - start.z;
        const double len2 = dx * dx + dy * dy + dz * dz;
        // When b falls back onto start there is no direction, and the division below needs a
        // length above 0.
        if (len2 <= 0.0)
            return false;
        const double ax = a.x - start.x, ay = a.y - start.y, az = a.z - start.z;
        const double t = (ax * dx + ay * dy + az * dz) / len2;
        // The joint must lie strictly between the ends. With start at 0, joint at 2 and b at 1 on
        // one axis t is 2: the line turns back, and moving its end to b would lose the stretch
        // from 1 to 2.
        if (t <= 0.0 || t >= 1.0)
            return false;
        // What remains of the joint after its projection onto the line. From 0 over 1 to 3 along
        // x, t is 1/3 and the remainder 0, so one segment from 0 to 3 takes the place of two.
        const double ex = ax - t * dx, ey = ay - t * dy, ez = az - t * dz;
        // Heights stay as they were: the depth test tells kinds at close heights apart.
        const double tol = 0.1 / s;
        // A cell is 1/s wide, so at s = 2 the joint may lie up to 0.05 units off the line in x and
        // y.
        if (ex * ex + ey * ey > tol * tol || std::fabs(ez) > 1e-7)
            return false;
        // The tile's box needs no change, because Segment has already grown it by b.
        end = b;
        return true;
    }

    // The box grows before the thinning, so a point dropped as repeated still counts in the
    // bounds. In a probe the box is all that is wanted, and neither key nor run is made.
    void Point(const Vertex& a)
    {
        Tile& t = TileFor(a);
        if (skip)
            return;
        t.Grow(a);
        if (probe)
            return;
        Run& r = RunFor(t, KindPoints, pointSize);
        if (!Repeated(&a, 1, r.key, 0, CellScale(a)))
            r.Push(pool, &a, 1);
    }
    void Segment(const Vertex& a, const Vertex& b)
    {
        Tile& t = TileFor(a);
        if (skip)
            return;
        t.Grow(a);
        t.Grow(b);
        if (probe)
            return;
        Run& r = RunFor(t, KindLines, lineWidth);
        const Vertex v[2] = {a, b};
        // Flat and steep segments within a cell are told apart, so a cell crossed both ways keeps
        // one of each: (0, 0) to (3, 1) gives 1, (0, 0) to (1, 3) gives 2.
        const unsigned major = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y) ? 1 : 2;
        const double s = CellScale(a);
        // Repeated goes first, so a segment that Extends then absorbs has been remembered for its
        // cell as well.
        if (Repeated(v, 2, r.key, major, s) || Extends(r, a, b, s))
            return;
        r.Push(pool, v, 2);
    }
    // A triangle as OpenGL would draw it in the current polygon modes.
    void Triangle(const Vertex& a, const Vertex& b, const Vertex& c)
    {
        // With both faces as outlines the edges become plain segments, which gain from the
        // lengthening of lines too. With other modes the facing decides at drawing time, so the
        // triangle stays whole and its key carries both modes.
        if (glFront == GL_LINE && glBack == GL_LINE) {
            Segment(a, b);
            Segment(b, c);
            Segment(c, a);
            return;
        }
        Tile& t = TileFor(a);
        if (skip)
            return;
        t.Grow(a);
        t.Grow(b);
        t.Grow(c);
        if (probe)
            return;
        // The line width is the size here because it shows wherever a face is drawn as an outline.
        Run& r = RunFor(t, KindTriangles, lineWidth);
        const Vertex v[3] = {a, b, c};
        if (Repeated(v, 3, r.key, 0, CellScale(a)))
            return;
        r.Push(pool, v, 3);
    }
    // A polygon of n > 2 vertices: as outline its edges, else a fan.
    void Polygon(const Vertex* p, std::size_t n)
    {
        // The outline follows the polygon's own edges; going through triangles would draw the
        // diagonals as well. The index wraps, so the last vertex joins the first.
        if (glFront == GL_LINE && glBack == GL_LINE) {
            for (std::size_t i = 0; i < n; ++i)
                Segment(p[i], p[(i + 1) % n]);
            return;
        }
        // Four vertices give (0, 1, 2) and (0, 2, 3).
        for (std::size_t i = 1; i + 1 < n; ++i)
            Triangle(p[0], p[i], p[i + 1]);
    }

    // Groups the collected vertices as OpenGL would for the mode. Bounds are written as i + 1 < n
    // because n - 1 would wrap at n = 0. Incomplete last primitives fall away: five vertices as
    // GL_LINES give two segments.
    void End()
    {
        const std::vector<Vertex>& v = current;
        const std::size_t n = v.size();
        switch (mode) {
        case GL_POINTS:
            for (const Vertex& p : v)
                Point(p);
            break;
        case GL_LINES:
            for (std::size_t i = 0; i + 1 < n; i += 2)
                Segment(v[i], v[i + 1]);
            break;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            for (std::size_t i = 0; i + 1 < n; ++i)
                Segment(v[i], v[i + 1]);
            // With two vertices the closing segment would just retrace the first one.
            if (mode == GL_LINE_LOOP && n > 2)
                Segment(v[n - 1], v[0]);
            break;
        case GL_TRIANGLES:
            for (std::size_t i = 0; i + 2 < n; i += 3)
                Triangle(v[i], v[i + 1], v[i + 2]);
            break;
        case GL_TRIANGLE_STRIP:
            // Every other triangle turned so that all keep the strip's facing.
            for (std::size_t i = 0; i + 2 < n; ++i) {
                // Vertices 0 to 3 give (0, 1, 2) and (2, 1, 3).
                if (i % 2 == 0)
                    Triangle(v[i], v[i + 1], v[i + 2]);
                else
                    Triangle(v[i + 1], v[i], v[i + 2]);
            }
            break;
        case GL_TRIANGLE_FAN:
            for (std::size_t i = 1; i + 1 < n; ++i)
                Triangle(v[0], v[i], v[i + 1]);
            break;
        case GL_POLYGON:
            if (n > 2)
                Polygon(v.data(), n);
            break;
        case GL_QUADS:
            for (std::size_t i = 0; i + 3 < n; i += 4)
                Polygon(&v[i], 4);
            break;
        case GL_QUAD_STRIP:
            for (std::size_t i = 0; i + 3 < n; i += 2) {
                // The strip's vertices come in pairs across it, so the last two are swapped to go
                // round the quad: six vertices give 0, 1, 3, 2 and 2, 3, 5, 4.
                const Vertex q[4] = {v[i], v[i + 1], v[i + 3], v[i + 2]};
                Polygon(q, 4);
            }
            break;
        default:
            // The vertices of a mode without a case above are left out, so the batch can no longer
            // stand for the drawing.
            exact = false;
            break;
        }
        current.clear();
    }
};

namespace {

// The capture in progress on this thread (initial-exec: read on every call without a lookup).
__attribute__((tls_model("initial-exec"))) thread_local BrushworkBatch::Data* g_rec = nullptr;
// The table in force before the capture, which receives the calls that the recorder passes on.
__attribute__((tls_model("initial-exec"))) thread_local const BrushworkGL* g_forward = nullptr;

void recBegin(GLenum mode)
{
    g_rec->mode = mode;
    g_rec->current.clear();
}
void recEnd() { g_rec->End(); }
void recVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    // The colour is copied into the vertex, so a change of colour between two vertices of a
    // primitive is kept. Coordinates are narrowed to float on the way.
    const unsigned char* c = g_rec->color;
    g_rec->current.push_back(
        {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), c[0], c[1], c[2], c[3]});
}
void recVertex2d(GLdouble x, GLdouble y) { recVertex3d(x, y, 0.0); }
// Lighting is off while elements draw: normals change nothing in the picture.
void recNormal3d(GLdouble, GLdouble, GLdouble) {}
void recColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a)
{
    BrushworkBatch::Data& d = *g_rec;
    // An unchanged colour saves the rounding of four channels. colorFrom starts out as not a
    // number, which equals nothing, so the first call always goes through.
    if (d.colorFrom[0] == r && d.colorFrom[1] == g && d.colorFrom[2] == b && d.colorFrom[3] == a)
        return;
    d.colorFrom[0] = r;
    d.colorFrom[1] = g;
    d.colorFrom[2] = b;
    d.colorFrom[3] = a;
    unsigned char* c = d.color;
    c[0] = toByte(r);
    c[1] = toByte(g);
    c[2] = toByte(b);
    c[3] = toByte(a);
}
void recColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { recColor4d(r, g, b, a); }
void recColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    // Otherwise Color4d red, Color4ub blue, Color4d red would find the doubles unchanged at the
    // third call and leave the colour blue.
    g_rec->colorFrom[0] = std::numeric_limits<double>::quiet_NaN(); // not from doubles
    unsigned char* c = g_rec->color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}
void recPointSize(GLfloat s) { g_rec->pointSize = s; }
void recLineWidth(GLfloat w) { g_rec->lineWidth = w; }
// Noted and not passed on to OpenGL; a triangle takes the modes into its key when it arrives.
void recPolygonMode(GLenum face, GLenum mode)
{
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        g_rec->glFront = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK)
        g_rec->glBack = mode;
}
// Calls that change more than the arrays can hold: still made, and the capture is not exact.
void recEnable(GLenum cap)
{
    // The capture is marked whether or not the call is made. Deferred, there may be no context on
    // this thread, so the call is dropped, as in the entries below.
    g_rec->exact = false;
    if (!g_rec->deferred)
        g_forward->Enable(cap);
}
void recDisable(GLenum cap)
{
    g_rec->exact = false;
    if (!g_rec->deferred)
        g_forward->Disable(cap);
}
void recMatrixMode(GLenum m)
{
    g_rec->exact = false;
    if (!g_rec->deferred)
        g_forward->MatrixMode(m);
}
void recCallList(GLuint list)
{
    g_rec->exact = false;
    if (!g_rec->deferred)
        g_forward->CallList(list);
}
void recRasterPos3d(GLdouble x, GLdouble y, GLdouble z)
{
    g_rec->exact = false;
    if (!g_rec->deferred)
        g_forward->RasterPos3d(x, y, z);
}
void recDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    g_rec->exact = false;
    if (!g_rec->deferred)
        g_forward->DrawArrays(mode, first, count);
}

// Without the context every other entry is dropped, and the capture is not exact.
void inexact() { g_rec->exact = false; }
void offTexCoord2d(GLdouble, GLdouble) { inexact(); }
void offVoid() { inexact(); }
void offGLenum(GLenum) { inexact(); }
GLuint offGenLists(GLsizei)
{
    inexact();
    // What glGenLists returns on failure; 0 is not a valid list name.
    return 0;
}
void offDeleteLists(GLuint, GLsizei) { inexact(); }
void offNewList(GLuint, GLenum) { inexact(); }
void offBitmap(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*) { inexact(); }
void offPixelStorei(GLenum, GLint) { inexact(); }
void offBitfield(GLbitfield) { inexact(); }
void offGenTextures(GLsizei n, GLuint* textures)
{
    inexact();
    // The caller's array is filled, so that it does not go on with uninitialised names.
    for (GLsizei i = 0; i < n; ++i)
        textures[i] = 0;
}
void offDeleteTextures(GLsizei, const GLuint*) { inexact(); }
void offBindTexture(GLenum, GLuint) { inexact(); }
void offTexParameteri(GLenum, GLenum, GLint) { inexact(); }
void offTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) { inexact(); }
void offPointer(GLint, GLenum, GLsizei, const void*) { inexact(); }
void offGetIntegerv(GLenum, GLint* data)
{
    inexact();
    if (data)
        data[0] = 0;
}

// Covers entries that the recorder does not take over. The recorder's own ones are not listed,
// since those that would forward a call check deferred themselves.
void dropOffThread(BrushworkGL& t)
{
    t.TexCoord2d = offTexCoord2d;
    t.PushMatrix = offVoid;
    t.PopMatrix = offVoid;
    t.LoadIdentity = offVoid;
    t.GenLists = offGenLists;
    t.DeleteLists = offDeleteLists;
    t.NewList = offNewList;
    t.EndList = offVoid;
    t.Bitmap = offBitmap;
    t.PixelStorei = offPixelStorei;
    t.PushClientAttrib = offBitfield;
    t.PopClientAttrib = offVoid;
    t.EnableClientState = offGLenum;
    t.DisableClientState = offGLenum;
    t.GenTextures = offGenTextures;
    t.DeleteTextures = offDeleteTextures;
    t.BindTexture = offBindTexture;
    t.TexParameteri = offTexParameteri;
    t.TexImage2D = offTexImage2D;
    t.VertexPointer = offPointer;
    t.TexCoordPointer = offPointer;
    t.GetIntegerv = offGetIntegerv;
}

} // namespace

// ---- state --------------------------------------------------------------------------------

BrushworkBatchState BrushworkBatchState::Of(const Brushwork& draw, GLenum glFront, GLenum glBack)
{
    // The getters count as reads of the context's state. For this reason Begin calls this before
    // the notes are reset, and End after it has taken them.
    BrushworkBatchState s;
    s.color = draw.GetColor();
    s.pointSize = draw.GetPointSize();
    s.lineWidth = draw.GetLineWidth();
    s.front = draw.GetFrontPolygonMode();
    s.back = draw.GetBackPolygonMode();
    s.glFront = glFront;
    s.glBack = glBack;
    return s;
}

// Compares just the parts named by bits; with the bits a capture has read, it tells whether that
// capture still holds for the other state.
bool BrushworkBatchState::Matches(const BrushworkBatchState& o, unsigned bits) const
{
    if ((bits & Brushwork::StateColor) && (color.alpha != o.color.alpha || color.red != o.color.red ||
                                           color.green != o.color.green || color.blue != o.color.blue))
        return false;
    if ((bits & Brushwork::StatePointSize) && pointSize != o.pointSize)
        return false;
    if ((bits & Brushwork::StateLineWidth) && lineWidth != o.lineWidth)
        return false;
    // Modes are compared as fill or not fill: 1 and 2 match, 0 and 1 do not.
    if ((bits & Brushwork::StateFaceModes) &&
        ((front != 0) != (o.front != 0) || (back != 0) != (o.back != 0)))
        return false;
    if ((bits & Brushwork::StateGLPolygon) && (glFront != o.glFront || glBack != o.glBack))
        return false;
    return true;
}

// StateGLPolygon is not handled here; glFront and glBack are left for the caller to apply.
void BrushworkBatchState::ApplyTo(Brushwork& draw, unsigned bits) const
{
    if (bits & Brushwork::StateColor)
        draw.SetColor(color);
    if (bits & Brushwork::StatePointSize)
        draw.SetPointSize(pointSize);
    if (bits & Brushwork::StateLineWidth)
        draw.SetLineWidth(lineWidth);
    if (bits & Brushwork::StateFaceModes) {
        draw.SetPolygonMode(Brushwork::FaceFront, front);
        draw.SetPolygonMode(Brushwork::FaceBack, back);
    }
}

BrushworkBatchCounts& BrushworkBatchCounts::operator+=(const BrushworkBatchCounts& o)
{
    triangles += o.triangles;
    segments += o.segments;
    points += o.points;
    calls += o.calls;
    return *this;
}

// ---- grid ---------------------------------------------------------------------------------

int BrushworkBatch::Grid::TileOf(double x, double y) const
{
    // Tiles are numbered row by row. On a 4 by 4 grid over 0..8 in x and y, the point (5, 7) has
    // column 2 (2.5 cut off) and row 3, so tile 3 * 4 + 2 = 14.
    auto cell = [this](double v, double lo, double hi) {
        // A span without extent has one cell, and the division below would be by zero.
        if (!(hi > lo))
            return 0;
        const double t = (v - lo) / (hi - lo) * n;
        if (!(t >= 1.0)) // below the second cell, or not a number
            return 0;
        // Positions beyond the grid go to its border cells. Comparing before the cast also keeps
        // values too large for an int out of the conversion.
        if (t >= n - 1)
            return n - 1;
        return static_cast<int>(t);
    };
    return cell(y, y0, y1) * n + cell(x, x0, x1);
}

// The inverse of TileOf, as least x, least y, greatest x, greatest y: tile 14 of a 4 by 4 grid
// over 0..8 is 4, 6, 6, 8. Content can lie outside this rectangle; TileBox has the real bounds.
void BrushworkBatch::Grid::TileRect(int tile, double out[4]) const
{
    const int ix = tile % n;
    const int iy = tile / n;
    const double w = (x1 - x0) / n;
    const double h = (y1 - y0) / n;
    out[0] = x0 + w * ix;
    out[1] = y0 + h * iy;
    out[2] = out[0] + w;
    out[3] = out[1] + h;
}

// ---- batch --------------------------------------------------------------------------------

BrushworkBatch::BrushworkBatch() : m_data(new Data) {}

BrushworkBatch::~BrushworkBatch()
{
    // Without knowing whether the context is current the names are left to it.
    delete m_data;
}

void BrushworkBatch::UseBufferObjects(bool on) { g_useBuffers = on; }

// To be set before a capture. With it on, the caller has to upload later with the context current,
// by Upload or by MapUpload, FillUpload and EndUpload.
void BrushworkBatch::SetDeferred(bool on) { m_data->deferred = on; }

// Paints just to learn the tiles' bounds and the use of state; what the batch held before is
// released. The flag lasts for one capture, as End clears it.
void BrushworkBatch::Probe(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                           const BrushworkDetail* detail, const std::function<void(Brushwork&)>& paint)
{
    m_data->probe = true;
    Capture(draw, glFront, glBack, grid, detail, paint);
}

void BrushworkBatch::ProbeItems(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                                const BrushworkDetail* detail, int count,
                                const std::function<void(Brushwork&, int)>& paintItem,
                                std::vector<int>* itemTiles)
{
    m_data->probe = true;
    CaptureItems(draw, glFront, glBack, grid, detail, count, paintItem, itemTiles);
}

namespace {

// Runs paint while the entry table records into d.
void record(BrushworkBatch::Data& d, Brushwork& draw, const BrushworkDetail* detail,
            const std::function<void()>& paint)
{
    // A copy, so that entries not replaced below still reach the table in force. It lives on this
    // stack frame, so it must be uninstalled before the function returns.
    BrushworkGL table = BrushworkGL::Current();
    const BrushworkGL* forward = g_forward;
    // Taken before Install. Afterwards Current() would be the recorder's table, and forwarded
    // calls would come back to the recorder.
    g_forward = &BrushworkGL::Current();
    table.Begin = recBegin;
    table.End = recEnd;
    table.Vertex3d = recVertex3d;
    table.Vertex2d = recVertex2d;
    table.Normal3d = recNormal3d;
    table.Color4d = recColor4d;
    table.Color4f = recColor4f;
    table.Color4ub = recColor4ub;
    table.PointSize = recPointSize;
    table.LineWidth = recLineWidth;
    table.PolygonMode = recPolygonMode;
    table.Enable = recEnable;
    table.Disable = recDisable;
    table.MatrixMode = recMatrixMode;
    table.CallList = recCallList;
    table.RasterPos3d = recRasterPos3d;
    table.DrawArrays = recDrawArrays;
    if (d.deferred)
        dropOffThread(table);

    // Kept so that a capture started from within another one on the same thread gives the
    // recording back to it.
    BrushworkBatch::Data* outer = g_rec;
    g_rec = &d;
    const BrushworkGL* previous = BrushworkGL::Install(&table);
    const BrushworkDetail* previousDetail = draw.GetDetail();
    draw.SetDetail(detail);
    d.detail = detail;
    paint();
    draw.SetDetail(previousDetail);
    BrushworkGL::Install(previous);
    g_rec = outer;
    g_forward = forward;
    d.detail = nullptr;
    // Swapping with an empty vector frees the memory, which clear would keep. The next recording
    // starts without remembered cells.
    std::vector<std::uint64_t>().swap(d.seen);
    d.seenCount = 0;
    d.current.clear();
    d.current.shrink_to_fit();
}

} // namespace

void BrushworkBatch::Capture(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                             const BrushworkDetail* detail, const std::function<void(Brushwork&)>& paint)
{
    Begin(draw, glFront, glBack, grid);
    // After Begin, whose own getter calls would otherwise count as reads made by the drawing.
    draw.ResetStateUse();
    record(*m_data, draw, detail, [&] { paint(draw); });
    End(draw);
}

void BrushworkBatch::CaptureItems(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                                  const BrushworkDetail* detail, int count,
                                  const std::function<void(Brushwork&, int)>& paintItem,
                                  std::vector<int>* itemTiles)
{
    Begin(draw, glFront, glBack, grid);
    Data& d = *m_data;
    if (itemTiles)
        itemTiles->assign(static_cast<std::size_t>(std::max(count, 0)), -1);
    d.perItem = true;
    draw.ResetStateUse();
    record(d, draw, detail, [&] {
        for (int i = 0; i < count; ++i) {
            // Each item starts without a tile; its first primitive picks one and settles whether
            // the item is skipped.
            d.itemTile = -1;
            d.skip = false;
            paintItem(draw, i);
            // Stays -1 for an item that drew nothing. Items skipped as not owned still report
            // their tile.
            if (itemTiles)
                (*itemTiles)[static_cast<std::size_t>(i)] = d.itemTile;
        }
    });
    d.perItem = false;
    d.skip = false;
    End(draw);
}

void BrushworkBatch::Begin(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid)
{
    const bool probe = m_data->probe;
    // Deferred, this may be a thread without a context, so nothing is deleted through OpenGL.
    Release(!m_data->deferred);
    Data& d = *m_data;
    d.probe = probe;
    d.grid = grid;
    // With 0 or less there would be no tile for TileOf to return.
    d.grid.n = std::max(1, grid.n);
    d.tiles.assign(static_cast<std::size_t>(d.grid.Count()), Tile());
    d.tileCaptures += d.grid.Count();
    d.keys.clear();
    d.keyTags.clear();
    d.lastKey = -1;
    // The new tiles may lie at the same address as the old ones, so a stale pointer could match by
    // chance.
    d.lastRunTile = nullptr;
    d.exact = true;
    d.glFront = glFront;
    d.glBack = glBack;
    d.pointSize = draw.GetPointSize();
    d.lineWidth = draw.GetLineWidth();
    d.entry = BrushworkBatchState::Of(draw, glFront, glBack);
}

void BrushworkBatch::End(Brushwork& draw)
{
    Data& d = *m_data;
    d.read = draw.StateRead();
    d.set = draw.StateSet();
    d.probe = false;
    d.exit = BrushworkBatchState::Of(draw, d.glFront, d.glBack);
    Layout();
    if (!d.deferred)
        Upload();
}

// Paints the given tiles anew and lays the whole batch out again, with the other tiles keeping
// their vertices. Entry, exit, read and set stay those of the full capture, and tile numbers
// outside the grid are passed over. Whatever paintTile draws goes to its tile wherever it lies, so
// it must draw just what belongs there.
void BrushworkBatch::RecaptureTiles(Brushwork& draw, const std::vector<int>& tiles,
                                    const std::function<const BrushworkDetail*(int)>& detail,
                                    const std::function<void(Brushwork&, int)>& paintTile)
{
    Data& d = *m_data;
    if (tiles.empty() || d.tiles.empty())
        return;
    // What stays is laid out again with the new tiles.
    if (!d.deferred)
        PrepareRecapture();
    d.perItem = true;
    for (int tile : tiles) {
        if (tile < 0 || static_cast<std::size_t>(tile) >= d.tiles.size())
            continue;
        for (Run& r : d.tiles[static_cast<std::size_t>(tile)].runs)
            r.Free(d.pool);
        d.tiles[static_cast<std::size_t>(tile)] = Tile();
        ++d.tileCaptures;
        // Each tile starts from the state at the start of the full capture, not from what the tile
        // before left behind.
        d.entry.ApplyTo(draw, Brushwork::StateColor | Brushwork::StatePointSize | Brushwork::StateLineWidth |
                                  Brushwork::StateFaceModes);
        d.glFront = d.entry.glFront;
        d.glBack = d.entry.glBack;
        d.pointSize = d.entry.pointSize;
        d.lineWidth = d.entry.lineWidth;
        // With the tile preset, TileFor neither picks one nor tests for ownership.
        d.itemTile = tile;
        d.skip = false;
        d.lastKey = -1;
        // The tile at this address has just been emptied, so the remembered run index would point
        // past its end.
        d.lastRunTile = nullptr;
        d.lastRunTile = nullptr;
        record(d, draw, detail(tile), [&] { paintTile(draw, tile); });
    }
    d.perItem = false;
    d.itemTile = -1;
    // Painting the tiles moved the recorder's modes; RecordingState is to report the end of the
    // full capture again.
    d.glFront = d.exit.glFront;
    d.glBack = d.exit.glBack;
    Layout();
    if (!d.deferred)
        Upload();
}

long long BrushworkBatch::TileCaptures() const { return m_data->tileCaptures; }

// The vector is not copied: it must outlive the captures and have an entry for each tile. Null
// ends the filtering, but a batch once made a part stays one.
void BrushworkBatch::SetOwnedTiles(const std::vector<char>* owned)
{
    m_data->owned = owned;
    if (owned)
        m_data->part = true;
}

// Tags should rise in the order of the undivided drawing across the parts, so that Join can
// restore the order in which keys were first used.
void BrushworkBatch::SetKeyTag(long long tag) { m_data->keyTag = tag; }

// For use while painting. The polygon modes come from the recorder, since changes to them do not
// reach OpenGL during a capture.
BrushworkBatchState BrushworkBatch::RecordingState(const Brushwork& draw) const
{
    return BrushworkBatchState::Of(draw, m_data->glFront, m_data->glBack);
}

// Merges parts captured over the same grid; owner[t] is the number of the part whose tile t is
// taken. The parts are empty afterwards, and the state before and after the whole drawing is the
// caller's to supply.
void BrushworkBatch::Join(std::vector<std::unique_ptr<BrushworkBatch>>& parts, const std::vector<int>& owner,
                          const BrushworkBatchState& entry, const BrushworkBatchState& exit, unsigned read,
                          unsigned set)
{
    Release(!m_data->deferred);
    Data& d = *m_data;
    if (parts.empty())
        return;
    d.grid = parts.front()->m_data->grid;
    d.keys.clear();
    d.keyTags.clear();
    // The keys of all parts in the order of their tags (first use), each once.
    struct Use
    {
        long long tag;
        std::size_t part, index;
    };
    std::vector<Use> uses;
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (std::size_t k = 0; k < parts[p]->m_data->keys.size(); ++k)
            uses.push_back(Use{parts[p]->m_data->keyTags[k], p, k});
    // Stable, so keys with equal tags stay in the order of their parts.
    std::stable_sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.tag < b.tag; });
    std::vector<std::vector<int>> remap(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p)
        remap[p].assign(parts[p]->m_data->keys.size(), -1);
    // Part 0 with keys A (tag 0) and C (tag 5) and part 1 with C (tag 2) and B (tag 3) give the
    // order A, C, B; remap is then 0, 1 for part 0 and 1, 2 for part 1.
    for (const Use& u : uses) {
        const Key& key = parts[u.part]->m_data->keys[u.index];
        int global = -1;
        for (std::size_t i = 0; i < d.keys.size() && global < 0; ++i)
            if (d.keys[i].kind == key.kind && d.keys[i].size == key.size && d.keys[i].front == key.front &&
                d.keys[i].back == key.back)
                global = static_cast<int>(i);
        if (global < 0) {
            d.keys.push_back(key);
            d.keyTags.push_back(u.tag);
            global = static_cast<int>(d.keys.size() - 1);
        }
        remap[u.part][u.index] = global;
    }
    d.tiles.assign(static_cast<std::size_t>(d.grid.Count()), Tile());
    d.exact = true;
    d.tileCaptures = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        d.exact = d.exact && parts[p]->m_data->exact;
        d.tileCaptures += parts[p]->m_data->tileCaptures;
    }
    for (std::size_t t = 0; t < d.tiles.size() && t < owner.size(); ++t) {
        // A negative owner becomes a huge index and is passed over like others out of range, which
        // leaves the tile empty.
        const std::size_t p = static_cast<std::size_t>(owner[t]);
        if (p >= parts.size() || t >= parts[p]->m_data->tiles.size())
            continue;
        d.tiles[t] = std::move(parts[p]->m_data->tiles[t]);
        // The runs have moved with their chunk pointers but still carry the part's own key
        // numbers.
        for (Run& r : d.tiles[t].runs)
            r.key = remap[p][static_cast<std::size_t>(r.key)];
    }
    for (std::unique_ptr<BrushworkBatch>& part : parts) {
        // The moved runs point into the part's blocks, so these must change hands before Release
        // clears the part's pool.
        d.pool.Adopt(part->m_data->pool);
        part->Release(false);
    }
    d.entry = entry;
    d.exit = exit;
    d.read = read;
    d.set = set;
    d.glFront = exit.glFront;
    d.glBack = exit.glBack;
    d.lastKey = -1;
    d.lastRunTile = nullptr;
    Layout();
    if (!d.deferred)
        Upload();
}

void BrushworkBatch::Layout()
{
    Data& d = *m_data;
    // One array for all: key by key, and within a key tile by tile, so that the tiles in view
    // next to each other draw in one call. A run captured anew comes from its vertices; one
    // kept from before from the old array, or from the buffer object at upload (from >= 0
    // while it stays there).
    if (d.part) {
        // A part gets counts alone; its vertices wait in the chunks for Join.
        for (Tile& t : d.tiles)
            for (Run& r : t.runs)
                r.count = static_cast<GLsizei>(r.size);
        return;
    }
    // Kept means that a run's vertices are no longer in chunks. One such run rules out the
    // shortcut below, because an unpacked layout is later copied from chunks alone.
    bool kept = false;
    for (const Tile& t : d.tiles)
        for (const Run& r : t.runs)
            kept = kept || r.from >= 0 || (r.size == 0 && r.count > 0);
    if (d.deferred && !kept) {
        // Left in the runs: the upload copies them once, into memory or the buffer object.
        d.packed.reset();
        d.vertexCount = 0;
        for (std::size_t k = 0; k < d.keys.size(); ++k)
            for (Tile& t : d.tiles)
                for (Run& r : t.runs)
                    if (r.key == static_cast<int>(k)) {
                        r.count = static_cast<GLsizei>(r.size);
                        r.first = static_cast<GLint>(d.vertexCount);
                        d.vertexCount += r.size;
                    }
        d.unpacked = true;
        return;
    }
    d.unpacked = false;
    // Held until the new array is filled, since runs kept in memory are copied out of it.
    std::unique_ptr<Vertex[]> old = std::move(d.packed);
    d.vertexCount = 0;
    // New runs take their count from the chunks. Kept ones have size 0 there and must not lose the
    // count they have.
    for (Tile& t : d.tiles)
        for (Run& r : t.runs)
            if (r.from < 0 && !(r.size == 0 && r.count > 0))
                r.count = static_cast<GLsizei>(r.size);
    for (std::size_t k = 0; k < d.keys.size(); ++k)
        for (Tile& t : d.tiles)
            for (Run& r : t.runs)
                if (r.key == static_cast<int>(k))
                    d.vertexCount += static_cast<std::size_t>(r.count);
    // Not initialised, as each run's range is written below or, for runs that stay in the buffer
    // object, at upload.
    if (d.vertexCount > 0)
        d.packed = std::make_unique_for_overwrite<Vertex[]>(d.vertexCount);
    std::size_t at = 0;
    // Key 0 with 6 vertices in tile 0 and 3 in tile 1, then key 1 with 4 in tile 0, gives runs at
    // 0, 6 and 9. With both tiles in view, Draw needs one call for key 0.
    for (std::size_t k = 0; k < d.keys.size(); ++k)
        for (Tile& t : d.tiles)
            for (Run& r : t.runs) {
                if (r.key != static_cast<int>(k))
                    continue;
                const std::size_t n = static_cast<std::size_t>(r.count);
                if (r.from >= 0 && d.stays) {
                    // copied from the buffer object at upload
                } else if (r.size > 0) {
                    r.CopyTo(&d.packed[at]);
                } else if (n > 0 && old) {
                    // For a run kept in memory, first is still its place in the old array; it is
                    // overwritten only after this copy.
                    const std::size_t from = static_cast<std::size_t>(r.from >= 0 ? r.from : r.first);
                    std::memcpy(&d.packed[at], &old[from], n * sizeof(Vertex));
                    r.from = -1;
                }
                r.first = static_cast<GLint>(at);
                at += n;
            }
    d.FreeRuns();
}

// Moves a deferred layout from the chunks into memory. unpacked must stay true until FillUpload is
// done, or that would copy packed onto itself.
void BrushworkBatch::Pack()
{
    Data& d = *m_data;
    if (!d.unpacked)
        return;
    if (d.vertexCount > 0)
        d.packed = std::make_unique_for_overwrite<Vertex[]>(d.vertexCount);
    FillUpload(d.packed.get());
    d.FreeRuns();
    d.unpacked = false;
}

// First of three steps: this makes and maps a buffer object of full size, FillUpload copies into
// it without OpenGL calls, and EndUpload unmaps it. This and EndUpload need the context. Null
// means that Upload has to be used instead. OpenGL does not allow drawing from the buffer object
// while it is mapped.
void* BrushworkBatch::MapUpload()
{
    Data& d = *m_data;
    if (!d.unpacked || d.buffer || d.stays || !g_useBuffers || d.vertexCount == 0 || !contextHasBuffers())
        return nullptr;
    glGenBuffers(1, &d.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertexCount * sizeof(Vertex)), nullptr,
                 GL_STATIC_DRAW);
    void* at = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    // Unbinding does not end the mapping, which belongs to the buffer object and not to the
    // binding.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The name is given up again, so that Upload finds no buffer object and makes its own.
    if (!at) {
        glDeleteBuffers(1, &d.buffer);
        d.buffer = 0;
        return nullptr;
    }
    d.mapped = true;
    return at;
}

// Writes vertexCount vertices to the memory at to and changes nothing in the batch. From chunks,
// each run goes to the place that Layout gave it, so the order of the tiles does not matter.
void BrushworkBatch::FillUpload(void* to) const
{
    const Data& d = *m_data;
    if (!to)
        return;
    Vertex* out = static_cast<Vertex*>(to);
    if (!d.unpacked) {
        if (d.packed)
            std::memcpy(out, d.packed.get(), d.vertexCount * sizeof(Vertex));
        return;
    }
    for (const Tile& t : d.tiles)
        for (const Run& r : t.runs)
            r.CopyTo(out + r.first);
}

void BrushworkBatch::EndUpload()
{
    Data& d = *m_data;
    if (!d.mapped)
        return;
    // Cleared first, as Upload would otherwise call EndUpload again.
    d.mapped = false;
    glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
    const GLboolean ok = glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!ok) {
        // The store was lost while mapped: uploaded again from the runs.
        glDeleteBuffers(1, &d.buffer);
        d.buffer = 0;
        Upload();
        return;
    }
    // The chunks are kept up to here because a failed unmapping needs them for the second upload.
    d.FreeRuns();
    d.packed.reset();
    d.unpacked = false;
}

// Readies an uploaded batch for new tiles and needs the context current. Nothing is to be done
// when the vertices are in memory or were marked by an earlier call.
void BrushworkBatch::PrepareRecapture()
{
    Data& d = *m_data;
    if (!d.buffer || d.stays)
        return;
    // Without copies between buffer objects, the vertices are read back and laid out again in
    // memory.
    if (!contextCopiesBuffers()) {
        Download();
        return;
    }
    // The runs stay in the buffer object; the next upload copies them into the new one.
    for (Tile& t : d.tiles)
        for (Run& r : t.runs)
            r.from = r.count > 0 ? r.first : -1;
    // From now on Layout leaves gaps for these runs, and the old buffer object has to live until
    // Upload has filled them.
    d.stays = true;
}

// Brings the vertices back into memory in the same order, so each run's first is valid there as
// well.
void BrushworkBatch::Download()
{
    Data& d = *m_data;
    if (!d.buffer || d.stays)
        return;
    if (d.vertexCount > 0) {
        d.packed = std::make_unique_for_overwrite<Vertex[]>(d.vertexCount);
        glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(d.vertexCount * sizeof(Vertex)),
                           d.packed.get());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glDeleteBuffers(1, &d.buffer);
    d.buffer = 0;
}

void BrushworkBatch::Upload()
{
    Data& d = *m_data;
    // Finishes a mapped upload, after which the steps below find nothing more to do.
    if (d.mapped)
        EndUpload();
    // A deferred capture may still have its vertices in chunks; from here on they are in packed.
    Pack();
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(d.vertexCount * sizeof(Vertex));
    if (d.stays) {
        // The new buffer object: the new tiles from memory, what stays copied from the old one.
        const GLuint old = d.buffer;
        GLuint buffer = 0;
        if (d.vertexCount > 0) {
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            // The gaps left for staying runs go in with undefined content and are overwritten by
            // the copies below.
            glBufferData(GL_ARRAY_BUFFER, bytes, d.packed.get(), GL_STATIC_DRAW);
            glBindBuffer(GL_COPY_READ_BUFFER, old);
            for (Tile& t : d.tiles)
                for (Run& r : t.runs) {
                    if (r.from >= 0 && r.count > 0)
                        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_ARRAY_BUFFER,
                                            static_cast<GLintptr>(r.from * sizeof(Vertex)),
                                            static_cast<GLintptr>(r.first * sizeof(Vertex)),
                                            static_cast<GLsizeiptr>(r.count * sizeof(Vertex)));
                    // The run now lies at first in the new buffer object; from refers to the old
                    // one, which is deleted below.
                    r.from = -1;
                }
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        glDeleteBuffers(1, &old);
        d.buffer = buffer;
        d.stays = false;
        d.packed.reset();
        return;
    }
    // The layout is already in a buffer object, so a repeated call does nothing.
    if (d.buffer)
        return;
    // If this does not hold, packed stays and Draw uses it as client arrays.
    if (g_useBuffers && d.vertexCount > 0 && contextHasBuffers()) {
        glGenBuffers(1, &d.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, d.packed.get(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        d.packed.reset();
    }
}

bool BrushworkBatch::IsExact() const { return m_data->exact; }
const BrushworkBatch::Grid& BrushworkBatch::GetGrid() const { return m_data->grid; }
const BrushworkBatchState& BrushworkBatch::EntryState() const { return m_data->entry; }
const BrushworkBatchState& BrushworkBatch::ExitState() const { return m_data->exit; }
unsigned BrushworkBatch::StateRead() const { return m_data->read; }
unsigned BrushworkBatch::StateSet() const { return m_data->set; }

// Bounds in the order of Tile::box, counting primitives that the level of detail left out. When
// the result is false, out is not touched.
bool BrushworkBatch::TileBox(int tile, double out[6]) const
{
    if (tile < 0 || static_cast<std::size_t>(tile) >= m_data->tiles.size())
        return false;
    const Tile& t = m_data->tiles[static_cast<std::size_t>(tile)];
    if (t.empty)
        return false;
    for (int i = 0; i < 6; ++i)
        out[i] = t.box[i];
    return true;
}

namespace {

// Turns vertices into primitives: 12 of them are 12 points, 6 segments or 4 triangles.
void countRun(const Key& key, GLsizei count, BrushworkBatchCounts& c)
{
    switch (key.kind) {
    case KindPoints:
        c.points += count;
        break;
    case KindLines:
        c.segments += count / 2;
        break;
    case KindTriangles:
        c.triangles += count / 3;
        break;
    }
}

} // namespace

// Replays the visible tiles key by key, in the order in which the drawing first used the keys.
// glFront and glBack hold the caller's polygon modes on entry and the modes left in OpenGL on
// return.
void BrushworkBatch::Draw(const std::function<bool(int)>& visible, BrushworkBatchCounts* counts,
                          GLenum& glFront, GLenum& glBack) const
{
    const Data& d = *m_data;
    if (d.vertexCount > 0 && (d.buffer || d.packed)) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // From the buffer object, or as client arrays from memory.
        const std::uintptr_t base = d.buffer ? 0 : reinterpret_cast<std::uintptr_t>(d.packed.get());
        if (d.buffer)
            glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
        // The pointer calls take note of the buffer bound at this moment. With one bound, the
        // pointers are offsets into it, hence base 0.
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, x)));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex),
                       reinterpret_cast<const void*>(base + offsetof(Vertex, r)));
        // visible is asked once for each tile with content, not once for each key; without a
        // function they are all shown.
        std::vector<char> shown(d.tiles.size(), 0);
        for (std::size_t i = 0; i < d.tiles.size(); ++i)
            shown[i] = !d.tiles[i].empty && (!visible || visible(static_cast<int>(i)));
        // 0 is not a polygon mode, so the first triangle key drawn sets both faces, whatever
        // OpenGL had before.
        GLenum front = 0, back = 0;
        for (std::size_t k = 0; k < d.keys.size(); ++k) {
            const Key& key = d.keys[k];
            GLenum mode = GL_POINTS;
            bool stateSet = false;
            // Called at a key's first visible run, so a key with nothing in view changes no state.
            // mode is chosen here too, before the first flush that draws.
            auto setState = [&] {
                if (stateSet)
                    return;
                stateSet = true;
                switch (key.kind) {
                case KindPoints:
                    glPointSize(key.size);
                    break;
                case KindLines:
                    glLineWidth(key.size);
                    mode = GL_LINES;
                    break;
                case KindTriangles:
                    glLineWidth(key.size);
                    if (key.front != front || key.back != back) {
                        glPolygonMode(GL_FRONT, key.front);
                        glPolygonMode(GL_BACK, key.back);
                        front = key.front;
                        back = key.back;
                    }
                    mode = GL_TRIANGLES;
                    break;
                }
            };
            GLint first = 0;
            GLsizei count = 0;
            auto flush = [&] {
                if (count == 0)
                    return;
                glDrawArrays(mode, first, count);
                if (counts)
                    ++counts->calls;
                count = 0;
            };
            for (std::size_t i = 0; i < d.tiles.size(); ++i) {
                if (!shown[i])
                    continue;
                const Run* r = d.Find(d.tiles[i], static_cast<int>(k));
                if (!r || r->count == 0)
                    continue;
                setState();
                if (counts)
                    countRun(key, r->count, *counts);
                // Runs that touch in the array are drawn together: 6 vertices from 0 and then a
                // run at 6 make one call. A hidden tile's run in between leaves a gap and starts a
                // new call.
                if (count > 0 && first + count == r->first) {
                    count += r->count;
                } else {
                    flush();
                    first = r->first;
                    count = r->count;
                }
            }
            // The last range is still waiting when the tiles run out.
            flush();
        }
        if (d.buffer)
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    // If the captured drawing set the polygon mode, its final modes count from now on, else the
    // caller's do. They are applied in either case, since triangle keys may have changed them, and
    // even when nothing was drawn.
    if (d.set & Brushwork::StateGLPolygon) {
        glFront = d.exit.glFront;
        glBack = d.exit.glBack;
    }
    glPolygonMode(GL_FRONT, glFront);
    glPolygonMode(GL_BACK, glBack);
}

// For the batch as a whole, each run counted as one call; Draw can need fewer, as it joins runs.
BrushworkBatchCounts BrushworkBatch::Totals() const
{
    BrushworkBatchCounts c;
    for (const Tile& t : m_data->tiles)
        for (const Run& r : t.runs) {
            countRun(m_data->keys[static_cast<std::size_t>(r.key)], r.count, c);
            ++c.calls;
        }
    return c;
}

// Sixteen bytes for each vertex laid out; 0 after a probe and for a part, which are not given an
// array.
std::size_t BrushworkBatch::Bytes() const { return m_data->vertexCount * sizeof(Vertex); }

// Empties the batch, while keys, entry, exit, read, set and exact stay until a new capture or Join
// replaces them. With contextCurrent false no OpenGL call is made, and the name of a buffer object
// is just dropped.
void BrushworkBatch::Release(bool contextCurrent)
{
    Data& d = *m_data;
    if (d.buffer && contextCurrent)
        glDeleteBuffers(1, &d.buffer);
    d.buffer = 0;
    if (d.mapped && contextCurrent && d.buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, d.buffer);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    d.mapped = false;
    d.unpacked = false;
    d.stays = false;
    d.packed.reset();
    d.tiles.clear();
    d.pool.Clear();
    d.vertexCount = 0;
}
