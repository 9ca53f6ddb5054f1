#pragma once
// Elements of the primitive and lane tables: point, line, area, vector,
// pole, box, dtlane station, station polyline, node and lane.

#include <vector>

#include "ElmRDXBase.h"

// A centre and an ordered ring of points around it. A ring made by the map's build is not
// kept point by point: it is the ellipse origin + cos(t) a + sin(t) b sampled at t = 2πi/n,
// made again when it is read. Rings added point by point are kept as given.
class Point3dCircle
{
public:
    Point3dCircle();
    Point3dCircle(const Point3dCircle& src);
    Point3dCircle& operator=(const Point3dCircle& src);
    ~Point3dCircle();

    GPoint3d& Center() { return m_center; }
    const GPoint3d& Center() const { return m_center; }

    // Appends one point (a sampled ring becomes a list of its points first).
    void Add(const GPoint3d& p);
    // n points of the ellipse origin + cos(t) a + sin(t) b, for t = 0, 2π/n, ...
    void SetRing(const GPoint3d& origin, const GVector3d& a, const GVector3d& b, int n);
    int GetCount() const;
    // point i of the ring (0 <= i < GetCount())
    GPoint3d Get(int i) const;
    // the ring's points, in order
    std::vector<GPoint3d> Points() const;
    // empties the ring, keeps the centre
    void Reset();

private:
    struct Ellipse
    {
        GPoint3d origin;
        GVector3d a, b;
    };
    // Which of the two the ring is held as: the ellipse while it is sampled, else the list.
    void toPoints(std::vector<GPoint3d> points);
    void toEllipse(const Ellipse& e, int n);

    GPoint3d m_center;
    int m_count = 0; // points of the sampled ring; 0: the ring is m_points
    union
    {
        Ellipse m_ellipse;
        std::vector<GPoint3d> m_points;
    };
};

// Accessor pair of one field: a reference and a const reference.
#define VKV_FIELD(Type, Name, member)                                                                        \
    Type& Name() { return member; }                                                                          \
    const Type& Name() const { return member; }

// The fields of a map point, as every element built on one keeps them.
class VKVPointFields
{
public:
    VKV_FIELD(double, B, m_b)
    VKV_FIELD(double, L, m_l)
    VKV_FIELD(double, H, m_h)
    VKV_FIELD(double, Bx, m_bx)
    VKV_FIELD(double, Ly, m_ly)
    VKV_FIELD(int, Ref, m_ref)
    VKV_FIELD(int, MCode1, m_mcode1)
    VKV_FIELD(int, MCode2, m_mcode2)
    VKV_FIELD(int, MCode3, m_mcode3)
    // drawing point
    VKV_FIELD(GPoint3d, GetNPoint, m_npoint)

    // map position (Bx, Ly, H)
    GPoint3d GetPoint() const { return GPoint3d(m_bx, m_ly, m_h); }

private:
    double m_b = 0.0, m_l = 0.0, m_h = 0.0, m_bx = 0.0, m_ly = 0.0;
    int m_ref = 0, m_mcode1 = 0, m_mcode2 = 0, m_mcode3 = 0;
    GPoint3d m_npoint;
};

// A point held inside another element (a line's ends, a vector's, a station's or a node's
// point): the point's id and fields without the shape around them, which such a point never
// uses: it is in no block, has no flags of its own and draws only its drawing point.
class VKVPointValue : public VKVPointFields
{
public:
    VKV_FIELD(int, RDXID, m_rdxId)

    void Draw(Brushwork& draw) const { draw.DrawPoint(GetNPoint()); }

private:
    int m_rdxId = 0;
};

class ElmRDXPoint : public ElmRDXBase, public VKVPointFields
{
public:
    ElmRDXPoint();
    ElmRDXPoint(const ElmRDXPoint& src);
    ~ElmRDXPoint() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;
};

class ElmRDXLine : public ElmRDXBase
{
public:
    ElmRDXLine();
    ElmRDXLine(const ElmRDXLine& src);
    ~ElmRDXLine() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;

    // the arrow head as one triangle
    virtual void DrawArrow(Brushwork& draw);
    // the arrow head at the end point, of the attribute's arrow length
    void GetArrowPoints(GPoint3d out[3]) const;

    VKV_FIELD(VKVPointValue, BPID, m_bp)
    VKV_FIELD(VKVPointValue, FPID, m_fp)

    // the map positions of start and end are equal
    bool CheckBFPoint() const;
    // d is greater than the distance between the map positions of start and end
    bool CheckDistance(double d) const;

private:
    VKVPointValue m_bp, m_fp;
};

class ElmRDXArea : public ElmRDXBase
{
public:
    ElmRDXArea();
    ElmRDXArea(const ElmRDXArea& src);
    ~ElmRDXArea() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;

    // the outline's lines first, then the area
    void SetFlagEx(unsigned flag) override;
    void ClearFlagEx(unsigned flag) override;

    // appends a copy of line
    void Add(const ElmRDXLine& line);
    // room for n lines, so that adding up to n moves none
    void Reserve(int n);
    void Clear();
    int GetCount() const;
    // null when i is out of range; pointers stay valid until the outline changes
    ElmRDXLine* Get(int i);
    const ElmRDXLine* Get(int i) const;
    // first and last line, null for an empty outline
    ElmRDXLine* GetSLID();
    ElmRDXLine* GetELID();

private:
    std::vector<ElmRDXLine> m_lines;
};

class ElmRDXVector : public ElmRDXBase
{
public:
    ElmRDXVector();
    ElmRDXVector(const ElmRDXVector& src);
    ~ElmRDXVector() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    // draws its point only
    void Draw(Brushwork& draw) override;

    // the segment from the point to the direction's end point
    void DrawSupportVector(Brushwork& draw);
    // the ring as closed segments
    void DrawSupportCircle(Brushwork& draw);
    // switches both faces to fill and fans the ring from the point
    void DrawFillCircle(Brushwork& draw);

    VKV_FIELD(VKVPointValue, PID, m_pid)
    VKV_FIELD(double, Hang, m_hang)
    VKV_FIELD(double, Vang, m_vang)
    // the ring (the map's build makes a circle of 360 points across the direction)
    VKV_FIELD(Point3dCircle, GetPoint3dCircle, m_circle)
    VKV_FIELD(GPoint3d, GetVectorDistPoint, m_distPoint)

private:
    VKVPointValue m_pid;
    double m_hang = 0.0, m_vang = 0.0;
    Point3dCircle m_circle;
    GPoint3d m_distPoint;
};

class ElmRDXPole : public ElmRDXBase
{
public:
    ElmRDXPole();
    ElmRDXPole(const ElmRDXPole& src);
    ~ElmRDXPole() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    // draws nothing: the feature holding the pole draws it
    void Draw(Brushwork& draw) override;

    // wire cylinder between the two rings
    void DrawSupport(Brushwork& draw);
    // side of the cylinder as one triangle strip with normals
    void DrawFill(Brushwork& draw);

    VKV_FIELD(ElmRDXVector, VID, m_vid)
    VKV_FIELD(double, Length, m_length)
    VKV_FIELD(double, Dim, m_dim)
    VKV_FIELD(Point3dCircle, GetPoint3dCircleStart, m_start)
    VKV_FIELD(Point3dCircle, GetPoint3dCircleEnd, m_end)

private:
    ElmRDXVector m_vid;
    double m_length = 0.0, m_dim = 0.0;
    Point3dCircle m_start, m_end;
};

class ElmRDXBox : public ElmRDXBase
{
public:
    ElmRDXBox();
    ElmRDXBox(const ElmRDXBox& src);
    ~ElmRDXBox() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    // draws nothing
    void Draw(Brushwork& draw) override;

    VKV_FIELD(VKVPointValue, PID1, m_pid[0])
    VKV_FIELD(VKVPointValue, PID2, m_pid[1])
    VKV_FIELD(VKVPointValue, PID3, m_pid[2])
    VKV_FIELD(VKVPointValue, PID4, m_pid[3])
    VKV_FIELD(double, Heigth, m_heigth)

private:
    VKVPointValue m_pid[4];
    double m_heigth = 0.0;
    VKVPointValue m_top[4]; // kept and copied, not used
};

class ElmRDXDtlane : public ElmRDXBase
{
public:
    ElmRDXDtlane();
    ElmRDXDtlane(const ElmRDXDtlane& src);
    ~ElmRDXDtlane() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    // its point at size 5; coloured by curve kind with the peculiar flag
    void Draw(Brushwork& draw) override;

    VKV_FIELD(double, Dist, m_dist)
    VKV_FIELD(VKVPointValue, PID, m_pid)
    VKV_FIELD(double, Dir, m_dir)
    VKV_FIELD(double, Apara, m_apara)
    VKV_FIELD(double, R, m_r)
    VKV_FIELD(double, Slope, m_slope)
    VKV_FIELD(double, Cant, m_cant)
    VKV_FIELD(double, LW, m_lw)
    VKV_FIELD(double, RW, m_rw)
    VKV_FIELD(GPoint3d, PointL, m_pointL)
    VKV_FIELD(GPoint3d, PointR, m_pointR)

private:
    double m_dist = 0.0;
    VKVPointValue m_pid;
    double m_dir = 0.0, m_apara = 0.0, m_r = 0.0, m_slope = 0.0, m_cant = 0.0;
    double m_lw = 0.0, m_rw = 0.0;
    GPoint3d m_pointL, m_pointR;
};

// A polyline through dtlane stations owned elsewhere.
class ElmRDXDtlaneArray : public ElmRDXBase
{
public:
    ElmRDXDtlaneArray();
    ElmRDXDtlaneArray(const ElmRDXDtlaneArray& src);
    ~ElmRDXDtlaneArray() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;

    void Add(ElmRDXDtlane* station);
    // empties the list; the stations are not destroyed
    void Clear();
    int GetCount() const;
    ElmRDXDtlane* Get(int i) const;

private:
    std::vector<ElmRDXDtlane*> m_stations;
};

class ElmRDXNode : public ElmRDXBase
{
public:
    ElmRDXNode();
    ElmRDXNode(const ElmRDXNode& src);
    ~ElmRDXNode() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;

    VKV_FIELD(VKVPointValue, PID, m_pid)

private:
    VKVPointValue m_pid;
};

// A lane between two nodes; its No... fields are shape numbers of other
// elements of the same table, 0 for none.
class ElmRDXLane : public ElmRDXBase
{
public:
    ElmRDXLane();
    ElmRDXLane(const ElmRDXLane& src);
    ~ElmRDXLane() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    // segment from the back node to the forward node, then the arrow when flagged
    void Draw(Brushwork& draw) override;

    virtual void DrawArrow(Brushwork& draw);
    // the arrow head from the back node to the forward node, of the attribute's arrow length;
    // all zero when the lane is in no table or either node is missing
    void GetArrowPoints(GPoint3d out[3]) const;

    VKV_FIELD(unsigned, NoDtlane, m_noDtlane)
    VKV_FIELD(unsigned, NoBLID, m_noBLID)
    VKV_FIELD(unsigned, NoFLID, m_noFLID)
    VKV_FIELD(unsigned, NoBNID, m_noBNID)
    VKV_FIELD(unsigned, NoFNID, m_noFNID)
    VKV_FIELD(int, JCT, m_jct)
    VKV_FIELD(unsigned, NoBLID2, m_noBLID2)
    VKV_FIELD(unsigned, NoBLID3, m_noBLID3)
    VKV_FIELD(unsigned, NoBLID4, m_noBLID4)
    VKV_FIELD(unsigned, NoFLID2, m_noFLID2)
    VKV_FIELD(unsigned, NoFLID3, m_noFLID3)
    VKV_FIELD(unsigned, NoFLID4, m_noFLID4)
    VKV_FIELD(unsigned, NoClossID, m_noClossID)
    VKV_FIELD(double, Span, m_span)
    VKV_FIELD(int, LCnt, m_lcnt)
    VKV_FIELD(int, Lno, m_lno)
    VKV_FIELD(std::vector<unsigned>, NoDereDB, m_noDereDB)

    // shape numbers of the features linked to the lane
    void AddNoDereEB(unsigned no);
    unsigned GetNoDereDB(int i) const; // 0 when i is out of range
    int GetCountNoDereDB() const;
    void ClearNoDereDB();

    bool IsCrossingArea() const { return m_lcnt == 0; }

private:
    // the back and forward nodes in the lane's table; false unless both are nodes
    bool nodes(const ElmRDXNode*& back, const ElmRDXNode*& fwd) const;

    unsigned m_noDtlane = 0, m_noBLID = 0, m_noFLID = 0, m_noBNID = 0, m_noFNID = 0;
    int m_jct = 0;
    unsigned m_noBLID2 = 0, m_noBLID3 = 0, m_noBLID4 = 0;
    unsigned m_noFLID2 = 0, m_noFLID3 = 0, m_noFLID4 = 0, m_noClossID = 0;
    double m_span = 0.0;
    int m_lcnt = 0, m_lno = 0;
    std::vector<unsigned> m_noDereDB;
};
