#pragma once
// What a drawing sends through the GL entry table, captured once into vertex arrays and drawn
// again from them.

#include "Brushwork.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The state of a context and of OpenGL's polygon mode around a captured drawing.
struct BrushworkBatchState
{
    BrushworkColorData color;
    float pointSize = 1.0f;
    float lineWidth = 1.0f;
    Brushwork::Mode front = Brushwork::ModeLine;
    Brushwork::Mode back = Brushwork::ModeLine;
    GLenum glFront = GL_FILL; // polygon mode last applied to OpenGL
    GLenum glBack = GL_FILL;

    static BrushworkBatchState Of(const Brushwork& draw, GLenum glFront, GLenum glBack);
    // Equal in the parts named by bits (Brushwork::StateBit).
    bool Matches(const BrushworkBatchState& other, unsigned bits) const;
    // Puts the parts named by bits into draw.
    void ApplyTo(Brushwork& draw, unsigned bits) const;
};

// Primitives drawn, by kind.
struct BrushworkBatchCounts
{
    long long triangles = 0;
    long long segments = 0;
    long long points = 0;
    long long calls = 0;

    BrushworkBatchCounts& operator+=(const BrushworkBatchCounts& o);
};

// One drawing captured into vertex arrays per primitive type and state (point size, line
// width, polygon modes), grouped by tile of an n x n grid over the drawing plane. Each
// primitive goes to the tile of its first vertex; within a tile the states keep the order in
// which the drawing first used them. Polygons drawn as outlines become their edges, filled
// ones triangles; colours go with every vertex.
class BrushworkBatch
{
public:
    struct Grid
    {
        double x0 = -0.5, y0 = -0.5, x1 = 0.5, y1 = 0.5;
        int n = 1;
        int TileOf(double x, double y) const;
        int Count() const { return n * n; }
        // Bounds of a tile: x0, y0, x1, y1.
        void TileRect(int tile, double out[4]) const;
    };

    BrushworkBatch();
    ~BrushworkBatch();
    BrushworkBatch(const BrushworkBatch&) = delete;
    BrushworkBatch& operator=(const BrushworkBatch&) = delete;

    // Runs paint with draw while the entry table records instead of drawing (nothing reaches
    // OpenGL); glFront/glBack are OpenGL's polygon modes before it, detail the level of detail
    // paint draws with. Puts the captured arrays into buffer objects when the current context
    // has them and UseBufferObjects allows. Drops what an earlier capture held.
    void Capture(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                 const BrushworkDetail* detail, const std::function<void(Brushwork&)>& paint);
    // As Capture, but keeps only the bounds of the tiles (TileBox): where the drawing lies.
    void Probe(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
               const BrushworkDetail* detail, const std::function<void(Brushwork&)>& paint);
    // As Capture, drawing items 0..count-1 one by one: all primitives of an item go to the
    // tile of its first vertex, written to itemTiles (-1 for an item that drew nothing).
    void CaptureItems(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                      const BrushworkDetail* detail, int count,
                      const std::function<void(Brushwork&, int)>& paintItem, std::vector<int>* itemTiles);
    // As CaptureItems, but keeps only the bounds of the tiles (as Probe).
    void ProbeItems(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid,
                    const BrushworkDetail* detail, int count,
                    const std::function<void(Brushwork&, int)>& paintItem, std::vector<int>* itemTiles);
    // Captures the tiles anew, the others kept: paintTile(draw, tile) draws what was sorted into
    // the tile, from the entry state, at detail(tile). Needs the context of the capture current.
    void RecaptureTiles(Brushwork& draw, const std::vector<int>& tiles,
                        const std::function<const BrushworkDetail*(int)>& detail,
                        const std::function<void(Brushwork&, int)>& paintTile);
    // Tiles captured anew since the batch was made (by Capture, CaptureItems or RecaptureTiles).
    long long TileCaptures() const;

    // A drawing captured in parts on several threads, each part a set of tiles (the grid the
    // same for all): while owned is set, CaptureItems keeps only the items whose first vertex
    // falls into a tile t with (*owned)[t] (the others are still drawn, and their tile still
    // written to itemTiles). The key tag is noted with every state the drawing uses for the
    // first time; Join orders the states of all parts by it.
    void SetOwnedTiles(const std::vector<char>* owned);
    void SetKeyTag(long long tag);
    // Inside a capture: the state of draw, with OpenGL's polygon mode as the drawing left it.
    BrushworkBatchState RecordingState(const Brushwork& draw) const;
    // Makes this batch of the parts: tile t from parts[owner[t]], the states by their tags, the
    // entry and exit state and the parts read and set as given. The parts are left empty.
    void Join(std::vector<std::unique_ptr<BrushworkBatch>>& parts, const std::vector<int>& owner,
              const BrushworkBatchState& entry, const BrushworkBatchState& exit, unsigned read, unsigned set);
    // False when the drawing used calls the arrays cannot replay (then draw it as it is).
    bool IsExact() const;
    const Grid& GetGrid() const;
    const BrushworkBatchState& EntryState() const;
    const BrushworkBatchState& ExitState() const;
    // Parts of the entry state the drawing read, and parts it set (Brushwork::StateBit).
    unsigned StateRead() const;
    unsigned StateSet() const;
    // Bounds of what a tile holds (x0, y0, z0, x1, y1, z1); false for an empty tile.
    bool TileBox(int tile, double out[6]) const;

    // Draws the tiles for which visible(tile) holds and adds what it drew to counts.
    // glFront/glBack: OpenGL's polygon modes before, and after as the drawing left them (also
    // put into OpenGL). Vertex and colour arrays are left off.
    void Draw(const std::function<bool(int)>& visible, BrushworkBatchCounts* counts, GLenum& glFront,
              GLenum& glBack) const;
    // What every tile holds.
    BrushworkBatchCounts Totals() const;
    std::size_t Bytes() const;
    // Frees the buffer objects; deleting them needs their context current.
    void Release(bool contextCurrent);

    // Buffer objects where the context has them (default) or client arrays always.
    static void UseBufferObjects(bool on);

    // Deferred: captures make no OpenGL call, so that they may run on a thread without the
    // context (calls the arrays cannot replay are dropped and make the capture inexact), and
    // the arrays stay in memory until Upload.
    void SetDeferred(bool on);
    // Puts the arrays into a buffer object where the context has them and UseBufferObjects
    // allows (else they stay client arrays); needs the context current.
    void Upload();
    // An upload in three steps, so that a thread without the context copies the arrays: maps a
    // new buffer object for them (null where Upload must do it all: no buffer objects, or a
    // recapture), FillUpload writes them there (any thread, while mapped), EndUpload unmaps it.
    // MapUpload and EndUpload need the context current; nothing else touches the batch between.
    void* MapUpload();
    void FillUpload(void* to) const;
    void EndUpload();
    // Readies the batch for a deferred RecaptureTiles: what stays is left in the buffer object
    // for Upload to copy into the new one where the context copies between buffer objects, else
    // it comes back into memory (Download). Needs the context current.
    void PrepareRecapture();
    // Takes the arrays back from the buffer object into memory and frees it; needs the context
    // current.
    void Download();

    struct Data;

private:
    // The arrays of a deferred capture into one array in memory.
    void Pack();
    void Begin(Brushwork& draw, GLenum glFront, GLenum glBack, const Grid& grid);
    void End(Brushwork& draw);
    void Layout();

    Data* m_data;
};
