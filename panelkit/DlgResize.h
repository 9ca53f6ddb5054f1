#pragma once
#include <QDialog>
#include <QRect>
#include <vector>

// Resizable dialog base: the dialog can be resized down to no less than its initial
// size, and registered controls follow its edges.
class DlgResize : public QDialog
{
    Q_OBJECT
public:
    // Edge flags: the control's left/top/right/bottom side keeps its distance to that edge.
    enum Anchor : unsigned
    {
        AnchorLeft = 1,
        AnchorTop = 2,
        AnchorRight = 4,
        AnchorBottom = 8
    };

    explicit DlgResize(QWidget* parent = nullptr);
    ~DlgResize() override;

    // Register a child; its current geometry is the reference for the current dialog size.
    void AddAnchor(QWidget* control, unsigned anchors);
    // Take the current size as the smallest and the reference size.
    void InitResize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item
    {
        QWidget* control;
        unsigned anchors;
        QRect rect;
    };
    std::vector<Item> m_items;
    QSize m_refSize;
};
