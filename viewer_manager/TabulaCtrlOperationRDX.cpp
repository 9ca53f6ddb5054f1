/*
 * Feeds a grid with one row per listed data block and turns clicks into changes of a block's
 * visibility or colour. `Bind` supplies the table, palette and picker, and `Refresh` then collects
 * the block pointers that the cell callbacks look up by row number. Column 0 shows and toggles
 * visibility, column 1 gives the name, and column 2 is painted as a swatch that opens the colour
 * picker. Changes are written straight into the blocks and announced by `BlocksChanged`, to which
 * the picker's own signal is also forwarded.
 */
#include "TabulaCtrlOperationRDX.h"

#include <Figura.h>
#include <TabulaCtrl.h>
#include <VKShape.h>
#include <VelkoraBlocks.h>

#include <Utensil.h>

#include <QPainter>

// ---------------------------------------------------------------------------------------------

CComboColorPickerEx::CComboColorPickerEx(GLColorTable* colors, ElementRDXDataBlock* block)
    : m_colors(colors), m_block(block)
{}

// Without a block, a colour table or a valid selection nothing is written and no signal is sent,
// but the picker still closes.
void CComboColorPickerEx::ApplySelection()
{
    if (m_block && m_colors) {
        const int index = GetCurSel();
        const GLColorInfo* entry = index >= 0 ? m_colors->Get(static_cast<short>(index)) : nullptr;
        if (entry) {
            const unsigned long ref = entry->Get();
            BrushworkColorData& c = m_block->VkvAttribute().color;
            c.alpha = entry->GetAlpha();
            // The packed colour has red in the lowest byte: 0x0000FF80 gives red 128, green 255
            // and blue 0.
            c.red = static_cast<unsigned char>(ref & 0xFF);
            c.green = static_cast<unsigned char>((ref >> 8) & 0xFF);
            c.blue = static_cast<unsigned char>((ref >> 16) & 0xFF);
            m_block->SetDataColor(c);
            // The index is stored beside the colour itself because `openPicker` uses it to
            // preselect the entry next time.
            m_block->Attribute().color = static_cast<short>(index);
            emit ColorApplied();
        }
    }
    hide();
    // The swatch shows the new colour.
    if (parentWidget())
        parentWidget()->update();
}

void CComboColorPickerEx::OnSelChange()
{
    CComboColorPicker::OnSelChange();
    ApplySelection();
}

void CComboColorPickerEx::OnKillFocus()
{
    CComboColorPicker::OnKillFocus();
    hide();
}

// ---------------------------------------------------------------------------------------------

TabulaCtrlOperationRDX::TabulaCtrlOperationRDX() = default;

// `m_picker` is a `QPointer`, so it reads as null once a parent has deleted the picker. Only a
// picker that never got a parent is deleted here; one with a parent is left to it.
TabulaCtrlOperationRDX::~TabulaCtrlOperationRDX()
{
    // The picker is a child of the grid's list window, which may already be gone.
    if (m_picker && !m_picker->parent())
        delete m_picker.data();
}

ElementRDXDataBlock* TabulaCtrlOperationRDX::GetRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[row];
}

// Rows are raw pointers to blocks owned elsewhere, so this must run after blocks are added or
// removed and before the grid asks for cells again. A block is listed only if both it and its
// folder are marked for the list.
void TabulaCtrlOperationRDX::Refresh()
{
    m_rows.clear();
    if (m_table) {
        ForEachFolder(*m_table, [this](ElmRDXFolderBlock& folder) {
            if (!folder.IsListDraw())
                return;
            ForEachDataBlock(folder, [this](ElementRDXDataBlock& block) {
                if (block.IsListDraw())
                    m_rows.push_back(&block);
            });
        });
    }
    // The picker may remember a block that has left the list. The search compares addresses
    // without reading the block, then drops the pointer so a later choice cannot write to it.
    if (m_picker && m_picker->GetBlock()) {
        bool still = false;
        for (ElementRDXDataBlock* b : m_rows)
            still = still || b == m_picker->GetBlock();
        if (!still) {
            m_picker->SetBlock(nullptr);
            m_picker->hide();
        }
    }
    if (m_grid) {
        m_grid->SetCount(static_cast<int>(m_rows.size()));
        m_grid->Invalidate();
    }
}

int TabulaCtrlOperationRDX::GetCellType(int, int) { return 0; }

bool TabulaCtrlOperationRDX::GetCellText(int row, int column, std::wstring& text)
{
    ElementRDXDataBlock* block = GetRow(row);
    if (!block)
        return false;
    if (column == 0) {
        text = block->IsDrawFlag() ? L"○" : L"×";
        return true;
    }
    if (column == 1) {
        text = block->GetName();
        return true;
    }
    // Column 2 has no text, as `DrawCell` paints it.
    return false;
}

void TabulaCtrlOperationRDX::SetCellText(int, int, const std::wstring&) {}

bool TabulaCtrlOperationRDX::GetCellColor(int, int, TabulaCellColor&) { return false; }

void TabulaCtrlOperationRDX::OnCellPressed(int row, int column)
{
    if (column == 2)
        openPicker(row);
    else
        HidePicker();
}

void TabulaCtrlOperationRDX::OnCellDoubleClicked(int row, int column)
{
    HidePicker();
    if (column != 0)
        return;
    ElementRDXDataBlock* block = GetRow(row);
    if (!block)
        return;
    block->SetDraw(!block->IsDrawFlag());
    // The rows are rebuilt before the signal goes out, so receivers that query this object see the
    // new state.
    Refresh();
    emit BlocksChanged();
}

void TabulaCtrlOperationRDX::OnCellRightPressed(int, int) {}
void TabulaCtrlOperationRDX::OnCurrentCell(int, int) {}

bool TabulaCtrlOperationRDX::OnKeyDown(int) { return false; }

// Leaves a tenth of the width free at each side and a third of the height above and below. A 100
// by 30 cell at the origin gives a swatch at (10, 10) of 80 by 10.
QRect TabulaCtrlOperationRDX::SwatchRect(const QRect& cell)
{
    const int dx = cell.width() / 10;
    const int dy = cell.height() / 3;
    return QRect(cell.left() + dx, cell.top() + dy, cell.width() - 2 * dx, cell.height() - 2 * dy);
}

bool TabulaCtrlOperationRDX::DrawCell(int row, int column, QPainter* dc, const QRect& rect)
{
    if (column != 2)
        return false;
    ElementRDXDataBlock* block = GetRow(row);
    // Column 2 is reported as drawn even when there is no block or painter, unlike the other
    // columns, which are declined.
    if (!block || !dc)
        return true;
    const QRect frame = SwatchRect(rect);
    dc->fillRect(frame, Qt::black);
    const BrushworkColorData& c = block->VkvAttribute().color;
    // Insetting by 2 pixels on each side leaves the black fill visible as a border.
    dc->fillRect(frame.adjusted(2, 2, -2, -2), QColor(c.red, c.green, c.blue));
    return true;
}

bool TabulaCtrlOperationRDX::DrawRow(int, QPainter*, const QRect&) { return false; }

bool TabulaCtrlOperationRDX::GetRowColor(int, QColor&) { return false; }

void TabulaCtrlOperationRDX::OnBeginScroll() { HidePicker(); }

void TabulaCtrlOperationRDX::OnBeginTrack() { HidePicker(); }

bool TabulaCtrlOperationRDX::SelectAll()
{
    if (!m_grid || m_rows.empty())
        return false;
    m_grid->SelectAll();
    m_grid->Invalidate();
    return true;
}

bool TabulaCtrlOperationRDX::ClearSelection()
{
    if (!m_grid || m_rows.empty())
        return false;
    m_grid->ClearSelAll();
    m_grid->Invalidate();
    return true;
}

// Mode 1 shows the selected blocks and mode 2 hides them; other values are refused before the
// selection is looked at.
bool TabulaCtrlOperationRDX::SetDrawSelected(int mode)
{
    if (mode != 1 && mode != 2)
        return false;
    if (!m_grid || m_grid->GetSelectedCount() <= 0) {
        UtensilPrompt::MessageBox(m_messageParent.data(), L"未選択です");
        return false;
    }
    // Grid row numbers are used directly as indexes into `m_rows`, so all flags are set before
    // `Refresh` rebuilds that list.
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        if (m_grid->IsSelect(row))
            m_rows[row]->SetDraw(mode == 1);
    Refresh();
    emit BlocksChanged();
    return false;
}

void TabulaCtrlOperationRDX::OnShowPane(bool show)
{
    if (!show)
        emit PaneHidden();
}

// Does not fill the rows; that takes a `Refresh` afterwards. A null table is remembered, which
// makes the next `Refresh` produce an empty list, and the picker is left as it was.
bool TabulaCtrlOperationRDX::Bind(GLShapeTable* table)
{
    m_table = table;
    if (!table)
        return false;
    GLColorTable& colors = table->Property().ColorTable();
    m_palette.clear();
    for (short i = 0; i < colors.Count(); ++i) {
        const GLColorInfo* info = colors.Get(i);
        // A missing entry still takes a slot, as 0, to keep palette positions equal to colour
        // table indexes. `ApplySelection` relies on that match.
        m_palette.push_back(info ? static_cast<unsigned>(info->Get()) : 0u);
    }
    // The picker is created and connected once, then reused by later calls, so `BlocksChanged` is
    // not emitted twice per choice.
    if (!m_picker) {
        m_picker = new CComboColorPickerEx(&colors, nullptr);
        connect(m_picker, &CComboColorPickerEx::ColorApplied, this, &TabulaCtrlOperationRDX::BlocksChanged);
    }
    m_picker->SetColorTable(&colors);
    m_picker->SetPaletteRef(m_palette);
    if (m_grid && m_grid->GetListCtrl())
        m_picker->Create(m_grid->GetListCtrl(), 100);
    m_picker->SetCurSel(0);
    m_picker->hide();
    return true;
}

void TabulaCtrlOperationRDX::HidePicker()
{
    if (m_picker)
        m_picker->hide();
}

void TabulaCtrlOperationRDX::openPicker(int row)
{
    ElementRDXDataBlock* block = GetRow(row);
    if (!m_picker || !m_grid || !block)
        return;
    // The palette follows the element table's colours.
    m_picker->SetCurSel(block->Attribute().color);
    m_picker->SetBlock(block);
    QRect cell;
    m_grid->GetCellRect(row, 2, &cell);
    // The picker is laid exactly over the cell, which is why scrolling and column tracking hide
    // it.
    m_picker->setGeometry(cell);
    m_picker->show();
    m_picker->raise();
    m_picker->setFocus();
    m_picker->update();
}
