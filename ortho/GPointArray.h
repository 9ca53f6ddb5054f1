/*
 * Points live in one owned heap block per array, and the polylines wrap such an array, the planar
 * one adding a parallel block of vertex types. A block holds capacity points, of which the first
 * count are in use; lowering the count leaves the block and its values in place. Growth goes
 * through replace, which allocates zeroed storage, carries over the wanted points and frees the
 * old block, so pointers from Points or Get go stale after a call that replaces or clears storage.
 * In the planar polyline a change of point capacity must be followed by a matching change of the
 * type block.
 */
#pragma once
// Owning point containers: planar and spatial point arrays, and polylines.

#include "GArea3d.h"
#include "GMatrix2d.h"
#include "GMatrix3d.h"
#include "GRect.h"

#include <algorithm>

// Storage shared by the point arrays: count points in use out of capacity,
// growing by the grow step in SetAtGrow.
template <class P>
class GPointStore
{
public:
    GPointStore() = default;
    GPointStore(const P* points, int n) { SetPoints(points, n); }
    // The copy gets a block of exactly o.count_ points, so spare capacity is not carried over,
    // while the grow step is.
    GPointStore(const GPointStore& o) : grow_(o.grow_) { SetPoints(o.data_, o.count_); }
    GPointStore& operator=(const GPointStore& o)
    {
        if (this != &o) {
            SetPoints(o.data_, o.count_);
            grow_ = o.grow_;
        }
        return *this;
    }
    virtual ~GPointStore() { delete[] data_; }

    int Count() const { return count_; }
    int GetSize() const { return capacity_; }
    P* Points() { return data_; }
    const P* Points() const { return data_; }
    void SetGrow(short g) { grow_ = g; }
    short GetGrow() const { return grow_; }

    // The limit is the count, not the capacity: a slot that is allocated but not in use gives
    // null.
    P* Get(int i) { return (i < 0 || i >= count_) ? nullptr : data_ + i; }
    const P* Get(int i) const { return (i < 0 || i >= count_) ? nullptr : data_ + i; }
    bool Get(int i, P* out) const
    {
        const P* p = Get(i);
        if (!p || !out)
            return false;
        *out = *p;
        return true;
    }
    bool SetAt(int i, const P& p)
    {
        P* q = Get(i);
        if (!q)
            return false;
        *q = p;
        return true;
    }
    bool SetAtGrow(int i, const P& p)
    {
        if (i < 0)
            return false;
        if (i >= capacity_) {
            // Without a positive grow step the array never grows here, and a write beyond the
            // capacity fails without changing anything.
            if (grow_ <= 0)
                return false;
            // The new capacity is the first multiple of the grow step above i + 1, so there is
            // spare room. With a step of 8 and i = 8 it is 8 * (9 / 8 + 1) = 16; i = 7 on an empty
            // array gives 16 as well.
            replace(grow_ * ((i + 1) / grow_ + 1), count_);
        }
        data_[i] = p;
        // Writing past the count takes the slots in between into use as they are: zero in new
        // storage, old points if the count was lowered before.
        if (i >= count_)
            count_ = i + 1;
        return true;
    }
    // Count n; the storage is replaced by n zero points only when it is too small.
    P* Reset(int n)
    {
        n = n < 0 ? 0 : n;
        // A block that is large enough keeps its old values, so callers that need zeros must call
        // Clear first. With n = 0 and no block, the storage stays null and null is returned.
        if (!data_ || capacity_ < n)
            replace(n, 0);
        count_ = n;
        return data_;
    }
    // As Reset, but a replaced storage keeps the old points.
    P* Resize(int n)
    {
        n = n < 0 ? 0 : n;
        // The whole old capacity is kept, not just the count, so points hidden by an earlier
        // smaller Resize come back when the count rises again.
        if (!data_ || capacity_ < n)
            replace(n, capacity_);
        count_ = n;
        return data_;
    }
    void SetPoints(const P* points, int n)
    {
        n = (points && n > 0) ? n : 0;
        // The source may be this storage itself.
        P* own = nullptr;
        // Reset may free the block the source points into, and a source overlapping the target
        // would be overwritten while it is read, so such a source is copied out first.
        if (n > 0 && data_ && points >= data_ && points < data_ + capacity_) {
            own = new P[n];
            std::copy(points, points + n, own);
            points = own;
        }
        Reset(n);
        std::copy(points, points + n, data_);
        delete[] own;
    }
    // Frees the block but leaves the grow step, so SetAtGrow can start again from nothing.
    void Clear()
    {
        delete[] data_;
        data_ = nullptr;
        count_ = capacity_ = 0;
    }

protected:
    // New zeroed storage of c points receiving the first keep old points.
    void replace(int c, int keep)
    {
        P* fresh = c > 0 ? new P[c]() : nullptr;
        // Limits the copy to what both blocks can hold, so callers may pass a count or a full
        // capacity.
        keep = std::min(keep, std::min(c, capacity_));
        if (data_ && keep > 0)
            std::copy(data_, data_ + keep, fresh);
        // The old block may be freed only after its points have been copied.
        delete[] data_;
        data_ = fresh;
        capacity_ = c;
    }

    P* data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    // Zero, the default, means a fixed capacity for SetAtGrow; Reset and Resize enlarge the block
    // regardless.
    short grow_ = 0;
};

class GPointArray : public GPointStore<GPoint>
{
public:
    using GPointStore<GPoint>::GPointStore;
    // Inheriting constructors does not bring in the default and copy constructors, and declaring a
    // copy constructor suppresses the implicit default one, so both are spelled out.
    GPointArray() = default;
    GPointArray(const GPointArray&) = default;
    GPointArray& operator=(const GPointArray&) = default;

    void TransformedBy(const GMatrix2d& m)
    {
        for (int i = 0; i < count_; ++i)
            m.Transform(&data_[i]);
    }
};

class GPoint3dArray : public GPointStore<GPoint3d>
{
public:
    using GPointStore<GPoint3d>::GPointStore;
    GPoint3dArray() = default;
    GPoint3dArray(const GPoint3dArray&) = default;
    GPoint3dArray& operator=(const GPoint3dArray&) = default;

    void TransformedBy(const GMatrix3d& m)
    {
        for (int i = 0; i < count_; ++i)
            m.Transform(&data_[i]);
    }
};

// Planar outline; the type of vertex i says how the outline reaches it:
// 0 straight, 1 middle of an arc to vertex i + 1, 2 end of that arc, 3 new run.
class GPolyline
{
public:
    GPolyline() = default;
    GPolyline(const GPolyline& o);
    GPolyline& operator=(const GPolyline& o);
    virtual ~GPolyline();

    int Count() const { return pts_.Count(); }
    GPoint* Points() { return pts_.Points(); }
    const GPoint* Points() const { return pts_.Points(); }
    void SetGrow(short g) { pts_.SetGrow(g); }
    short GetGrow() const { return pts_.GetGrow(); }
    GPoint* Get(int i) { return pts_.Get(i); }
    const GPoint* Get(int i) const { return pts_.Get(i); }
    bool Get(int i, GPoint* out) const { return pts_.Get(i, out); }

    unsigned char* GetTypes() { return types_; }
    const unsigned char* GetTypes() const { return types_; }
    // Vertices out of range report 0, the same value as a straight edge, so a caller cannot tell
    // the two apart.
    unsigned char GetType(int i) const { return (i < 0 || i >= Count() || !types_) ? 0 : types_[i]; }
    bool SetType(int i, unsigned char t);
    bool SetAt(int i, const GPoint& p, unsigned char t);
    bool SetAtGrow(int i, const GPoint& p, unsigned char t);
    void SetPoints(const GPoint* points, int n, const unsigned char* types);
    GPoint* Reset(int n);
    GPoint* Resize(int n);
    void Clear();
    void TransformedBy(const GMatrix2d& m) { pts_.TransformedBy(m); }

    // Bounding rectangle of the closed outline with its arcs.
    bool GetArea(GRect* out) const;
    bool Contains(const GPoint& p, bool* onEdge) const;
    // No straight edge of the closed outline meets r.
    bool Contains(const GRect& r) const;
    bool Intersect(const GRect& r) const;
    bool Intersect(const GPolyline& other) const;

private:
    // Fits types_ to the current capacity of pts_; call it after the points have changed, with the
    // capacity they had before.
    void resizeTypes(int oldCapacity);

    GPointArray pts_;
    // Owned, one byte for each slot of the point capacity rather than of the count; null while
    // there is no point storage.
    unsigned char* types_ = nullptr;
};

class GPolyline3d
{
public:
    GPolyline3d() = default;
    // Only the points are taken over; the grow step is not copied, here or in the assignment.
    GPolyline3d(const GPolyline3d& o) { SetPoints(o.Points(), o.Count()); }
    GPolyline3d& operator=(const GPolyline3d& o)
    {
        if (this != &o)
            SetPoints(o.Points(), o.Count());
        return *this;
    }
    virtual ~GPolyline3d() = default;

    int Count() const { return pts_.Count(); }
    GPoint3d* Points() { return pts_.Points(); }
    const GPoint3d* Points() const { return pts_.Points(); }
    void SetGrow(short g) { pts_.SetGrow(g); }
    short GetGrow() const { return pts_.GetGrow(); }
    GPoint3d* Get(int i) { return pts_.Get(i); }
    const GPoint3d* Get(int i) const { return pts_.Get(i); }
    bool Get(int i, GPoint3d* out) const { return pts_.Get(i, out); }
    bool SetAt(int i, const GPoint3d& p) { return pts_.SetAt(i, p); }
    bool SetAtGrow(int i, const GPoint3d& p) { return pts_.SetAtGrow(i, p) && i < pts_.Count(); }
    // Always n zero points.
    GPoint3d* Reset(int n)
    {
        // Resetting the array alone would keep old points in a block that is large enough;
        // dropping the block first forces zeroed storage.
        pts_.Clear();
        return pts_.Reset(n);
    }
    GPoint3d* Resize(int n) { return pts_.Resize(n); }
    void SetPoints(const GPoint3d* points, int n) { pts_.SetPoints(points, n); }
    void Clear() { pts_.Clear(); }
    void TransformedBy(const GMatrix3d& m) { pts_.TransformedBy(m); }
    bool GetArea(GArea3d* out) const;

private:
    GPoint3dArray pts_;
};
