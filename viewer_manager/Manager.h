#pragma once
// The viewer's facade: the main frame forwards every viewer command to its Manager.

#include <QPoint>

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
    bool LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder, bool confirm);
    void initInspection(QMainWindow* frame);
    void destroyInspection();
    // Fills the pane "問題一覧" from the last load's check; true with a checked map, text then
    // says in short what the load found (empty when nothing is worth a message).
    bool publishProblems(std::wstring& text);
    bool loadStages(VelkoraFormatVersion version, const std::wstring& folder);
    int countDataBlocks() const;
    void showReport();

    struct Data;
    Data* m_data;
    struct Inspection;
    Inspection* m_inspect;
};
