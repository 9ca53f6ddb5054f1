// Fuzz input for a whole small map: the element build and one headless render.
//   byte 0: bits 0-2 the preset view (0-4), bit 3 feature rendering, bit 4 arrows;
//   byte 1: the first table name used (see kTables);
//   rest:   table contents split at "\xff\xff": point.csv first, then the tables of kTables
//           from byte 1 on, written into a folder of the English-named layout.
#include <VelkoraRender.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {
    "line.csv",
    "area.csv",
    "vector.csv",
    "pole.csv",
    "box.csv",
    "dtlane.csv",
    "node.csv",
    "lane.csv",
    "roadedge.csv",
    "gutter.csv",
    "curb.csv",
    "intersection.csv",
    "whiteline.csv",
    "stopline.csv",
    "zebrazone.csv",
    "crosswalk.csv",
    "roadmark.csv",
    "guardrail.csv",
    "sidewalk.csv",
    "driveon_portion.csv",
    "poledata.csv",
    "utilitypole.csv",
    "roadsign.csv",
    "signaldata.csv",
    "streetlight.csv",
    "curvemirror.csv",
    "wall.csv",
    "fence.csv",
    "railroad_crossing.csv",
};
const size_t kTableCount = sizeof(kTables) / sizeof(kTables[0]);

fs::path g_dir;
QGuiApplication* g_app = nullptr;

void Write(const fs::path& p, std::string_view bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app = new QGuiApplication(*argc, *argv);
    g_dir = fs::temp_directory_path() / ("velkora-fuzz-render-" + std::to_string(getpid()));
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    fs::create_directories(g_dir);

    const std::string_view all(reinterpret_cast<const char*>(data) + 2, size - 2);
    size_t next = data[1] % kTableCount;
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t end = all.find("\xff\xff", start);
        const std::string_view part =
            all.substr(start, end == std::string_view::npos ? all.npos : end - start);
        if (first) {
            Write(g_dir / "point.csv", part);
            first = false;
        } else {
            Write(g_dir / kTables[next % kTableCount], part);
            ++next;
        }
        if (end == std::string_view::npos)
            break;
        start = end + 2;
    }

    VelkoraRenderOptions options;
    options.folder = g_dir.wstring();
    options.view = data[0] % 8 % 5;
    options.peculiar = (data[0] & 0x8) != 0;
    options.arrows = (data[0] & 0x10) != 0;
    options.size = QSize(64, 48);
    QImage image;
    std::string error;
    VelkoraRenderImage(options, image, error, nullptr);
    return 0;
}
