/*
 * Renders the document a second time through a temporary view item, which takes projection, camera
 * or 2D area and model point from the window's item and is destroyed on return.
 */
#include "ViewSnapshot.h"

#include <Lumen.h>
#include <VistaDocItemVKV.h>
#include <VistaViewItemVKV.h>

QImage RenderViewSnapshot(VistaViewItemVKV& windowItem, const QSize& size)
{
    // isEmpty() also catches negative sides; 8192 itself passes.
    if (size.isEmpty() || size.width() > kViewSnapshotMaxSide || size.height() > kViewSnapshotMaxSide)
        return QImage();
    VistaDocItemVKV* doc = windowItem.GetDocItemVKV();
    if (!doc)
        return QImage();
    // A second view item of the same document, after the window's one.
    VistaViewItemVKV item;
    item.Init(windowItem.GetApp(), nullptr);
    item.OnInitialUpdate(doc->GetMFCDocument());
    if (!item.CreateOffscreen(size))
        return QImage();
    Lumen& win = windowItem.GetGLView();
    Lumen& off = item.GetGLView();
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    win.getPerspectiveParam(fovy, aspect, zNear, zFar);
    // The vertical angle stays the window's while the aspect follows the picture, so 1600 x 800
    // gives 2.0.
    off.setPerspectiveParam(fovy, double(size.width()) / double(size.height()), zNear, zFar);
    if (win.Is2DMode()) {
        GRect area;
        win.GetViewArea2d(area);
        off.Set2DMode(true);
        off.ZoomArea2d(area);
    } else {
        off.setEyeMatrix(win.getEyeMatrix());
    }
    if (windowItem.IsModelPoint())
        item.SetModelPoint(windowItem.GetModelPoint());
    return off.RenderOffscreen(size);
}
