#pragma once
#include <QDialog>
#include <QRect>

#include "PanelAnchor.h"

// Resizable dialog base: the dialog can be resized down to no less than its initial
// size, and registered controls follow its edges.
//
//     dlg.InitResize();                                      // after the controls are placed
//     dlg.AddAnchor(okButton, AnchorRight | AnchorBottom);   // moves with the bottom-right corner
//     dlg.AddAnchor(list, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom); // stretches
class DlgResize : public QDialog
{
    Q_OBJECT
public:
    // Edge flags: the control's left/top/right/bottom side keeps its distance to that edge.
    enum Anchor : unsigned
    {
        AnchorLeft = PANEL_ANCHOR_LEFT,
        AnchorTop = PANEL_ANCHOR_TOP,
        AnchorRight = PANEL_ANCHOR_RIGHT,
        AnchorBottom = PANEL_ANCHOR_BOTTOM
    };

    explicit DlgResize(QWidget* parent = nullptr);
    ~DlgResize() override;

    // Register a child; its current geometry is its place at the dialog's current size.
    void AddAnchor(QWidget* control, unsigned anchors);
    void RemoveAnchor(QWidget* control);
    // Take the current size as the smallest and the controls' current places as the reference.
    void InitResize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelAnchorSet m_anchors;
};
