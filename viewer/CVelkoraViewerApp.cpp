/*
 * Takes the program from its arguments to its exit code: options are parsed and checked, then the
 * document, frame and view are built, the first load runs and the event loop takes over. The
 * document is made before the frame and outlives it, so whatever the frame owns can refer to it
 * until the end.
 */
#include "CVelkoraViewerApp.h"

#include "CMainFrame.h"
#include "CVelkoraViewerDoc.h"
#include "CVelkoraViewerView.h"
#include "ViewerOptions.h"

#include <Utensil.h>

#include <QApplication>

#include <cstdio>

CVelkoraViewerApp::CVelkoraViewerApp() = default;

CVelkoraViewerApp::~CVelkoraViewerApp() { ExitInstance(); }

bool CVelkoraViewerApp::InitInstance(const ViewerOptions& options)
{
    // Every start begins with the default window layout.
    Utensil::ResetRegistry();

    m_doc = std::make_unique<CVelkoraViewerDoc>();
    m_frame = std::make_unique<CMainFrame>();
    m_view = new CVelkoraViewerView;
    m_frame->SetView(m_view);
    m_view->OnCreate();
    m_view->OnInitialUpdate(m_doc.get());
    m_frame->show();

    m_frame->SetUpFrame();
    m_frame->StartFirstLoad(options);
    return true;
}

// Runs twice in a normal exit, from VelkoraViewerMain and again from the destructor; the second
// run finds empty pointers and does nothing.
int CVelkoraViewerApp::ExitInstance()
{
    // The frame (with its manager and view) goes before the document.
    m_view = nullptr;
    m_frame.reset();
    m_doc.reset();
    return 0;
}

int VelkoraViewerMain(int argc, char** argv)
{
    // The command line is checked before any window system is needed (--help works anywhere).
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(QString::fromLocal8Bit(argv[i]).toStdWString());
    ViewerOptions options;
    std::wstring error;
    if (!ParseViewerCommandLine(args, options, error)) {
        std::fprintf(stderr, "VelkoraViewer: %ls\n%ls", error.c_str(), ViewerUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fprintf(stdout, "%ls", ViewerUsage().c_str());
        return 0;
    }
    if (!CheckViewerOptions(options, error)) {
        std::fprintf(stderr, "VelkoraViewer: %ls\n", error.c_str());
        return 2;
    }

    // Qt sees the program name alone, so the viewer's own options are not taken for Qt's.
    // QApplication keeps a reference to this count, which must live as long as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("VelkoraViewer"));
    QApplication::setDesktopFileName(QString::fromLatin1(CVelkoraViewerApp::AppID));

    int code = 0;
    {
        CVelkoraViewerApp viewer;
        viewer.InitInstance(options);
        code = QApplication::exec();
        viewer.ExitInstance();
    }
    return code;
}
