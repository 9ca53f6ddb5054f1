#pragma once

#include <VistaDocItemVKV.h>
#include <VistaViewItemVKV.h>

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <string>
#include <vector>

// Options of velkora-render.
struct VelkoraRenderOptions
{
    std::wstring folder;
    std::wstring out;
    VelkoraFormatVersion version = VelkoraFormatDetect; // Detect: by what the folder holds
    int view = 2; // home position: 0 east, 1 west, 2 south, 3 north, 4 above
    QSize size = QSize(800, 600);
    bool peculiar = false;
    bool arrows = false;
    bool compass = false;
    bool bottom = true;
    bool help = false;
    bool pick = false; // --pick X,Y: what the pixel of the picture shows
    QPoint pickPixel;
    std::wstring selectFile; // --select FILE:ID: drawn selected
    int selectId = 0;
    bool memory = false; // --memory: where the heap goes once the picture is made
};

// Parses the arguments after the program name. False with a message on a bad command line.
bool VelkoraParseRenderArgs(const QStringList& args, VelkoraRenderOptions& options, std::string& error);
std::string VelkoraRenderUsage();

// A map document and a map view item on an offscreen view of the framework's application:
// the window's drawing path without a window.
class VelkoraOffscreenMap
{
public:
    VelkoraOffscreenMap();
    ~VelkoraOffscreenMap();
    VelkoraOffscreenMap(const VelkoraOffscreenMap&) = delete;
    VelkoraOffscreenMap& operator=(const VelkoraOffscreenMap&) = delete;

    // Creates the offscreen view (with the near distance halved as the viewer's start-up does).
    bool Create(const QSize& size);
    // Loads a folder in one call; true when both stages succeeded. Without keep only the
    // elements stay (no picking, selection or follow-up jobs).
    bool Load(const std::wstring& folder, VelkoraFormatVersion version, bool keep = true);
    // One repaint with the 2D pass.
    QImage Render();
    // Runs the follow-up jobs of the last load (picking index, reference graph, checks) now,
    // without waiting for a picture, and returns when they have ended.
    void WaitFollowUp();

    VistaDocItemVKV& Doc() { return m_doc; }
    VistaViewItemVKV& View() { return m_view; }
    Lumen& GL() { return m_view.GetGLView(); }

private:
    QObject m_document;
    VistaDocItemVKV m_doc;
    VistaViewItemVKV m_view;
    QSize m_size;
};

// Renders a folder as the options say into an image; false with a message on failure (a
// listing that failed or ended early, or no point). The reader's diagnostics go to
// `diagnostics` when given; with --pick, pickLine receives "pick <file> <id>" or "pick none";
// with --memory, memoryLines receives the heap after the picture ("memory heap <bytes>"), one
// line per data block ("memory block <name> file <file> elements <n> bytes <b>"), their sum
// ("memory elements <n> bytes <b>") and the peak resident memory ("memory peak <bytes>").
// The application's AppConfig is restored afterwards.
bool VelkoraRenderImage(const VelkoraRenderOptions& options, QImage& image, std::string& error,
                        std::vector<VelkoraDiagnostic>* diagnostics = nullptr,
                        std::string* pickLine = nullptr, std::vector<std::string>* memoryLines = nullptr);

// velkora-render: render and write the PNG. Returns the exit code (0, 1 failure, 2 bad arguments).
int VelkoraRenderMain(const QStringList& args);
