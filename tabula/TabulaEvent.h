/*
 * Callback interface between the grid and the object that owns its data. The grid asks for a
 * cell's kind and text when it draws, edits or copies, and hands edited text back. Calls that
 * return bool grant permission, report that a value was filled in, or tell the grid to leave out
 * its own handling. Row changes take two steps: first the question whether the change is allowed,
 * then the change itself.
 */
#pragma once
#include "TabulaTypes.h"

#include <QColor>
#include <QRect>
#include <string>

class QComboBox;
class QPainter;
class TabulaCtrl;

// The grid's owner: supplies cells and hears about clicks, edits and row changes.
// Every operation has a default, so an owner overrides only what it needs.
// Keys are Qt key codes (Qt::Key).
class TabulaEvent
{
public:
    virtual ~TabulaEvent();

    virtual int GetCellType(TabulaCtrl* ctrl, int row, int column);
    virtual bool GetCellText(TabulaCtrl* ctrl, int row, int column, std::wstring& text);
    virtual void SetCellText(TabulaCtrl* ctrl, int row, int column, const std::wstring& text);
    virtual void OnCurrentCell(TabulaCtrl* ctrl, int row, int column);
    virtual bool CanDeleteRow(TabulaCtrl* ctrl, int row);
    virtual bool DeleteRow(TabulaCtrl* ctrl, int row);
    virtual bool CanInsertRow(TabulaCtrl* ctrl, int row);
    virtual bool InsertRow(TabulaCtrl* ctrl, int row);
    virtual bool CanAddRow(TabulaCtrl* ctrl, int row);
    virtual bool AddRow(TabulaCtrl* ctrl, int row);
    virtual void OnKey(TabulaCtrl* ctrl, int key);
    virtual bool GetCellColor(TabulaCtrl* ctrl, int row, int column, TabulaCellColor& colours);
    virtual void OnFocus(TabulaCtrl* ctrl, bool gained);
    virtual void OnCellPressed(TabulaCtrl* ctrl, int row, int column);
    virtual void OnCellDoubleClicked(TabulaCtrl* ctrl, int row, int column);
    virtual void OnCellRightPressed(TabulaCtrl* ctrl, int row, int column);
    virtual bool OnCommand(TabulaCtrl* ctrl, unsigned id);
    virtual bool OnUpdateCommand(TabulaCtrl* ctrl, TabulaCmdUI* state);
    virtual bool OnKeyDown(TabulaCtrl* ctrl, int key);
    // Called for combo and drop-down cells before their text is loaded, with a list that has just
    // been cleared, so the owner adds the items here.
    virtual void PrepareEditor(TabulaCtrl* ctrl, int row, int column, QComboBox* combo);
    virtual bool OnHeaderClick(TabulaCtrl* ctrl, int column);
    virtual bool DrawRow(TabulaCtrl* ctrl, int row, QPainter* dc, const QRect& rect, bool selected);
    virtual bool DrawCell(TabulaCtrl* ctrl, int row, int column, QPainter* dc, const QRect& rect,
                          bool selected);
    virtual bool GetRowColor(TabulaCtrl* ctrl, int row, bool selected, QColor& colour);
    // Asked after GetCellColor, so a background given here is painted over that one.
    virtual bool GetCellBkColor(TabulaCtrl* ctrl, int row, int column, bool selected, QColor& colour);
    virtual bool GetCellTextColor(TabulaCtrl* ctrl, int row, int column, bool selected, QColor& colour);
    virtual void OnItemChanged(TabulaCtrl* ctrl, int row);
    virtual void OnBeginScroll();
    virtual void OnEndScroll();
    virtual void OnBeginTrack();
};
