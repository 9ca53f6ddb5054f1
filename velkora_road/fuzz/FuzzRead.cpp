// Fuzz input: the first byte picks what is exercised, the rest is file content.
//   mode 0-2: one table, byte 1 gives the file type id (0-39), the rest is the file;
//   mode 3:   a folder: the rest split at "\xff\xff" into idx.csv, point.csv, a.csv, b.csv,
//             listed as 1.10, as the English-named layout and as 1.00, every table read,
//             and once more through the one-call reader with the layout detected.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "VelkoraRoad.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Touch(const VelkoraFileData& d)
{
    for (int i = 0; i < d.Count(); ++i) {
        (void)VelkoraFields(*d.Get(i));
        (void)d.LineOf(i);
        (void)d.ExtraValues(i);
    }
    (void)d.GetData(d.GetMaxId() - 1);
}

void ReadListed(VelkoraFileRead& r)
{
    for (int i = 0; i < r.GetCount(); ++i) {
        VelkoraFileData d;
        r.ReadFile(i, &d);
        Touch(d);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = fs::temp_directory_path() / ("velkora-fuzz-" + std::to_string(getpid()));
    fs::create_directories(g_dir);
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
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    (void)VelkoraParseInt(rest.data(), rest.data() + rest.size());
    (void)VelkoraParseReal(rest.data(), rest.data() + rest.size());
    (void)VelkoraDecodeText(rest);

    for (const auto& e : fs::directory_iterator(g_dir))
        fs::remove_all(e.path());
    const int mode = data[0] % 4;
    if (mode < 3) {
        const fs::path file = g_dir / "t.csv";
        Write(file, rest.substr(1));
        VelkoraFileRead r;
        r.SetThreadCount(1);
        VelkoraFileData d;
        r.ReadFile(file, rest[0] % 40, &d);
        Touch(d);
        return 0;
    }
    static const char* const kNames[] = {"idx.csv", "point.csv", "a.csv", "b.csv"};
    size_t from = 0;
    for (const char* name : kNames) {
        size_t cut = rest.find("\xff\xff", from);
        Write(g_dir / name, rest.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos)
            break;
        from = cut + 2;
    }
    const std::wstring folder = VelkoraDecodeText(g_dir.native());
    VelkoraFileRead a, b, c;
    a.SetSelectFolder(folder.c_str());
    ReadListed(a);
    b.SetSelectFolderByNames(folder.c_str());
    ReadListed(b);
    c.SetSelectFolder100(folder.c_str());
    ReadListed(c);
    VelkoraReadOptions one;
    one.threads = 1;
    const VelkoraReadResult all = VelkoraReadFolder(g_dir, VelkoraFormatDetect, one);
    for (const VelkoraReadTable& t : all.tables)
        Touch(*t.data);
    (void)VelkoraListingProblem(all);
    (void)VelkoraDiagnosticLines(all.diagnostics);
    return 0;
}
