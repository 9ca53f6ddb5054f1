#pragma once
// The data list pane: a dock widget with a toolbar and a grid of one row per data block.

#include <TabulaEvent.h>

#include <QDockWidget>

class QMainWindow;
class QToolBar;
class TabulaCtrl;
class TabulaCtrlOperationRDX;

class BaseViewPane : public QDockWidget, public TabulaEvent
{
    Q_OBJECT
public:
    enum : unsigned
    {
        IDR_TOOLBAR = 15000,
        ID_SELECT_ALL = 33771,
        ID_SELECT_NONE = 33772,
        ID_SHOW_SELECTED = 33773,
        ID_HIDE_SELECTED = 33774,
        IDC_GRID = 100,
    };

    explicit BaseViewPane(QWidget* parent = nullptr);
    ~BaseViewPane() override;

    // Makes the pane's windows: toolbar, grid with its three columns.
    bool Create(const std::wstring& caption, QMainWindow* frame);
    bool IsCreated() const { return m_created; }

    void SetFrame(QMainWindow* frame) { m_frame = frame; }
    QMainWindow* GetFrame() const { return m_frame; }
    void SetOperation(TabulaCtrlOperationRDX* operation) { m_operation = operation; }
    TabulaCtrlOperationRDX* GetOperation() const { return m_operation; }
    TabulaCtrl& GetTabulaCtrl();
    QToolBar* GetToolBar() const { return m_toolbar; }
    QAction* GetToolBarAction(unsigned id) const;

    // Pane commands (toolbar 15000); every command arriving here stops here.
    using TabulaEvent::OnCommand;
    bool OnCommand(unsigned id);
    void AdjustLayout();

    // TabulaEvent
    int GetCellType(TabulaCtrl* ctrl, int row, int column) override;
    bool GetCellText(TabulaCtrl* ctrl, int row, int column, std::wstring& text) override;
    void SetCellText(TabulaCtrl* ctrl, int row, int column, const std::wstring& text) override;
    void OnCurrentCell(TabulaCtrl* ctrl, int row, int column) override;
    bool GetCellColor(TabulaCtrl* ctrl, int row, int column, TabulaCellColor& colours) override;
    void OnCellPressed(TabulaCtrl* ctrl, int row, int column) override;
    void OnCellDoubleClicked(TabulaCtrl* ctrl, int row, int column) override;
    void OnCellRightPressed(TabulaCtrl* ctrl, int row, int column) override;
    bool OnKeyDown(TabulaCtrl* ctrl, int key) override;
    bool DrawRow(TabulaCtrl* ctrl, int row, QPainter* dc, const QRect& rect, bool selected) override;
    bool DrawCell(TabulaCtrl* ctrl, int row, int column, QPainter* dc, const QRect& rect,
                  bool selected) override;
    bool GetRowColor(TabulaCtrl* ctrl, int row, bool selected, QColor& colour) override;
    void OnBeginScroll() override;
    void OnBeginTrack() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMainWindow* m_frame = nullptr;
    TabulaCtrlOperationRDX* m_operation = nullptr;
    QWidget* m_body = nullptr;
    QToolBar* m_toolbar = nullptr;
    TabulaCtrl* m_grid;
    bool m_created = false;
};
