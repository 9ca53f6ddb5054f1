#pragma once

#include "AppConfig.h"

#include <GPoint3d.h>
#include <Vista.h>

#include <QPoint>
#include <QSize>

#include <functional>

class Brushwork;
class Lumen;
class LumenNavigator;
class Manager;
class QPainter;
class VelkoraSelection;
class VistaDocItemVKV;
class VistaVKV;

// The map view: draws the element tree, the bottom plane, the model-point marker and the
// compass, and turns mouse input into camera moves.
class VistaViewItemVKV : public VistaViewItem
{
public:
    VistaViewItemVKV();
    ~VistaViewItemVKV() override;
    VistaViewItemVKV(const VistaViewItemVKV&) = delete;
    VistaViewItemVKV& operator=(const VistaViewItemVKV&) = delete;

    void OnDraw(Lumen* view) override;
    void OnPaintB(Lumen* view, QPainter& painter) override;
    void onLButtonDown(unsigned int flags, QPoint point) override;
    void onMouseMove(unsigned int flags, QPoint point) override;
    void onLButtonUp(unsigned int flags, QPoint point) override;
    bool onMouseWheel(unsigned int flags, short delta, QPoint screenPoint) override;
    void onLButtonDblClk(unsigned int flags, QPoint point) override;
    void onRButtonDown(unsigned int flags, QPoint point) override;
    void onRButtonUp(unsigned int flags, QPoint point) override;

    // Preset viewpoint n of the camera (Lumen::SetHomePosition); 4, from above, shows the whole
    // map with a small margin.
    void SetHomePosition(int n);

    // Puts the eye straight above the model point (`height` map units above it when the eye
    // is below it).
    void MoveModelPosition(double height);

    // The drag state of the mouse gestures (last point, anchor).
    const LumenNavigator& GetNavigator() const;

    bool IsModelPoint() const;
    const GPoint3d& GetModelPoint() const;
    // Sets the model point (drawing coordinates) and redraws, as a Control double click does.
    void SetModelPoint(const GPoint3d& point);
    // The map point under the window point `pt`: the store point nearest to the segment from
    // the eye to the picked depth, when it shows within a few pixels of `pt`. False without a
    // map, during a load, in 2D mode or when no point is that near.
    bool FindMapPoint(QPoint pt, GPoint3d& found) const;
    // Clears the model point, the drag state, the selection and the measured points.
    void RemoveAll();

    // The selected record and the measured points, drawn over the map.
    VelkoraSelection& Selection();
    const VelkoraSelection& Selection() const;
    // Called for a left click: press and release within 3 pixels and 400 ms, no drag started
    // and no other button pressed meanwhile.
    void SetClickHandler(std::function<void(unsigned int flags, QPoint point)> handler);

    VistaVKV& GetAppVKV() const;
    AppConfig& GetAppConfig() const;
    VistaDocItemVKV* GetDocItemVKV() const;
    Manager* GetManager() const;

    // Makes the item's view an offscreen view of `size` (no window), wired to this item as a
    // window view is (VistaViewItem::OnCreateOffscreen).
    bool CreateOffscreen(const QSize& size);

    // The drawing steps of OnDraw, for callers that draw the map themselves.
    void DrawBottom();
    void DrawVelkoraElement(Lumen* view);
    void DrawMoveModelPoint();
    // The selection and the measured segment over the map (skipped with nothing selected).
    void DrawSelection();
    void PaintBCompass(Lumen* view, QPainter& painter);

private:
    struct State;
    State* m_state;
};
