#pragma once
#include <QColor>

// One column: title, alignment (0 left, 1 right, 2 centre) and width in pixels.
struct TabulaColumnDef
{
    const wchar_t* title = nullptr;
    int align = 0;
    int width = 0;
};

// A cell position.
struct TabulaPos
{
    int row = -1;
    int column = -1;
};

// The two colours of a cell filled by TabulaEvent::GetCellColor.
struct TabulaCellColor
{
    QColor textColor{0, 0, 0};
    QColor bkColor{0, 0, 0};
};

// State of a toolbar command asked through TabulaEvent::OnUpdateCommand.
class TabulaCmdUI
{
public:
    explicit TabulaCmdUI(unsigned id) : m_nID(id) {}
    unsigned GetID() const { return m_nID; }
    void Enable(bool enable = true) { m_enabled = enable; }
    void SetCheck(int check = 1) { m_checked = check != 0; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }

    unsigned m_nID;

private:
    bool m_enabled = true;
    bool m_checked = false;
};

// Cell kinds returned by TabulaEvent::GetCellType.
enum TabulaCellKind : int
{
    TABULA_CELL_NONE = -1,    // cannot become current
    TABULA_CELL_STATIC = 0,   // display only
    TABULA_CELL_EDIT = 1,     // edit box
    TABULA_CELL_CHECK = 2,    // check box
    TABULA_CELL_COMBO = 3,    // editable combo box
    TABULA_CELL_DROPLIST = 4, // drop-down list
};

// Toolbar commands.
enum TabulaCommand : unsigned
{
    TABULA_CMD_PAGEDOWN = 40000,
    TABULA_CMD_PAGEUP = 40001,
    TABULA_CMD_LAST = 40002,
    TABULA_CMD_FIRST = 40003,
    TABULA_CMD_INSERT = 40004,
    TABULA_CMD_DELETE = 40005,
    TABULA_CMD_COPY = 40006,
    TABULA_CMD_PASTE = 40007,
};
