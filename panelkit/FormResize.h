#pragma once
#include <QWidget>

#include "PanelAnchor.h"

// Form base: a page of controls (in a dock, a tab or a scroll area) whose registered controls
// follow its edges as it resizes. Its initial size is its smallest, so a scroll area around it
// scrolls instead of squeezing it.
class FormResize : public QWidget
{
    Q_OBJECT
public:
    enum Anchor : unsigned
    {
        AnchorLeft = PANEL_ANCHOR_LEFT,
        AnchorTop = PANEL_ANCHOR_TOP,
        AnchorRight = PANEL_ANCHOR_RIGHT,
        AnchorBottom = PANEL_ANCHOR_BOTTOM
    };

    explicit FormResize(QWidget* parent = nullptr);
    ~FormResize() override;

    // Register a child; its current geometry is its place at the form's current size.
    void AddAnchor(QWidget* control, unsigned anchors);
    void RemoveAnchor(QWidget* control);
    // Take the current size as the smallest and the controls' current places as the reference.
    void InitResize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelAnchorSet m_anchors;
};
