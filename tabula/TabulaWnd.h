#pragma once
// Internal: the grid's windows and state. Not part of the public interface.
#include "TabulaTypes.h"

#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QHeaderView;
class QLineEdit;
class QMouseEvent;
class QKeyEvent;
class QPainter;
class QScrollBar;
class QToolBar;
class QTouchEvent;
class TabulaCtrl;
class TabulaEvent;
class CTabulaWnd;

// Column titles and alignments for the header view.
class TabulaHeaderModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString title;
        int align = 0;
    };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(const QString& title, int align);
    void Set(int index, const QString& title, int align);
    const std::vector<Column>& Columns() const { return m_columns; }

private:
    std::vector<Column> m_columns;
};

// The list window: paints rows, hosts header, scroll bars and editors; input goes to CTabulaWnd.
class TabulaListWidget : public QWidget
{
    Q_OBJECT
public:
    TabulaListWidget(CTabulaWnd* owner, QWidget* parent);
    ~TabulaListWidget() override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    CTabulaWnd* m_owner;
};

// The base window: toolbar above the list.
class TabulaBaseWidget : public QWidget
{
    Q_OBJECT
public:
    TabulaBaseWidget(CTabulaWnd* owner, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    CTabulaWnd* m_owner;
};

class CTabulaWnd : public QObject
{
    Q_OBJECT
public:
    explicit CTabulaWnd(TabulaCtrl* ctrl);
    ~CTabulaWnd() override;

    bool Create(QWidget* parent, const QRect& rect);

    // --- state record ---
    TabulaCtrl* m_ctrl;
    QPointer<TabulaBaseWidget> m_base;
    QToolBar* m_toolbar = nullptr;
    TabulaListWidget* m_list = nullptr;
    TabulaEvent* m_event = nullptr;
    bool m_noHeader = false;
    unsigned m_id = 0;
    bool m_toolbarShown = false;
    bool m_insDel = false;
    bool m_single = false;

    // --- list state ---
    int m_count = 0;
    std::vector<char> m_sel;
    int m_focusRow = -1;
    int m_selMark = -1;
    int m_top = 0;
    int m_hoff = 0;
    int m_curRow = -1, m_curCol = -1;
    int m_pressRow = -1, m_pressCol = -1; // the pressed row is also the anchor
    int m_reachRow = -1;
    std::array<bool, 128> m_skip{};
    std::array<bool, 128> m_headerToggle{};
    int m_editKind = 0, m_editRow = -1, m_editCol = -1;
    std::wstring m_editStart;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_check = nullptr;
    QComboBox* m_combo = nullptr;
    QComboBox* m_drop = nullptr;
    QHeaderView* m_header = nullptr;
    TabulaHeaderModel* m_model = nullptr;
    QScrollBar* m_vbar = nullptr;
    QScrollBar* m_hbar = nullptr;
    QFont m_font;
    bool m_fontSet = false;
    bool m_multi = false;
    bool m_doubleBuffer = false;
    int m_itemHeight = 0;
    bool m_touch = false;
    bool m_contact = false;   // a touch began and has not ended
    QBasicTimer m_touchTimer; // ticks the list while the touch flag is on
    QPoint m_touchLast, m_touchDown;
    int m_touchRow = -1;
    qint64 m_touchTime = 0;
    bool m_ctrlEmu = false;
    bool m_headerPressed = false, m_tracking = false;
    bool m_inEvent = false;
    Qt::KeyboardModifiers m_eventMods;
    bool m_syncingBars = false;

    // --- geometry ---
    int HeaderHeight() const;
    QRect ClientRect() const; // list area without the scroll bars
    QRect RowArea() const;    // client area below the header
    int RowHeight() const;
    int RowsPerPage() const;
    int TotalWidth() const;
    int ColumnCount() const;
    QRect RowRect(int row) const;
    QRect CellRect(int row, int column) const;
    bool HitTest(const QPoint& p, int* row, int* column) const;
    int LastVisibleRow() const { return m_top + RowsPerPage() - 1; }
    void Layout();
    void LayoutList();
    void UpdateScrollBars();

    // --- cells ---
    int CellKind(int row, int column);
    bool IsSkipped(int column) const { return column >= 0 && column < 128 && m_skip[column]; }
    bool Enterable(int row, int column);
    bool SearchForward(int row, int column, bool append, TabulaPos* found);
    bool SearchBackward(int row, int column, TabulaPos* found);
    // The physical modifiers (of the event being handled, else queried): the Control
    // emulation is added only to touch presses.
    Qt::KeyboardModifiers Modifiers() const;

    // --- selection ---
    void SetCount(int count);
    void SelectRow(int row, bool focus);
    void DeselectRow(int row);
    void DeselectAll();
    int SelectedCount() const;
    void RedrawRow(int row);
    void RedrawRows(int first, int last);

    // --- current cell ---
    void MakeCurrent(int row, int column, bool ensureVisible);
    void MoveTo(const TabulaPos& pos, bool ensureVisible);
    bool EnsureRowVisible(int row);
    void SetTop(int top);
    void ScrollHorz(int dx);
    void MoveRight(bool append);
    void MoveLeft();
    void MoveUp();
    void MoveDown();
    void PageUp(bool moveCurrent);
    void PageDown(bool moveCurrent);
    void MoveEdgeColumn(bool last);

    // --- editors ---
    QWidget* EditorWidget(int kind) const;
    QWidget* ActiveEditor() const { return EditorWidget(m_editKind); }
    bool EditorVisible() const;
    void HideEditor();
    void ShowEditor();
    void Commit();
    void ResetItem(int row);
    void PlaceEditor();
    // The editor's rectangle on a cell: the cell, for a combo box with a selection
    // field of the cell height - 6.
    QRect EditorRect(QWidget* w, const QRect& cell) const;
    // Whether the keyboard focus is in one of the editors.
    bool FocusInEditor() const;
    QString EditorText() const;
    void FillEditor(const QString& text);

    // --- input ---
    bool HandleKey(QKeyEvent* e, QWidget* source);
    void Navigate(int key);
    void Press(const QPoint& p, Qt::MouseButton button, bool dbl, Qt::KeyboardModifiers mods,
               bool touch = false);
    void Release(const QPoint& p);
    void Drag(const QPoint& p);
    void HeaderClick(int column);
    bool Touch(QTouchEvent* e);
    void TimerTick();
    bool ToolTip(QEvent* e);
    void FocusIn();
    void FocusOut();

    // --- commands ---
    void Copy();
    void Paste();
    bool Insert(int row);
    bool Delete(int row);
    bool Append();
    void DoCommand(unsigned id);
    void RunCommand(unsigned id);
    void UpdateCommands();
    void BuildToolBar();
    void SetInsDelButtons(bool on);

    // --- drawing ---
    void Paint(QPainter& p);
    void DrawRow(QPainter& p, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
