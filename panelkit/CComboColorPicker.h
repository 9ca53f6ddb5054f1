#pragma once
#include <QColor>
#include <QComboBox>
#include <vector>

// Drop-down list (no edit field) whose items are swatches of a palette's colours,
// in palette order. Owners derive from it and override the two hooks, or connect
// to the signals.
class CComboColorPicker : public QComboBox
{
    Q_OBJECT
public:
    explicit CComboColorPicker(QWidget* parent = nullptr);
    ~CComboColorPicker() override;

    // Make the picker a (hidden) child of parent with window id id.
    bool Create(QWidget* parent, unsigned id);
    unsigned GetID() const { return m_id; }

    // Replace the items by one swatch per colour; the selection is cleared.
    void SetPalette(const std::vector<QColor>& colours);
    // The same from table colours 0x00BBGGRR (red in the low byte).
    void SetPaletteRef(const std::vector<unsigned>& colours);
    const std::vector<QColor>& GetPalette() const { return m_palette; }

    // Selection: index into the palette, -1 for none.
    int SetCurSel(int index); // returns the new selection, -1 when index is out of range
    int GetCurSel() const;
    // The colour at the selection; black (0) when there is no palette or no selection.
    QColor GetSelectedColor() const;
    unsigned GetSelectedColorRef() const;

    static QColor FromColorRef(unsigned ref);
    static unsigned ToColorRef(const QColor& colour);

Q_SIGNALS:
    void selectionChanged(int index);
    void focusLost();

protected:
    // The user chose an entry (not raised by SetCurSel).
    virtual void OnSelChange();
    // The picker lost the keyboard focus (not to its own drop-down list).
    virtual void OnKillFocus();

    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::vector<QColor> m_palette;
    unsigned m_id = 0;
};
