#pragma once
// The map view as a picture of any size: the window's view item drawn again without a window,
// through an offscreen view on the same document, with the window's camera and switches.

#include <QImage>
#include <QSize>

class VistaViewItemVKV;

// Largest side of a picture.
constexpr int kViewSnapshotMaxSide = 8192;

// Null image when `size` is empty or larger than kViewSnapshotMaxSide, or no offscreen
// OpenGL context can be had.
QImage RenderViewSnapshot(VistaViewItemVKV& windowItem, const QSize& size);
