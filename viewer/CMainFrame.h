#pragma once
// The main window: ribbon, 3D view, data list pane, status bar; forwards the viewer's
// commands to its Manager.

#include <QMainWindow>

#include <functional>
#include <string>

class CVelkoraViewerView;
class Manager;
class QAction;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleDataList();
    void setButtonText(unsigned id, const std::wstring& text);
    void showAbout();
    void applyLook();

    Manager* m_manager;
    RibbonBar* m_ribbon = nullptr;
    CVelkoraViewerView* m_view = nullptr;
    QAction* m_load110 = nullptr;
    QAction* m_load100 = nullptr;
    unsigned m_appLook;
    bool m_inPreTranslate = false;
    std::function<void()> m_about;
};
