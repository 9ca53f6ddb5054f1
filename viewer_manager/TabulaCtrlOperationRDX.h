#pragma once
// The data list's operation object: answers the grid's callbacks with the data blocks of the
// element table, one row per block.

#include <CComboColorPicker.h>
#include <TabulaTypes.h>

#include <QColor>
#include <QPointer>
#include <QRect>

#include <string>
#include <vector>

class ElementRDXDataBlock;
class GLColorTable;
class GLShapeTable;
class Manager;
class QPainter;
class TabulaCtrl;

// Holds the grid and the manager.
class TabulaCtrlOperation
{
public:
    TabulaCtrlOperation() = default;
    virtual ~TabulaCtrlOperation() = default;

    void SetTabulaCtrl(TabulaCtrl* grid) { m_grid = grid; }
    TabulaCtrl* GetTabulaCtrl() const { return m_grid; }
    void SetManager(Manager* manager) { m_manager = manager; }
    Manager* GetManager() const { return m_manager; }

protected:
    TabulaCtrl* m_grid = nullptr;
    Manager* m_manager = nullptr;
};

// The colour list that opens over a colour cell.
class CComboColorPickerEx : public CComboColorPicker
{
    Q_OBJECT
public:
    CComboColorPickerEx(GLColorTable* colors, ElementRDXDataBlock* block, Manager* manager);

    void SetBlock(ElementRDXDataBlock* block) { m_block = block; }
    ElementRDXDataBlock* GetBlock() const { return m_block; }
    void SetColorTable(GLColorTable* colors) { m_colors = colors; }

    // Applies the selected entry to the remembered block (what a choice in the list does).
    void ApplySelection();

protected:
    void OnSelChange() override;
    void OnKillFocus() override;

private:
    GLColorTable* m_colors;
    ElementRDXDataBlock* m_block;
    Manager* m_manager;
};

class TabulaCtrlOperationRDX : public TabulaCtrlOperation
{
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

private:
    void openPicker(int row);

    GLShapeTable* m_table = nullptr;
    std::vector<ElementRDXDataBlock*> m_rows;
    QPointer<CComboColorPickerEx> m_picker;
    std::vector<unsigned> m_palette;
};
