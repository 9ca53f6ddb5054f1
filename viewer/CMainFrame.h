#pragma once
// The main window: ribbon, 3D view, data list pane, status bar; forwards the viewer's
// commands to its Manager.

#include <GMatrix3d.h>

#include <QMainWindow>
#include <QPoint>

#include <functional>
#include <string>

class CVelkoraViewerView;
class Manager;
class QAction;
class QMenu;
class RibbonBar;
class RibbonButton;
struct RibbonCmdUI;
struct ViewerOptions;

class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    Manager& GetManager() const { return *m_manager; }
    RibbonBar* GetRibbonBar() const { return m_ribbon; }
    void SetView(CVelkoraViewerView* view);
    CVelkoraViewerView* GetView() const { return m_view; }

    // Ribbon, looks, manager set-up, tooltips, title (everything before the first load).
    bool SetUpFrame();
    // The first load: the folder of the command line, or the folder prompt.
    bool StartFirstLoad(const ViewerOptions& options);

    // Command routing: true when the command is the frame's.
    bool OnCmdMsg(unsigned id);
    // The enable and check rules.
    void OnUpdateCmdUI(RibbonCmdUI& ui) const;

    unsigned GetApplicationLook() const { return m_appLook; }
    void OnApplicationLook(unsigned id);

    // What the about box does; tests replace it.
    void SetAboutHandler(std::function<void()> handler);

    // Popup menu 119 ("編集") of the view, opened at a window point of the view.
    void ShowEditMenu(QPoint viewPoint);
    QMenu* GetEditMenu() const { return m_editMenu; }
    // The "操作方法" window, once it has been opened.
    QWidget* GetHelpWindow() const { return m_help; }
    // Makes the toggle buttons' texts tell the state they check (after loads that failed too).
    void SyncToggleTexts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleDataList();
    void setButtonText(unsigned id, const std::wstring& text);
    void showAbout();
    void applyLook();
    void toggle2D();
    void showOperationHelp();
    // Right-button releases on the view that end no drag open the edit menu.
    void viewMouseEvent(QEvent* event);

    Manager* m_manager;
    RibbonBar* m_ribbon = nullptr;
    CVelkoraViewerView* m_view = nullptr;
    QAction* m_load110 = nullptr;
    QAction* m_load100 = nullptr;
    unsigned m_appLook;
    bool m_inPreTranslate = false;
    std::function<void()> m_about;
    QMenu* m_editMenu = nullptr;
    QPoint m_menuPoint;
    QPoint m_rightPress;
    bool m_rightDrag = false;
    QWidget* m_viewPane = nullptr;
    QWidget* m_help = nullptr;
    GMatrix3d m_eye3d; // the 3D camera while the 2D view is shown
};
