#pragma once
// Children that keep their distances to chosen edges of their host when the host resizes.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

// Edge flags: the child's left/top/right/bottom side keeps its distance to that edge of the host.
// With both sides of an axis the child stretches; with neither it stays where it is.
enum PanelAnchorFlag : unsigned
{
    PANEL_ANCHOR_LEFT = 1,
    PANEL_ANCHOR_TOP = 2,
    PANEL_ANCHOR_RIGHT = 4,
    PANEL_ANCHOR_BOTTOM = 8,
};

class PanelAnchorSet
{
public:
    // Registers a child with its current geometry, taken as its place at host size `hostSize`.
    // A child registered again gets the new anchors and place.
    void Add(QWidget* child, unsigned anchors, const QSize& hostSize);
    void Remove(QWidget* child);
    // Takes every child's current geometry as its place at host size `hostSize`.
    void Reset(const QSize& hostSize);
    // Places the children for host size `hostSize`; children destroyed meanwhile are forgotten.
    void Apply(const QSize& hostSize);
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    struct Item
    {
        QPointer<QWidget> child;
        unsigned anchors;
        QRect rect;    // the child's geometry …
        QSize refSize; // … at this host size
    };
    std::vector<Item> m_items;
};
