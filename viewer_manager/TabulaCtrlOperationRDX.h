#pragma once
// The data list's operation object: answers the grid's callbacks with the data blocks of the
// element table, one row per block.

#include <CComboColorPicker.h>
#include <TabulaTypes.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <string>
#include <vector>

class ElementRDXDataBlock;
class GLColorTable;
class GLShapeTable;
class QPainter;
class TabulaCtrl;

// Holds the grid.
class TabulaCtrlOperation
{
public:
    TabulaCtrlOperation() = default;
    virtual ~TabulaCtrlOperation() = default;

    void SetTabulaCtrl(TabulaCtrl* grid) { m_grid = grid; }
    TabulaCtrl* GetTabulaCtrl() const { return m_grid; }

protected:
    TabulaCtrl* m_grid = nullptr;
};

// The colour list that opens over a colour cell.
class CComboColorPickerEx : public CComboColorPicker
{
    Q_OBJECT
public:
    CComboColorPickerEx(GLColorTable* colors, ElementRDXDataBlock* block);

    void SetBlock(ElementRDXDataBlock* block) { m_block = block; }
    ElementRDXDataBlock* GetBlock() const { return m_block; }
    void SetColorTable(GLColorTable* colors) { m_colors = colors; }

    // Applies the selected entry to the remembered block (what a choice in the list does).
    void ApplySelection();

signals:
    // The remembered block took a new colour.
    void ColorApplied();

protected:
    void OnSelChange() override;
    void OnKillFocus() override;

private:
    GLColorTable* m_colors;
    ElementRDXDataBlock* m_block;
};

// Tells its owner through signals what the user changed; it knows nothing of the owner.
class TabulaCtrlOperationRDX : public QObject, public TabulaCtrlOperation
{
    Q_OBJECT
public:
    TabulaCtrlOperationRDX();
    ~TabulaCtrlOperationRDX() override;
    TabulaCtrlOperationRDX(const TabulaCtrlOperationRDX&) = delete;
    TabulaCtrlOperationRDX& operator=(const TabulaCtrlOperationRDX&) = delete;

    virtual void Refresh();
    virtual int GetCellType(int row, int column);
    virtual bool GetCellText(int row, int column, std::wstring& text);
    virtual void SetCellText(int row, int column, const std::wstring& text);
    virtual bool GetCellColor(int row, int column, TabulaCellColor& colours);
    virtual void OnCellPressed(int row, int column);
    virtual void OnCellDoubleClicked(int row, int column);
    virtual void OnCellRightPressed(int row, int column);
    virtual void OnCurrentCell(int row, int column);
    virtual bool OnKeyDown(int key);
    virtual bool DrawCell(int row, int column, QPainter* dc, const QRect& rect);
    virtual bool DrawRow(int row, QPainter* dc, const QRect& rect);
    virtual bool GetRowColor(int row, QColor& colour);
    virtual void OnBeginScroll();
    virtual void OnBeginTrack();
    virtual bool SelectAll();
    virtual bool ClearSelection();
    virtual bool SetDrawSelected(int mode);
    virtual void OnShowPane(bool show);

    // Binds the element table: palette from its colours and the colour picker.
    bool Bind(GLShapeTable* table);
    void HidePicker();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    ElementRDXDataBlock* GetRow(int row) const;
    CComboColorPickerEx* GetPicker() const { return m_picker; }
    // The swatch of column 2 inside a cell rectangle.
    static QRect SwatchRect(const QRect& cell);
    // The parent of the list's message boxes.
    void SetMessageParent(QWidget* parent) { m_messageParent = parent; }

signals:
    // A block was shown, hidden or given a colour: the map needs a repaint.
    void BlocksChanged();
    // The pane that shows the list was hidden.
    void PaneHidden();

private:
    void openPicker(int row);

    GLShapeTable* m_table = nullptr;
    std::vector<ElementRDXDataBlock*> m_rows;
    QPointer<CComboColorPickerEx> m_picker;
    QPointer<QWidget> m_messageParent;
    std::vector<unsigned> m_palette;
};
