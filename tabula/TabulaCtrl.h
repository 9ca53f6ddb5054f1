#pragma once
#include "TabulaTypes.h"

#include <QFont>
#include <QRect>
#include <QSize>

class QToolBar;
class QWidget;
class CTabulaWnd;
class TabulaEvent;

// Virtual grid control. The control exists before its window: Create() makes the
// base window with its toolbar and list. Rows and columns are 0-based; rectangles
// are in the list window's coordinates (the column header, when shown, lies at
// its top).
//
//   TabulaCtrl grid;
//   grid.SetEvent(&owner);                  // owner derives from TabulaEvent
//   grid.Create(parent, QRect(0, 0, 1, 1), 100, false);
//   grid.AddColumn(L"名前", 0, 19 * grid.GetCharWidthW());
//   grid.SetCount(n);
class TabulaCtrl
{
public:
    TabulaCtrl();
    virtual ~TabulaCtrl();
    TabulaCtrl(const TabulaCtrl&) = delete;
    TabulaCtrl& operator=(const TabulaCtrl&) = delete;

    bool Create(QWidget* parent, const QRect& rect, unsigned id, bool noHeader);
    void ShowHeader(bool show);
    void AdjustLayout();

    void AddColumn(const wchar_t* title, int align, int width);
    void AddColumn(const TabulaColumnDef& def);
    void SetColumn(int index, const wchar_t* title, int align, int width);
    void SetColumn(int index, const TabulaColumnDef& def);
    int GetColumnCount() const;
    // title points into a buffer shared by all grids, valid until the next call.
    bool GetColumnDef(int index, TabulaColumnDef* def) const;

    int GetCount() const;
    void SetCount(int count);

    bool GetPos(TabulaPos* pos) const;
    void SetPos(const TabulaPos& pos);

    int GetSelectedCount() const;
    int GetNextSelectedItem(int after) const;
    bool IsSelect(int row) const;
    void Select(int row, bool focus);
    void ClearSelect(int row);
    void SelectAll();
    void ClearSelAll();
    void SingleSel(bool single);
    void SetMultiSelect(bool multi);
    bool IsMultiSelect() const;

    bool Delete(int row);
    bool Insert(int row);
    bool Append();

    void UpdateItem();
    void ResetItem();
    void ResetItem(int row);

    void SetEvent(TabulaEvent* event);
    TabulaEvent* GetEvent() const;
    void SetFont(const QFont& font);
    void SetFocus();
    // The active in-place editor (kinds 1-4), null otherwise.
    QWidget* GetCellWnd() const;

    void ShowToolBar(bool show);
    bool IsToolBarVisible() const;
    QToolBar* GetToolBar() const;
    void EnableInsDel(bool enable);
    bool IsEnableInsDel() const;

    bool IsSkipColumn(int column) const;
    void SetSkipColumn(int column, bool skip);

    void MoveRight(bool append);
    void MoveLeft();
    void MoveUp();
    void MoveDown();
    void PageUp(bool moveCurrent);
    void PageDown(bool moveCurrent);
    void MoveTopPage();
    void MoveLastPage();

    void SetDoubleBuffer(bool on);
    void SetCtrlKey(bool on);
    void SetItemHeight(int height);

    int GetCharWidthW() const;
    bool GetTextSize(QSize& size) const;
    bool GetSheetRect(QRect* rect) const;
    void GetCellRect(int row, int column, QRect* rect) const;

    void Invalidate();
    unsigned GetID() const;

    // The base window (parent of toolbar and list), the list window.
    QWidget* GetBaseWnd() const;
    QWidget* GetListCtrl() const;

    // Copy the selected rows to the clipboard, paste the clipboard at the current row.
    void Copy();
    void Paste();
    // Run a toolbar command as its button does.
    void DoCommand(unsigned id);

private:
    CTabulaWnd* m_wnd;
};
