#pragma once
// The application: start-up order of settings, document, frame and view, and the first load.

#include <memory>

class CMainFrame;
class CVelkoraViewerDoc;
class CVelkoraViewerView;
struct ViewerOptions;

class CVelkoraViewerApp
{
public:
    static constexpr const char* AppID = "VelkoraViewer.AppID.NoVersion";

    CVelkoraViewerApp();
    ~CVelkoraViewerApp();
    CVelkoraViewerApp(const CVelkoraViewerApp&) = delete;
    CVelkoraViewerApp& operator=(const CVelkoraViewerApp&) = delete;

    // Needs a QApplication. Builds the windows, shows them and runs the first load.
    bool InitInstance(const ViewerOptions& options);
    int ExitInstance();

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    CVelkoraViewerDoc* GetDocument() const { return m_doc.get(); }
    CVelkoraViewerView* GetView() const { return m_view; }

private:
    std::unique_ptr<CVelkoraViewerDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    CVelkoraViewerView* m_view = nullptr;
};

// The whole program: command line, application, event loop. Returns the exit code.
int VelkoraViewerMain(int argc, char** argv);
