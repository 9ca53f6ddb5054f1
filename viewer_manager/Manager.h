#pragma once
// The viewer's facade: the main frame forwards every viewer command to its Manager.

#include <string>
#include <vector>

#include <VelkoraReadFolder.h>

class BaseViewPane;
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

private:
    bool LoadVelkoraData(VelkoraFormatVersion version, const std::wstring& folder, bool confirm);
    bool loadStages(VelkoraFormatVersion version, const std::wstring& folder);
    int countDataBlocks() const;
    void showReport();

    struct Data;
    Data* m_data;
};
