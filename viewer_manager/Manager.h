#pragma once
// The viewer's facade: the main frame forwards every viewer command to its Manager.

#include <GPoint3d.h>

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

#include <VelkoraReadFolder.h>

class AttributePane;
class BaseViewPane;
class ProblemPane;
class QAbstractButton;
class QEvent;
class QObject;
class QMainWindow;
class QWidget;
class TabulaCtrlOperationRDX;
class VistaDocItemVKV;
class VistaViewItemVKV;
class VistaVKV;

// What the last load found wrong, for the message that follows it.
struct ManagerLoadReport
{
    bool shown = false;                                // something of the map is on screen
    std::wstring reason;                               // why nothing is shown (empty when something is)
    std::vector<std::wstring> notes;                   // skipped tables and lines
    std::wstring info;                                 // how the folder was read, for the status bar
    VelkoraFormatVersion layout = VelkoraFormatDetect; // the layout read (Detect: none)
};

class Manager
{
public:
    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Binds the frame, the ribbon bar and the data-list button once the window exists.
    bool Init(QMainWindow* frame, QWidget* bar, QAbstractButton* button);

    // The load command for a layout (Detect: by what the folder holds). A folder that plainly
    // holds another layout than asked for is read as what it holds; the report says so.
    bool LoadVelkoraData(VelkoraFormatVersion version);
    // The same for a known folder: no folder prompt (the confirmation still applies).
    bool LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder);
    bool IsLoadData() const;

    // Reads the folder of the map on screen again, without asking: the camera, the model point
    // (when its point is still there), each kind's visibility and colour and the display
    // switches stay. A reload that cannot start (the folder or its point table gone or empty)
    // keeps the map and says why in the report; it shows no message box.
    bool ReloadVelkoraData();
    // The layout a folder holds, for loads that name none (a dropped folder).
    static VelkoraFormatVersion DetectVersion(const std::wstring& folder);
    // The folder and layout of the last load that showed a map (empty and -1 before any).
    const std::wstring& GetLoadedFolder() const;
    VelkoraFormatVersion GetLoadedVersion() const;
    // What the last load read and built and how long it took.
    struct LoadSummary
    {
        std::wstring folder;
        VelkoraFormatVersion version = VelkoraFormatDetect; // the layout read
        long long records = 0;
        long long elements = 0;
        double seconds = 0.0;
    };
    const LoadSummary& GetLastLoadSummary() const;
    // Called after every load that went ahead (not after a No in the confirmation or a
    // cancelled folder prompt), with its result and whether it was a reload.
    void SetLoadFinishedHook(std::function<void(bool ok, bool reload)> hook);
    // The folder the folder prompt starts in; every load sets it to its folder.
    void SetStartFolder(const std::wstring& folder);

    // Offers an event to the application first (the wheel goes to the view under the mouse);
    // non-zero = handled.
    int PreTranslateMessage(QObject* receiver, QEvent* event);

    void UpdateView();
    void InvalidateView();
    void RebbonUpdate();
    void DocPaneRDXViewUpdate();
    void AllUpdate();

    void SetGLViewHomePosition(int n);
    void Set2DMode(bool on);
    bool Is2DMode() const;
    void MoveModelPosition();
    bool IsModelPoint() const;

    // The edit menu of the view, at a window point of the view: the map point there (false when
    // none is near), setting the model point there, the view from above there, and the text
    // that "コピー" puts on the clipboard (the selection's text when the provider gives one,
    // else the map coordinates "Bx, Ly, H" of the point).
    bool FindMapPointAt(QPoint pt, GPoint3d& drawing) const;
    bool SetModelPointAt(QPoint pt);
    bool ViewFromAboveAt(QPoint pt);
    std::wstring CopyTextAt(QPoint pt) const;
    bool CopyAt(QPoint pt);
    // Makes the elements of the shown "エリア" and "ライン" blocks that have none yet (they are
    // made when first shown); true when it made some. The data list's changes call it.
    bool FillShownBlocks();
    // Map coordinates (Bx, Ly, H) of a drawing point; false without a map.
    bool ToMapCoordinates(const GPoint3d& drawing, GPoint3d& map) const;
    // The text of the current selection for "コピー"; empty when nothing is selected.
    void SetSelectionTextProvider(std::function<std::wstring()> provider);

    bool IsShowLayerRDXElm() const;
    void SetShowLayerRDXElm(bool show);

    bool IsCompassView() const;
    void SetCompassView(bool on);
    bool IsButtomView() const;
    void SetButtomView(bool on);

    bool IsRDXDataPeculiar() const;
    void SetRDXDataPeculiar(bool on);
    bool IsRDXDataArrow() const;
    void SetRDXDataArrow(bool on);
    double GetRDXDataArrowSize() const;
    void ConfigRDXDataArrowSize();

    void SetRibbonButtonText(const std::wstring& text);

    VistaVKV& GetAppVKV() const;
    QMainWindow* GetFrameWndEx() const;
    QWidget* GetRibbonBar() const;
    VistaDocItemVKV* GetDocItem() const;
    VistaViewItemVKV* GetViewItem() const;
    BaseViewPane* GetPane() const;
    TabulaCtrlOperationRDX* GetOperation() const;

    // Copies the default colours into the element table's colour table.
    void SetDefault();
    bool CreateDockablePane(QMainWindow* frame);

    // The outcome of the last load; a load that shows nothing or skipped input says so in a
    // message box unless quiet loads are asked for.
    const ManagerLoadReport& GetLastLoadReport() const;
    void SetReportLoadProblems(bool on);

    // ---- selection, attributes, go to, cursor coordinates, measuring ----
    // Selects record id of the table file (its element, when it has one), shows it in the
    // pane "属性" and, with moveCamera, centres the view on it. False when the map has no
    // such record (the selection is then unchanged).
    bool SelectRecord(const std::wstring& fileName, int id, bool moveCamera);
    // What a click at the window point of the view does: measure, or select the visible
    // element within 6 pixels (nothing there clears the selection).
    void ClickView(QPoint windowPoint);
    void ClearSelection();
    bool HasSelection() const;
    // The pane "属性" as tab-separated text (what its Ctrl+C and "コピー" copy); empty with
    // nothing selected.
    std::wstring SelectionText() const;
    void CopySelection() const;
    // The search field over the view ("lane 1324", "point 97", "lane.csv 1324", "97").
    void ShowGoTo();
    // Runs one search: selects and centres the record and returns an empty text, or returns
    // what went wrong; several hits of a bare number are listed in the field instead.
    std::wstring GoTo(const std::wstring& query);
    bool IsMeasuring() const;
    void SetMeasuring(bool on);
    // The status bar text for the cursor at a window point of the view: map coordinates of the
    // ground under it and the nearest map point within 6 pixels.
    std::wstring CursorText(QPoint windowPoint) const;
    AttributePane* GetAttributePane() const;
    ProblemPane* GetProblemPane() const;

private:
    bool LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder, bool confirm,
                         bool reload = false);
    struct KeptView;
    void keepView(KeptView& kept) const;
    void restoreView(const KeptView& kept);
    long long countElements() const;
    void initInspection(QMainWindow* frame);
    void destroyInspection();
    // Fills the pane "問題一覧" from the last load's check; true with a checked map, text then
    // says in short what the load found (empty when nothing is worth a message).
    bool publishProblems(std::wstring& text);
    // The check of the map just loaded still runs: its findings are published (with the short
    // message when `report`) once it ends.
    void deferProblems(bool report);
    // The inspection's stage (VelkoraInspectIndex ...), told on the window's thread.
    void inspectStage(int stage);
    // A short note in the status bar.
    void statusNote(const std::wstring& text, int ms = 5000);
    bool loadStages(VelkoraFormatVersion version, const std::wstring& folder);
    int countDataBlocks() const;
    void showReport();

    struct Data;
    Data* m_data;
    struct Inspection;
    Inspection* m_inspect;
};
