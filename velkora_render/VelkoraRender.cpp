/*
 * Turns a map folder into one picture without a window. VelkoraRenderMain parses the arguments
 * into a VelkoraRenderOptions, and VelkoraRenderImage carries these through listing, loading,
 * selecting, drawing and picking in that order, stopping with a message at the first step that
 * fails. VelkoraOffscreenMap holds the document and the view for one run and is used in the order
 * Create, Load, Render. The application object is shared by the whole process, so its
 * configuration is changed for the run and put back. Results return through out parameters;
 * printing and writing the file are left to VelkoraRenderMain.
 */
#include "VelkoraRender.h"

#include <Lumen.h>
#include <Figura.h>
#include <Nimbus.h>
#include <VKShape.h>
#include <VelkoraFollowUp.h>
#include <VelkoraLoad.h>
#include <VelkoraLoadedMap.h>
#include <VelkoraMemory.h>
#include <VelkoraRoad.h>
#include <VelkoraSelection.h>
#include <VistaVKV.h>

#include <QString>

#include <cstdio>
#include <filesystem>

// Shares no table with VelkoraParseRenderArgs, so an option added or renamed there has to be
// changed here by hand. The text ends with its own newline, and callers print it without adding
// one.
std::string VelkoraRenderUsage()
{
    return "usage: velkora-render FOLDER --out FILE.png [--format 1.00|1.10|names]\n"
           "                      [--view east|west|south|north|above] [--size WxH]\n"
           "                      [--peculiar] [--arrows] [--compass] [--no-bottom]\n"
           "                      [--pick X,Y] [--select FILE:ID] [--memory]\n"
           "Renders a map folder from a preset viewpoint into a PNG file. The reader's warnings\n"
           "go to stderr (at most 20); exit 1 when the folder cannot be listed or yields no point.\n"
           "  --pick X,Y       prints 'pick <file> <id>' for the element shown at pixel X,Y of\n"
           "                   the picture, or 'pick none' (--out may then be left out)\n"
           "  --select FILE:ID draws record ID of table FILE selected\n"
           "  --memory         prints where the heap goes once the picture is made: 'memory heap',\n"
           "                   one 'memory block' line per data block, 'memory elements' and\n"
           "                   'memory peak' (bytes; --out may then be left out)\n";
}

bool VelkoraParseRenderArgs(const QStringList& args, VelkoraRenderOptions& o, std::string& error)
{
    // Starts from the defaults, so nothing the caller had in o survives. When an option is
    // repeated, the later value wins.
    o = VelkoraRenderOptions();
    // Moves the loop's own index past the value, so the value is not parsed again as an option. It
    // is taken as it stands, even with a leading dash: "--pick -1,5" gets as far as the pixel
    // check and is refused there.
    auto value = [&](int& i, const QString& name, QString& out) {
        if (i + 1 >= args.size()) {
            error = name.toStdString() + " needs a value";
            return false;
        }
        out = args[++i];
        return true;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a bad option later on the line still fails.
            o.help = true;
        } else if (a == "--out") {
            if (!value(i, a, v))
                return false;
            o.out = v.toStdWString();
        } else if (a == "--format") {
            if (!value(i, a, v))
                return false;
            if (!VelkoraParseLayout(v.toStdString(), o.version)) {
                error = "unknown format '" + v.toStdString() + "' (1.00, 1.10 or names)";
                return false;
            }
        } else if (a == "--view") {
            if (!value(i, a, v))
                return false;
            // The order of the names is the numbering of the home positions: "north" gives 3. An
            // unknown name gives -1, which the test below catches.
            const QStringList names = {"east", "west", "south", "north", "above"};
            o.view = static_cast<int>(names.indexOf(v));
            if (o.view < 0) {
                error = "unknown view '" + v.toStdString() + "' (east, west, south, north or above)";
                return false;
            }
        } else if (a == "--size") {
            if (!value(i, a, v))
                return false;
            // Anything but two parts leaves both flags false: "640" splits into one part and
            // "640x480x2" into three, and both are refused. Each side may be 1 to 16384.
            const QStringList wh = v.split('x');
            bool okw = false, okh = false;
            const int w = wh.size() == 2 ? wh[0].toInt(&okw) : 0;
            const int h = wh.size() == 2 ? wh[1].toInt(&okh) : 0;
            if (!okw || !okh || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                error = "bad size '" + v.toStdString() + "' (WxH, for example 640x480)";
                return false;
            }
            o.size = QSize(w, h);
        } else if (a == "--peculiar") {
            o.peculiar = true;
        } else if (a == "--arrows") {
            o.arrows = true;
        } else if (a == "--compass") {
            o.compass = true;
        } else if (a == "--no-bottom") {
            o.bottom = false;
        } else if (a == "--memory") {
            o.memory = true;
        } else if (a == "--pick") {
            if (!value(i, a, v))
                return false;
            // Only the form and the sign are checked here. A --size may still follow on the
            // command line, so VelkoraRenderImage compares the pixel with the picture.
            const QStringList xy = v.split(',');
            bool okx = false, oky = false;
            const int x = xy.size() == 2 ? xy[0].toInt(&okx) : 0;
            const int y = xy.size() == 2 ? xy[1].toInt(&oky) : 0;
            if (!okx || !oky || x < 0 || y < 0) {
                error = "bad pixel '" + v.toStdString() + "' (X,Y, for example 400,300)";
                return false;
            }
            o.pick = true;
            o.pickPixel = QPoint(x, y);
        } else if (a == "--select") {
            if (!value(i, a, v))
                return false;
            // The last colon separates, so the file part may contain colons itself. For
            // "lane.csv:12" the colon is at 8, leaving "lane.csv" and 12. A colon at 0 is refused
            // because an empty selectFile means that no selection was asked for.
            const int colon = static_cast<int>(v.lastIndexOf(':'));
            bool ok = false;
            const int id = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
            if (!ok) {
                error = "bad record '" + v.toStdString() + "' (FILE:ID, for example lane.csv:12)";
                return false;
            }
            o.selectFile = v.left(colon).toStdWString();
            o.selectId = id;
        } else if (a.startsWith("--")) {
            error = "unknown option '" + a.toStdString() + "'";
            return false;
        } else if (o.folder.empty()) {
            o.folder = a.toStdWString();
        } else {
            error = "more than one folder given";
            return false;
        }
    }
    // Help is answered before the required arguments are checked, so --help works without a
    // folder.
    if (o.help)
        return true;
    if (o.folder.empty()) {
        error = "no map folder given";
        return false;
    }
    if (o.out.empty() && !o.pick && !o.memory) {
        error = "no output file given (--out FILE.png)";
        return false;
    }
    return true;
}

VelkoraOffscreenMap::VelkoraOffscreenMap()
{
    // Both items receive a pointer to the same m_document. It is declared before them in the
    // class, so it already exists when they are constructed.
    VistaVKV& app = VistaVKV::Instance();
    m_doc.Init(&app, &m_document);
    m_view.Init(&app, nullptr);
    m_view.OnInitialUpdate(&m_document);
}

// Members are destroyed in reverse order of declaration: the view first, then the document item,
// and m_document last, after both items that were given its address.
VelkoraOffscreenMap::~VelkoraOffscreenMap() = default;

bool VelkoraOffscreenMap::Create(const QSize& size)
{
    if (!m_view.CreateOffscreen(size))
        return false;
    // Remembered only on success; Render draws at this size, so a successful Create has to come
    // first.
    m_size = size;
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    // The current values are read back first so that the field of view, aspect and far distance
    // stay as they were and only the near distance changes.
    GL().getPerspectiveParam(fovy, aspect, zNear, zFar);
    GL().setPerspectiveParam(fovy, aspect, zNear / 2.0, zFar);
    return true;
}

bool VelkoraOffscreenMap::Load(const std::wstring& folder, VelkoraFormatVersion version, bool keep)
{
    // The view is emptied before the document is filled from the folder.
    m_view.RemoveAll();
    return VelkoraLoadMap(m_doc, folder, version, nullptr, keep);
}

QImage VelkoraOffscreenMap::Render() { return GL().RenderOffscreen(m_size); }

void VelkoraOffscreenMap::WaitFollowUp() { m_doc.FollowUp().RunAndWait(); }

bool VelkoraRenderImage(const VelkoraRenderOptions& o, QImage& image, std::string& error,
                        std::vector<VelkoraDiagnostic>* diagnostics, std::string* pickLine,
                        std::vector<std::string>* memoryLines)
{
    // With an error code, is_directory returns false for a path it cannot examine instead of
    // throwing, so that case also ends in the message below.
    std::error_code ec;
    const std::filesystem::path folder(VelkoraToUtf8(o.folder));
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "not a folder: " + QString::fromStdWString(o.folder).toStdString();
        return false;
    }
    // A listing that fails or ends early renders nothing.
    VelkoraReadOptions listOnly;
    listOnly.listOnly = true;
    // The layout found here is handed to Load below in place of o.version, so a detected format is
    // settled once for both steps.
    const VelkoraReadResult listed = VelkoraReadFolder(folder, o.version, listOnly);
    if (listed.listing != VelkoraOk) {
        if (diagnostics)
            *diagnostics = listed.diagnostics;
        error = VelkoraListingProblem(listed);
        return false;
    }
    AppConfig& config = VistaVKV::Instance().GetAppConfig();
    // A copy, not a reference: config is the application's live object and is changed below.
    const AppConfig saved = config;
    // Puts the configuration back on each return from here on, failures included. It is declared
    // before map and therefore destroyed after it, so the map is gone by the time the old settings
    // return.
    struct Restore
    {
        AppConfig& config;
        const AppConfig saved;
        ~Restore() { config = saved; }
    } restore{config, saved};
    config.SetCompassView(o.compass);
    config.SetButtomView(o.bottom);

    VelkoraOffscreenMap map;
    if (!map.Create(o.size)) {
        error = "no offscreen OpenGL context";
        return false;
    }
    // The read records serve picking and selection only.
    const bool loaded = map.Load(o.folder, listed.layout, o.pick || !o.selectFile.empty());
    // Copied before the result is tested, so the caller gets the reader's messages for a failed
    // load too.
    if (diagnostics)
        *diagnostics = map.Doc().LoadDiagnostics();
    if (!loaded) {
        // Having no points is told apart from other failures, and the first error reported for
        // point.csv is added in brackets as the reason. Warnings and messages about other tables
        // are passed over.
        if (map.Doc().GetNPoints().GetPointCount() <= 0) {
            error = "no point read from point.csv";
            for (const VelkoraDiagnostic& d : map.Doc().LoadDiagnostics()) {
                if (d.Severity == VelkoraSeverity::Error && d.FileName == L"point.csv") {
                    error += " (" + VelkoraToUtf8(d.Reason) + ")";
                    break;
                }
            }
        } else {
            error = "nothing of the folder could be built";
        }
        return false;
    }
    if (o.peculiar)
        map.Doc().SetShapeFlagRDXElmDB(0x100000);
    if (o.arrows)
        map.Doc().SetShapeFlagRDXElmDB(0x1000);
    // Pixels count from 0: at a width of 800, x = 799 is the last one accepted. The test comes
    // before drawing, so a bad pixel costs no picture.
    if (o.pick && (o.pickPixel.x() >= o.size.width() || o.pickPixel.y() >= o.size.height())) {
        error = "--pick pixel lies outside the picture";
        return false;
    }
    // The picking index is built by a follow-up job. Without this wait it could still be absent
    // below, and the answer would be "pick none" for a pixel that shows an element.
    if (o.pick || !o.selectFile.empty())
        map.WaitFollowUp();
    // The shared pointer keeps the records alive until the function returns, as the picking index
    // is used after drawing. A null one counts as "no record" for a selection.
    const std::shared_ptr<VelkoraLoadedMap> kept = map.Doc().LoadedMap();
    if (!o.selectFile.empty() && !(kept && map.View().Selection().Select(*kept, o.selectFile, o.selectId))) {
        error = "no record " + std::to_string(o.selectId) + " in " +
                QString::fromStdWString(o.selectFile).toStdString();
        return false;
    }
    // The camera must stand before drawing, and it stays unchanged afterwards because picking
    // reads it back from the same view.
    map.View().SetHomePosition(o.view);
    image = map.Render();
    VelkoraMemoryStage("rendered");
    if (o.memory && memoryLines) {
        // Measured before the first line is added, so the report does not count its own strings.
        // The map still exists at this point.
        const std::size_t heap = VelkoraHeapInUse();
        memoryLines->push_back("memory heap " + std::to_string(heap));
        long long elements = 0;
        std::size_t bytes = 0;
        for (const VelkoraBlockMemory& b : VelkoraElementMemory(map.Doc().GetRDXElmDB())) {
            memoryLines->push_back("memory block " + VelkoraToUtf8(b.name) + " file " +
                                   VelkoraToUtf8(b.fileName) + " elements " + std::to_string(b.elements) +
                                   " bytes " + std::to_string(b.bytes));
            elements += b.elements;
            bytes += b.bytes;
        }
        memoryLines->push_back("memory elements " + std::to_string(elements) + " bytes " +
                               std::to_string(bytes));
        memoryLines->push_back("memory peak " + std::to_string(VelkoraPeakResidentBytes()));
    }
    if (image.isNull()) {
        error = "rendering failed";
        return false;
    }
    if (o.pick && pickLine) {
        // What the picture shows at the pixel, by the viewer's own picking.
        *pickLine = "pick none";
        // "pick none" is already in place, so a missing index or a miss needs no branch of its
        // own. A hit on record 12 of lane.csv gives "pick lane.csv 12".
        const VelkoraPickIndex* index = kept ? kept->pick.get() : nullptr;
        if (index) {
            const VelkoraPickHit hit =
                index->Pick(VelkoraPickCamera::FromView(map.GL()), o.pickPixel.x(), o.pickPixel.y(), 6.0);
            if (hit) {
                const auto& e = index->GetElement(hit.index);
                *pickLine = "pick " + QString::fromStdWString(e.block->GetFileName()).toStdString() + " " +
                            std::to_string(e.id);
            }
        }
    }
    return true;
}

int VelkoraRenderMain(const QStringList& args)
{
    VelkoraRenderOptions o;
    std::string error;
    if (!VelkoraParseRenderArgs(args, o, error)) {
        std::fprintf(stderr, "velkora-render: %s\n%s", error.c_str(), VelkoraRenderUsage().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(VelkoraRenderUsage().c_str(), stdout);
        return 0;
    }
    QImage image;
    std::vector<VelkoraDiagnostic> diagnostics;
    std::string pick;
    std::vector<std::string> memory;
    const bool rendered = VelkoraRenderImage(o, image, error, &diagnostics, &pick, &memory);
    // Printed before the result is looked at, so the reader's messages precede the error that
    // ended the run.
    for (const std::string& line : VelkoraDiagnosticLines(diagnostics))
        std::fprintf(stderr, "%s\n", line.c_str());
    if (!rendered) {
        std::fprintf(stderr, "velkora-render: %s\n", error.c_str());
        return 1;
    }
    // Results go to stdout and messages to stderr, so a script can read the pick and memory lines
    // alone. The memory list stays empty unless --memory was given.
    if (o.pick)
        std::printf("%s\n", pick.c_str());
    for (const std::string& line : memory)
        std::printf("%s\n", line.c_str());
    // The format is fixed, so the file name's extension does not matter. Saving comes last: if it
    // fails, the pick and memory lines are already out and the exit code is 1.
    if (!o.out.empty() && !image.save(QString::fromStdWString(o.out), "PNG")) {
        std::fprintf(stderr, "velkora-render: cannot write %s\n",
                     QString::fromStdWString(o.out).toStdString().c_str());
        return 1;
    }
    return 0;
}
