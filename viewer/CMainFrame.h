#pragma once
// The main window: ribbon, 3D view, data list pane, status bar; forwards the viewer's
// commands to its Manager.

#include <GMatrix3d.h>
#include <VelkoraReadFolder.h>

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class CVelkoraViewerView;
class Manager;
class FolderWatcher;
class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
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

    // The recent folders, newest first, with the layout each was read in (at most eight).
    struct RecentFolder
    {
        std::wstring folder;
        VelkoraFormatVersion version = VelkoraFormat110;
    };
    std::vector<RecentFolder> GetRecentFolders() const;
    // "自動再読込": reloads by itself once the open folder's files stop changing.
    bool IsAutoReload() const { return m_autoReload; }
    void SetAutoReload(bool on);
    FolderWatcher* GetFolderWatcher() const { return m_watcher; }
    // The load summary (or why a reload failed) at the right of the status bar.
    QString GetStatusSummary() const;

    // Opens the folder of a dropped path (a folder, or a file inside a map folder).
    bool OpenDroppedPath(const QString& path);

    // "画像保存": what the dialog answers; tests answer in its place.
    struct ImageRequest
    {
        QString path; // in: suggested file beside the map folder; out: the file to write
        QSize size;   // in: the window's size; out: the size to write
    };
    using ImageChooser = std::function<bool(ImageRequest&)>;
    void SetImageChooser(ImageChooser chooser) { m_imageChooser = std::move(chooser); }
    // Writes the view as PNG at `size` (1 … 8192 a side); false with a message.
    bool SaveViewImage(const QString& path, const QSize& size, QString* error = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void toggleDataList();
    void setButtonText(unsigned id, const std::wstring& text);
    void showAbout();
    void applyLook();
    void toggle2D();
    void onLoadFinished(bool ok, bool reload);
    void addRecent(const std::wstring& folder, VelkoraFormatVersion version);
    void rebuildRecentMenu();
    void openRecent(unsigned id);
    void reload();
    void autoReloadDue();
    void saveImage();
    void setSummary(const QString& text, bool problem);
    static QString droppedFolder(const QMimeData* mime);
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
    QAction* m_recentAnchor = nullptr;
    std::vector<RecentFolder> m_recent;
    bool m_autoReload = false;
    FolderWatcher* m_watcher = nullptr;
    QLabel* m_summary = nullptr;
    ImageChooser m_imageChooser;
};
