#pragma once
// The batches a view keeps of what its kinds draw: captured once, drawn again every frame, built
// anew when a kind changes or the level of detail its tiles need moves on.

#include <BrushworkBatch.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Lumen;

class LumenBatchCache
{
public:
    // What one frame did.
    struct FrameStats
    {
        int kinds = 0;        // kinds drawn
        int builds = 0;       // kinds captured anew because they were new or changed
        int detailBuilds = 0; // kinds some tiles of which were captured anew for the level of detail
        int tileBuilds = 0;   // tiles captured anew for the level of detail
        int immediate = 0;    // kinds drawn call by call (not capturable)
        int ahead = 0;        // kinds captured (whole or some tiles) ahead on worker threads (Prepare)
        int tilesDrawn = 0;
        int tilesCulled = 0;
        BrushworkBatchCounts drawn; // primitives sent from the batches
    };

    // The cache of a view (made on first use).
    static LumenBatchCache& Of(Lumen* view);
    // Frees the view's cache; buffer objects are deleted only when its context is current.
    static void Release(Lumen* view, bool contextCurrent);

    // Batches are off (every kind drawn call by call) when VELKORA_IMMEDIATE=1 is set or
    // SetImmediate(true) was called.
    static bool Immediate();
    static void SetImmediate(bool on);
    // The level of detail (on by default): off captures everything in full.
    static void SetDetail(bool on);
    // Kinds of at least this many elements are captured in parts on several threads, when
    // Prepare captures them on the first frame (0: the default, 16384).
    static void SetSplitSize(int items);

    LumenBatchCache();
    ~LumenBatchCache();
    LumenBatchCache(const LumenBatchCache&) = delete;
    LumenBatchCache& operator=(const LumenBatchCache&) = delete;

    // Begins a frame: reads the matrices and OpenGL's polygon mode; needs the view's context
    // current, inside the repaint.
    void BeginFrame();
    // A kind as Draw gets it.
    struct Kind
    {
        const void* key = nullptr;
        std::uint64_t signature = 0;
        std::function<void(std::vector<void*>&)> list;
        std::function<void(Brushwork&, void*)> paintItem;
    };
    // Optional, after BeginFrame and before the frame's Draws, with the kinds they will draw:
    // captures on worker threads what those Draws would capture on the view's thread (kinds new
    // or changed, and tiles whose level of detail moved), each kind from the state of draw
    // now. A Draw that meets another state captures as it would without. paintItem must draw
    // through the entry table and draw only (no other thread changes the elements meanwhile).
    void Prepare(const Brushwork& draw, const std::vector<Kind>& kinds);
    // Draws one kind: from its batches when key and signature are those of the last capture
    // and the state it reads is the same, else it is captured anew first: list gives its
    // elements, which are sorted into tiles by where they draw, and paintItem draws one. Later
    // a change of the level of detail captures only the tiles whose level moved.
    void Draw(const void* key, std::uint64_t signature, Brushwork& draw,
              const std::function<void(std::vector<void*>&)>& list,
              const std::function<void(Brushwork&, void*)>& paintItem);
    // Ends a frame: the batches of kinds not drawn in it are freed.
    void EndFrame();

    const FrameStats& LastFrame() const;
    // Captures of key because it was new or changed, since the cache was made.
    long long Builds(const void* key) const;
    long long TotalBuilds() const;
    // The level of detail of each tile of key as last captured (empty when not batched).
    std::vector<int> TileLevels(const void* key) const;
    std::size_t Bytes() const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
