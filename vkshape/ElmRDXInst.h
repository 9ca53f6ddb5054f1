#pragma once
// Feature elements: one class per feature kind, each holding the primitive
// element that gives its shape.

#include <string>

#include "ElmRDXPrimitive.h"
#include "Ortho3d.h"

#define VKV_SHAPE_DECL(Cls)                                                                                  \
    Cls();                                                                                                   \
    Cls(const Cls& src);                                                                                     \
    ~Cls() override;                                                                                         \
    GLShape* Clone() const override;                                                                         \
    bool CopyTo(GLShape& target) const override;                                                             \
    unsigned short GetID() const override;

// Base of all features.
class ElmRDXInstBase : public ElmRDXBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBase)

    // 0 here; 1 point, 2 line, 3 area, 4 vector, 5 pole, 6 box
    virtual int GetInstanceBaseType() const;

    // shape number of the lane the feature belongs to, 0 for none
    VKV_FIELD(unsigned, NoLinkID, m_noLinkId)

private:
    unsigned m_noLinkId = 0;
};

// Geometry bases.  The bases draw their primitive without setting colour or width.

class ElmRDXInstBasePoint : public ElmRDXInstBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBasePoint)
    void Draw(Brushwork& draw) override;
    int GetInstanceBaseType() const override;
    VKV_FIELD(VKVPointValue, PID, m_pid)

private:
    VKVPointValue m_pid;
};

class ElmRDXInstBaseLine : public ElmRDXInstBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBaseLine)
    void Draw(Brushwork& draw) override;
    int GetInstanceBaseType() const override;
    // the held line first, then the feature
    void SetFlagEx(unsigned flag) override;
    void ClearFlagEx(unsigned flag) override;
    VKV_FIELD(ElmRDXLine, LID, m_lid)

protected:
    // attribute colour and width, then the line
    void drawGeneric(Brushwork& draw);

private:
    ElmRDXLine m_lid;
};

class ElmRDXInstBaseArea : public ElmRDXInstBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBaseArea)
    void Draw(Brushwork& draw) override;
    int GetInstanceBaseType() const override;
    // the held area (and its lines) first, then the feature
    void SetFlagEx(unsigned flag) override;
    void ClearFlagEx(unsigned flag) override;
    VKV_FIELD(ElmRDXArea, AID, m_aid)

protected:
    // attribute colour and width, then the outline
    void drawGeneric(Brushwork& draw);

private:
    ElmRDXArea m_aid;
};

class ElmRDXInstBaseVector : public ElmRDXInstBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBaseVector)
    void Draw(Brushwork& draw) override;
    int GetInstanceBaseType() const override;
    VKV_FIELD(ElmRDXVector, VID, m_vid)

protected:
    // attribute colour and width; point, direction segment and ring;
    // with fill, the ring filled in the translucent attribute colour
    void drawVector(Brushwork& draw, bool fill);

private:
    ElmRDXVector m_vid;
};

class ElmRDXInstBasePole : public ElmRDXInstBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBasePole)
    void Draw(Brushwork& draw) override;
    int GetInstanceBaseType() const override;
    VKV_FIELD(ElmRDXPole, PLID, m_plid)

protected:
    // attribute colour and width, the wire cylinder, and with the peculiar
    // flag its side in the translucent attribute colour
    void drawPole(Brushwork& draw);

private:
    ElmRDXPole m_plid;
};

class ElmRDXInstBaseBox : public ElmRDXInstBase
{
public:
    VKV_SHAPE_DECL(ElmRDXInstBaseBox)
    void Draw(Brushwork& draw) override;
    int GetInstanceBaseType() const override;
    VKV_FIELD(ElmRDXBox, BID, m_bid)

private:
    ElmRDXBox m_bid;
};

// Line features.

class ElmRDXInstRoadEdge : public ElmRDXInstBaseLine
{
public:
    VKV_SHAPE_DECL(ElmRDXInstRoadEdge)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstCurbStone : public ElmRDXInstBaseLine
{
public:
    VKV_SHAPE_DECL(ElmRDXInstCurbStone)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(double, Heigth, m_heigth)
    VKV_FIELD(double, Width, m_width)
    VKV_FIELD(int, Dir, m_dir)
    // The line raised by Heigth, and that moved sideways by Width: made from the held line
    // and the two offsets (drawing units) when read.
    GLine3d LineH() const;
    GLine3d LineW() const;
    void SetRise(const GVector3d& up, const GVector3d& side);

private:
    double m_heigth = 0.0, m_width = 0.0;
    int m_dir = 0;
    GVector3d m_up, m_side;
};

class ElmRDXInstWhiteLine : public ElmRDXInstBaseLine
{
public:
    VKV_SHAPE_DECL(ElmRDXInstWhiteLine)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(double, Width, m_width)
    VKV_FIELD(char, Color, m_color)
    VKV_FIELD(int, Type, m_type)
    // The two side lines of the band: the held line moved by the band's half width to either
    // side, made when read. SetBand takes the offset to the right side (drawing units).
    GLine3d LineR() const;
    GLine3d LineL() const;
    void SetBand(const GVector3d& toRight);

private:
    double m_width = 0.0;
    char m_color = 0;
    int m_type = 0;
    GVector3d m_band;
};

class ElmRDXInstStopLine : public ElmRDXInstBaseLine
{
public:
    VKV_SHAPE_DECL(ElmRDXInstStopLine)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(ElmRDXVector, TLID, m_tlid)
    VKV_FIELD(ElmRDXVector, SignID, m_signId)

private:
    ElmRDXVector m_tlid, m_signId;
};

class ElmRDXInstStreetLamp : public ElmRDXInstBaseLine
{
public:
    VKV_SHAPE_DECL(ElmRDXInstStreetLamp)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(ElmRDXPole, PLID, m_plid)

private:
    ElmRDXPole m_plid;
};

class ElmRDXInstShoulderConcrete : public ElmRDXInstBaseLine
{
public:
    VKV_SHAPE_DECL(ElmRDXInstShoulderConcrete)
    void Draw(Brushwork& draw) override;
};

// Area features.

class ElmRDXInstGutter : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstGutter)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(int, Type, m_type)

private:
    int m_type = 0;
};

class ElmRDXInstPedestrianCrossing : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstPedestrianCrossing)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(int, Type, m_type)
    // shape number of the outer-frame crossing, 0 for none
    VKV_FIELD(unsigned, NoBdID, m_noBdId)

private:
    int m_type = 0;
    unsigned m_noBdId = 0;
};

class ElmRDXInstZebraZone : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstZebraZone)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstRoadMark : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstRoadMark)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(std::wstring, Type, m_type)

private:
    std::wstring m_type;
};

class ElmRDXInstWalkerArea : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstWalkerArea)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstGuardrail : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstGuardrail)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(int, Type, m_type)

private:
    int m_type = 0;
};

class ElmRDXInstCrossingArea : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstCrossingArea)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstVehicleEntry : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstVehicleEntry)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstWallSurface : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstWallSurface)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstFence : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstFence)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstRailroadCrossingZone : public ElmRDXInstBaseArea
{
public:
    VKV_SHAPE_DECL(ElmRDXInstRailroadCrossingZone)
    void Draw(Brushwork& draw) override;
};

// Vector features.

class ElmRDXInstSign : public ElmRDXInstBaseVector
{
public:
    VKV_SHAPE_DECL(ElmRDXInstSign)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(std::wstring, Type, m_type)
    VKV_FIELD(ElmRDXPole, PLID, m_plid)

private:
    std::wstring m_type;
    ElmRDXPole m_plid;
};

class ElmRDXInstSignalLamp : public ElmRDXInstBaseVector
{
public:
    VKV_SHAPE_DECL(ElmRDXInstSignalLamp)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(int, Type, m_type)
    VKV_FIELD(ElmRDXPole, PLID, m_plid)

private:
    int m_type = 0;
    ElmRDXPole m_plid;
};

class ElmRDXInstRoadMirror : public ElmRDXInstBaseVector
{
public:
    VKV_SHAPE_DECL(ElmRDXInstRoadMirror)
    void Draw(Brushwork& draw) override;
    VKV_FIELD(std::wstring, Type, m_type)
    VKV_FIELD(ElmRDXPole, PLID, m_plid)

private:
    std::wstring m_type;
    ElmRDXPole m_plid;
};

// Pole features.

class ElmRDXInstPole : public ElmRDXInstBasePole
{
public:
    VKV_SHAPE_DECL(ElmRDXInstPole)
    void Draw(Brushwork& draw) override;
};

class ElmRDXInstTelegraphPole : public ElmRDXInstBasePole
{
public:
    VKV_SHAPE_DECL(ElmRDXInstTelegraphPole)
    void Draw(Brushwork& draw) override;
};

#undef VKV_SHAPE_DECL

// The shape as a line feature or an area feature, or null; told apart by class id first (the
// element classes), by dynamic_cast for other classes.
ElmRDXInstBaseLine* VKVAsInstLine(GLShape* shape);
ElmRDXInstBaseArea* VKVAsInstArea(GLShape* shape);
