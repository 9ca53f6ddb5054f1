/*
 * Default answers for the grid owner's callbacks, used wherever an owner overrides nothing. With
 * these alone a cell is display-only and shows no text, row changes are allowed, and drawing,
 * colours, keys, commands and header clicks fall back to the grid's own handling, because false
 * there means the owner did not deal with the matter. The notifications do nothing.
 */
#include "TabulaEvent.h"

TabulaEvent::~TabulaEvent() = default;

// Zero is TABULA_CELL_STATIC: such a cell can become current but gets no editor.
int TabulaEvent::GetCellType(TabulaCtrl*, int, int) { return 0; }
bool TabulaEvent::GetCellText(TabulaCtrl*, int, int, std::wstring&) { return false; }
void TabulaEvent::SetCellText(TabulaCtrl*, int, int, const std::wstring&) {}
void TabulaEvent::OnCurrentCell(TabulaCtrl*, int, int) {}
bool TabulaEvent::CanDeleteRow(TabulaCtrl*, int) { return true; }
// True reports the row as removed. The grid then lowers its own row count, unless the owner
// already changed it during the call.
bool TabulaEvent::DeleteRow(TabulaCtrl*, int) { return true; }
bool TabulaEvent::CanInsertRow(TabulaCtrl*, int) { return true; }
bool TabulaEvent::InsertRow(TabulaCtrl*, int) { return true; }
bool TabulaEvent::CanAddRow(TabulaCtrl*, int) { return true; }
bool TabulaEvent::AddRow(TabulaCtrl*, int) { return true; }
void TabulaEvent::OnKey(TabulaCtrl*, int) {}
bool TabulaEvent::GetCellColor(TabulaCtrl*, int, int, TabulaCellColor&) { return false; }
void TabulaEvent::OnFocus(TabulaCtrl*, bool) {}
void TabulaEvent::OnCellPressed(TabulaCtrl*, int, int) {}
void TabulaEvent::OnCellDoubleClicked(TabulaCtrl*, int, int) {}
void TabulaEvent::OnCellRightPressed(TabulaCtrl*, int, int) {}
bool TabulaEvent::OnCommand(TabulaCtrl*, unsigned) { return false; }
bool TabulaEvent::OnUpdateCommand(TabulaCtrl*, TabulaCmdUI*) { return false; }
bool TabulaEvent::OnKeyDown(TabulaCtrl*, int) { return false; }
void TabulaEvent::PrepareEditor(TabulaCtrl*, int, int, QComboBox*) {}
bool TabulaEvent::OnHeaderClick(TabulaCtrl*, int) { return false; }
bool TabulaEvent::DrawRow(TabulaCtrl*, int, QPainter*, const QRect&, bool) { return false; }
bool TabulaEvent::DrawCell(TabulaCtrl*, int, int, QPainter*, const QRect&, bool) { return false; }
bool TabulaEvent::GetRowColor(TabulaCtrl*, int, bool, QColor&) { return false; }
bool TabulaEvent::GetCellBkColor(TabulaCtrl*, int, int, bool, QColor&) { return false; }
bool TabulaEvent::GetCellTextColor(TabulaCtrl*, int, int, bool, QColor&) { return false; }
void TabulaEvent::OnItemChanged(TabulaCtrl*, int) {}
void TabulaEvent::OnBeginScroll() {}
void TabulaEvent::OnEndScroll() {}
void TabulaEvent::OnBeginTrack() {}
