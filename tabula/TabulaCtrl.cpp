/*
 * Puts the grid's public calls through to one CTabulaWnd, which holds the widgets, the selection,
 * the current cell and the settings. This layer checks arguments and tests whether the widget
 * concerned exists. Several setters store their value first and refresh the widgets only if they
 * are there, so they can run before Create. Adding or changing columns needs the header model and
 * does nothing without it.
 */
#include "TabulaCtrl.h"

#include "TabulaEvent.h"
#include "TabulaWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace {

// Column titles read back by GetColumnDef, shared by all grids.
wchar_t g_titleBuffer[126];

} // namespace

// The CTabulaWnd lives as long as the grid, so the methods use m_wnd without a null test; it is
// the widgets inside it that may be missing.
TabulaCtrl::TabulaCtrl() : m_wnd(new CTabulaWnd(this)) {}

TabulaCtrl::~TabulaCtrl() { delete m_wnd; }

bool TabulaCtrl::Create(QWidget* parent, const QRect& rect, unsigned id, bool noHeader)
{
    // Both values are stored first so that they are in place while Create builds the widgets.
    m_wnd->m_noHeader = noHeader;
    m_wnd->m_id = id;
    return m_wnd->Create(parent, rect);
}

void TabulaCtrl::ShowHeader(bool show)
{
    m_wnd->m_noHeader = !show;
    if (m_wnd->m_list)
        m_wnd->LayoutList();
}

void TabulaCtrl::AdjustLayout()
{
    if (!m_wnd->m_base)
        return;
    // The base widget fills its parent; Layout then arranges what is inside it. Without a parent
    // the base keeps its own geometry.
    if (QWidget* parent = m_wnd->m_base->parentWidget())
        m_wnd->m_base->setGeometry(parent->rect());
    m_wnd->Layout();
}

void TabulaCtrl::AddColumn(const wchar_t* title, int align, int width)
{
    if (!m_wnd->m_model)
        return;
    // 0 left, 1 right, any other code centred (as SetColumn).
    m_wnd->m_model->Append(QString::fromWCharArray(title ? title : L""),
                           (align == 0 || align == 1) ? align : 2);
    // The model has to grow first, because the new column is the last one: with three columns its
    // index is 2. A negative width becomes 0.
    m_wnd->m_header->resizeSection(m_wnd->ColumnCount() - 1, std::max(0, width));
    m_wnd->LayoutList();
}

void TabulaCtrl::AddColumn(const TabulaColumnDef& def) { AddColumn(def.title, def.align, def.width); }

void TabulaCtrl::SetColumn(int index, const wchar_t* title, int align, int width)
{
    // An index past the end is ignored, so this changes existing columns and never adds one.
    if (!m_wnd->m_model || index < 0 || index >= GetColumnCount())
        return;
    const int a = (align == 0 || align == 1) ? align : 2;
    m_wnd->m_model->Set(index, QString::fromWCharArray(title ? title : L""), a);
    m_wnd->m_header->resizeSection(index, std::max(0, width));
    m_wnd->LayoutList();
}

void TabulaCtrl::SetColumn(int index, const TabulaColumnDef& def)
{
    SetColumn(index, def.title, def.align, def.width);
}

int TabulaCtrl::GetColumnCount() const { return m_wnd->ColumnCount(); }

bool TabulaCtrl::GetColumnDef(int index, TabulaColumnDef* def) const
{
    if (!def || !m_wnd->m_model || index < 0 || index >= GetColumnCount())
        return false;
    const TabulaHeaderModel::Column& c = m_wnd->m_model->Columns()[static_cast<size_t>(index)];
    const std::wstring t = c.title.toStdWString();
    // The buffer has 126 places, one of them for the closing null: a title of 200 characters comes
    // back as its first 125.
    const size_t n = std::min<size_t>(t.size(), std::size(g_titleBuffer) - 1);
    std::copy_n(t.begin(), n, g_titleBuffer);
    g_titleBuffer[n] = 0;
    // The caller gets a pointer into the shared buffer, so it must copy the title before the next
    // GetColumnDef on this or another grid.
    def->title = g_titleBuffer;
    def->align = (c.align == 0 || c.align == 1) ? c.align : 2;
    // This is the header's present width, which may differ from the one given when the column was
    // added.
    def->width = m_wnd->m_header->sectionSize(index);
    return true;
}

int TabulaCtrl::GetCount() const { return m_wnd->m_count; }

void TabulaCtrl::SetCount(int count) { m_wnd->SetCount(count); }

// The position is filled in even when the result is false; a row or column of −1 then means there
// is no current one.
bool TabulaCtrl::GetPos(TabulaPos* pos) const
{
    if (!pos)
        return false;
    pos->row = m_wnd->m_curRow;
    pos->column = m_wnd->m_curCol;
    return m_wnd->m_curRow != -1 && m_wnd->m_curCol != -1;
}

void TabulaCtrl::SetPos(const TabulaPos& pos)
{
    if (pos.row < 0 || pos.column < 0)
        return;
    // The requested cell is only where the search starts. The grid moves to the cell SearchForward
    // finds, and stays put when it finds none.
    TabulaPos found;
    if (m_wnd->SearchForward(pos.row, pos.column, false, &found))
        m_wnd->MoveTo(found, true);
}

int TabulaCtrl::GetSelectedCount() const { return m_wnd->SelectedCount(); }

// The search begins after the given row, so a loop starts with −1 and passes each result back in.
// With rows 2 and 5 selected it yields 2, 5 and then −1.
int TabulaCtrl::GetNextSelectedItem(int after) const
{
    for (int r = std::max(0, after + 1); r < m_wnd->m_count; ++r)
        if (m_wnd->m_sel[static_cast<size_t>(r)])
            return r;
    return -1;
}

bool TabulaCtrl::IsSelect(int row) const
{
    return row >= 0 && row < m_wnd->m_count && m_wnd->m_sel[static_cast<size_t>(row)];
}

void TabulaCtrl::Select(int row, bool focus) { m_wnd->SelectRow(row, focus); }

void TabulaCtrl::ClearSelect(int row)
{
    m_wnd->DeselectRow(row);
    // The test for row >= 0 matters because m_curRow is −1 without a current row; a call with −1
    // would otherwise match it and hide the editor.
    if (row >= 0 && row == m_wnd->m_curRow)
        m_wnd->HideEditor();
}

void TabulaCtrl::SelectAll()
{
    for (int r = 0; r < m_wnd->m_count; ++r)
        if (!m_wnd->m_sel[static_cast<size_t>(r)])
            m_wnd->SelectRow(r, false);
}

void TabulaCtrl::ClearSelAll() { m_wnd->DeselectAll(); }

// This flag and the one of SetMultiSelect are independent: setting either leaves the other, and
// the rows already selected, as they are.
void TabulaCtrl::SingleSel(bool single) { m_wnd->m_single = single; }

void TabulaCtrl::SetMultiSelect(bool multi) { m_wnd->m_multi = multi; }

bool TabulaCtrl::IsMultiSelect() const { return m_wnd->m_multi; }

bool TabulaCtrl::Delete(int row) { return m_wnd->Delete(row); }

bool TabulaCtrl::Insert(int row) { return m_wnd->Insert(row); }

bool TabulaCtrl::Append() { return m_wnd->Append(); }

void TabulaCtrl::UpdateItem() { m_wnd->Commit(); }

void TabulaCtrl::ResetItem() { m_wnd->ResetItem(m_wnd->m_curRow); }

void TabulaCtrl::ResetItem(int row) { m_wnd->ResetItem(row); }

void TabulaCtrl::SetEvent(TabulaEvent* event)
{
    m_wnd->m_event = event;
    if (m_wnd->m_list) {
        // A new event object can give different cells and commands, so both are refreshed.
        m_wnd->UpdateCommands();
        m_wnd->m_list->update();
    }
}

TabulaEvent* TabulaCtrl::GetEvent() const { return m_wnd->m_event; }

void TabulaCtrl::SetFont(const QFont& font)
{
    m_wnd->m_font = font;
    m_wnd->m_fontSet = true;
    if (!m_wnd->m_list)
        return;
    m_wnd->m_list->setFont(font);
    m_wnd->m_header->setFont(font);
    // The casts give the four editors one common type, which the braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(m_wnd->m_edit), static_cast<QWidget*>(m_wnd->m_check),
                       static_cast<QWidget*>(m_wnd->m_combo), static_cast<QWidget*>(m_wnd->m_drop)})
        w->setFont(font);
    m_wnd->LayoutList();
}

void TabulaCtrl::SetFocus()
{
    CTabulaWnd* w = m_wnd;
    if (!w->m_list)
        return;
    w->m_list->setFocus(Qt::OtherFocusReason);
    if (w->m_curRow >= 0 && w->m_curCol >= 0) {
        TabulaPos p;
        if (w->SearchForward(w->m_curRow, w->m_curCol, false, &p))
            w->MoveTo(p, false);
        // The row is read again here because MoveTo may have changed it.
        w->SelectRow(w->m_curRow, true);
    }
}

QWidget* TabulaCtrl::GetCellWnd() const { return m_wnd->ActiveEditor(); }

void TabulaCtrl::ShowToolBar(bool show)
{
    // The wish is kept even without a tool bar, and IsToolBarVisible reports this flag, not the
    // widget's state.
    m_wnd->m_toolbarShown = show;
    if (m_wnd->m_toolbar) {
        m_wnd->m_toolbar->setVisible(show);
        m_wnd->UpdateCommands();
        m_wnd->Layout();
    }
}

bool TabulaCtrl::IsToolBarVisible() const { return m_wnd->m_toolbarShown; }

QToolBar* TabulaCtrl::GetToolBar() const { return m_wnd->m_toolbar; }

void TabulaCtrl::EnableInsDel(bool enable)
{
    // Leaving early keeps SetInsDelButtons from running twice for the same state.
    if (m_wnd->m_insDel == enable)
        return;
    m_wnd->m_insDel = enable;
    if (m_wnd->m_toolbar)
        m_wnd->SetInsDelButtons(enable);
}

bool TabulaCtrl::IsEnableInsDel() const { return m_wnd->m_insDel; }

bool TabulaCtrl::IsSkipColumn(int column) const { return m_wnd->IsSkipped(column); }

void TabulaCtrl::SetSkipColumn(int column, bool skip)
{
    // The limit is the fixed range 0 to 127, not the number of columns, so a column can be marked
    // before it is added.
    if (column < 0 || column >= 128)
        return;
    const size_t c = static_cast<size_t>(column);
    if (m_wnd->m_skip[c] == skip)
        return;
    m_wnd->m_skip[c] = skip;
    // The toggle flips once per real change, so skipping a column and then unskipping it brings
    // the toggle back to where it was.
    m_wnd->m_headerToggle[c] = !m_wnd->m_headerToggle[c];
    if (m_wnd->m_list)
        m_wnd->m_list->update();
}

void TabulaCtrl::MoveRight(bool append) { m_wnd->MoveRight(append); }
void TabulaCtrl::MoveLeft() { m_wnd->MoveLeft(); }
void TabulaCtrl::MoveUp() { m_wnd->MoveUp(); }
void TabulaCtrl::MoveDown() { m_wnd->MoveDown(); }
void TabulaCtrl::PageUp(bool moveCurrent) { m_wnd->PageUp(moveCurrent); }
void TabulaCtrl::PageDown(bool moveCurrent) { m_wnd->PageDown(moveCurrent); }
void TabulaCtrl::MoveTopPage() { m_wnd->EnsureRowVisible(0); }
// On an empty grid this passes −1 as the row.
void TabulaCtrl::MoveLastPage() { m_wnd->EnsureRowVisible(m_wnd->m_count - 1); }

void TabulaCtrl::SetDoubleBuffer(bool on) { m_wnd->m_doubleBuffer = on; }

void TabulaCtrl::SetCtrlKey(bool on) { m_wnd->m_ctrlEmu = on; }

void TabulaCtrl::SetItemHeight(int height)
{
    m_wnd->m_itemHeight = std::max(0, height);
    m_wnd->LayoutList();
}

int TabulaCtrl::GetCharWidthW() const
{
    if (!m_wnd->m_list)
        return 0;
    const QFontMetrics fm(m_wnd->m_font);
    // Two full-width characters divided by four give half of one: 32 pixels for the pair give 8.
    // GetTextSize halves the same pair and so reports a whole character.
    return fm.horizontalAdvance(QString::fromStdWString(L"麒麟")) / 4;
}

bool TabulaCtrl::GetTextSize(QSize& size) const
{
    if (!m_wnd->m_list)
        return false;
    const QFontMetrics fm(m_wnd->m_font);
    const QSize s = fm.size(Qt::TextSingleLine, QString::fromStdWString(L"麒麟"));
    size = QSize(s.width() / 2, s.height());
    return true;
}

bool TabulaCtrl::GetSheetRect(QRect* rect) const
{
    if (!rect || !m_wnd->m_list)
        return false;
    QRect r = m_wnd->ClientRect();
    // Each column adds one pixel and the borders four: 3 columns totalling 300 with a 16 pixel
    // scroll bar make 323.
    const int sbw = m_wnd->m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width every column needs, scroll bar and borders included.
    r.setWidth(GetColumnCount() + sbw + m_wnd->TotalWidth() + 4);
    // The rectangle grows upwards by the tool bar's preferred height, so a top of 0 with a 28
    // pixel bar becomes −28.
    if (m_wnd->m_toolbar && m_wnd->m_toolbarShown)
        r.setTop(r.top() - m_wnd->m_toolbar->sizeHint().height());
    *rect = r;
    return true;
}

// Before the list exists the result is an empty rectangle, so the caller's variable is set in
// either case.
void TabulaCtrl::GetCellRect(int row, int column, QRect* rect) const
{
    if (rect)
        *rect = m_wnd->m_list ? m_wnd->CellRect(row, column) : QRect();
}

void TabulaCtrl::Invalidate()
{
    // This schedules a repaint and returns; the cells are drawn later from the event loop.
    if (m_wnd->m_list)
        m_wnd->m_list->update();
}

unsigned TabulaCtrl::GetID() const { return m_wnd->m_id; }

QWidget* TabulaCtrl::GetBaseWnd() const { return m_wnd->m_base; }

// The result can be null, as the other methods here allow for by testing this pointer before use.
QWidget* TabulaCtrl::GetListCtrl() const { return m_wnd->m_list; }

void TabulaCtrl::Copy() { m_wnd->Copy(); }

void TabulaCtrl::Paste() { m_wnd->Paste(); }

void TabulaCtrl::DoCommand(unsigned id) { m_wnd->DoCommand(id); }
