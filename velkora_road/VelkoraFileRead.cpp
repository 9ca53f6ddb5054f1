#include "VelkoraFileRead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "VelkoraColumns.h"
#include "VelkoraKinds.h"
#include "VelkoraObjTesting.h"
#include "VelkoraRecordCursor.h"
#include "VelkoraText.h"

namespace fs = std::filesystem;

namespace {

// Diagnostics kept per table; the rest are counted in one closing line.
constexpr size_t kMaxDiagnostics = 100;

struct Entry
{
    int id;
    fs::path path;
    std::wstring name;
    fs::path root; // canonical map folder the table must lie in
};

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

bool IsDirectory(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Wide path text to a native path; '\' counts as a separator.
fs::path ToPath(std::wstring_view text)
{
    std::string bytes = VelkoraToUtf8(text);
    std::replace(bytes.begin(), bytes.end(), '\\', '/');
    return fs::path(bytes);
}

// Last component of a native path, decoded for display ('\' and '/' both separate).
std::wstring LastComponent(const fs::path& p)
{
    const std::string& s = p.native();
    size_t cut = s.find_last_of("/\\");
    return VelkoraDecodeText(cut == std::string::npos ? std::string_view(s)
                                                      : std::string_view(s).substr(cut + 1));
}

// A native path of folder/name, trying the UTF-8 spelling of name and then its CP932 bytes.
fs::path FindSpelling(const fs::path& folder, const wchar_t* name)
{
    fs::path utf8 = folder / VelkoraToUtf8(name);
    if (Exists(utf8))
        return utf8;
    fs::path cp932 = folder / VelkoraToCp932(name);
    if (Exists(cp932))
        return cp932;
    return utf8;
}

using Code = VelkoraDiagnosticCode;
using FreeLater = VelkoraFileRead::FreeLater;

// Why a table file could not be opened.
struct OpenFailure
{
    VelkoraDiagnosticCode code = VelkoraDiagnosticCode::Other;
    int result = VelkoraOk;
    const wchar_t* reason = L"";
};

// True when the canonical path p lies inside the canonical folder root.
bool Inside(const fs::path& p, const fs::path& root)
{
    const std::string& s = p.native();
    const std::string& r = root.native();
    if (r == "/")
        return true;
    return s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/';
}

// Opens a table for reading without blocking: only a regular file (checked before opening,
// and again on the open descriptor), and when root is given only one whose resolved path lies
// inside root. Returns the descriptor and the size fstat gave, or -1 and why.
int OpenTable(const fs::path& path, const fs::path& root, size_t& size, OpenFailure& why)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        why = missing ? OpenFailure{Code::MissingTable, VelkoraMissing, L"file missing"}
                      : OpenFailure{Code::CannotOpen, VelkoraCannotOpen, L"cannot open the file"};
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = {Code::NotRegularFile, VelkoraCannotOpen, L"not a regular file"};
        return -1;
    }
    if (!root.empty()) {
        std::error_code ec;
        const fs::path resolved = fs::canonical(path, ec);
        if (ec || !Inside(resolved, root)) {
            why = {Code::OutsideFolder, VelkoraCannotOpen, L"outside the map folder"};
            return -1;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = {Code::CannotOpen, VelkoraCannotOpen, L"cannot open the file"};
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = {Code::NotRegularFile, VelkoraCannotOpen, L"not a regular file"};
        return -1;
    }
    if (static_cast<uintmax_t>(st.st_size) > SIZE_MAX / 2) {
        ::close(fd);
        why = {Code::OutOfMemory, VelkoraCannotOpen, L"not enough memory for the file"};
        return -1;
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

// Reads [from, to) of fd into buf; false on an error or when the file ends before `to`.
bool ReadRange(int fd, char* buf, size_t from, size_t to)
{
    while (from < to) {
        const ssize_t n = ::pread(fd, buf + from, to - from, static_cast<off_t>(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += static_cast<size_t>(n);
    }
    return true;
}

// True when fd's file has grown past size.
bool Grew(int fd, size_t size)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && static_cast<uintmax_t>(st.st_size) > size;
}

// A lone CR ends a line as LF does: it becomes LF (CR LF stays).
void LoneCrToLf(char* text, size_t size)
{
    char* p = text;
    char* end = text + size;
    while (p < end) {
        char* cr = static_cast<char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
        if (!cr)
            return;
        if (cr + 1 == end || cr[1] != '\n')
            *cr = '\n';
        p = cr + 1;
    }
}

// idx.csv field splitting: simple quoting, then trimming of white space and quotes.
std::vector<std::string_view> SplitIndexLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t from = pos;
        if (line[pos] == '"') {
            size_t close = line.find('"', pos + 1);
            from = close == std::string_view::npos ? line.size() : close;
        }
        size_t comma = from >= line.size() ? std::string_view::npos : line.find(',', from);
        std::string_view field;
        if (comma == std::string_view::npos) {
            field = line.substr(pos);
            pos = line.size();
        } else {
            field = line.substr(pos, comma - pos);
            pos = comma + 1;
        }
        auto trim = [&field](const char* set) {
            size_t b = field.find_first_not_of(set);
            if (b == std::string_view::npos) {
                field = {};
                return;
            }
            size_t e = field.find_last_not_of(set);
            field = field.substr(b, e - b + 1);
        };
        trim(" \t\r\n\v\f");
        trim("\"");
        fields.push_back(field);
    }
    return fields;
}

// A relative file name that stays inside the folder: no root, no drive, no "..".
bool IsSafeRelative(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return false;
        start = slash + 1;
    }
    return true;
}

void Diag(std::vector<VelkoraDiagnostic>& list, Code code, VelkoraSeverity sev, std::wstring file, int line,
          std::wstring reason, int id = 0, int column = 0)
{
    list.push_back(VelkoraDiagnostic{sev, std::move(file), line, id, std::move(reason), code, column});
}

int ThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

template <class F>
void ParallelFor(size_t n, int threads, F&& fn)
{
    const size_t workers = std::min<size_t>(n, static_cast<size_t>(std::max(threads, 1)));
    if (workers <= 1) {
        for (size_t i = 0; i < n; ++i)
            fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < n;)
            fn(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (size_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads: the others take the rest
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
}

class Window;

// One table on its way from file to container. Its bytes are read piece by piece as the
// records are parsed, so that no table is held whole in memory.
struct Job
{
    fs::path path;
    int id = 0;
    VelkoraFileData* data = nullptr;
    int result = 0;
    bool pending = false; // records still to be parsed
    size_t size = 0;      // as fstat gave it at opening; nothing past it is read
    size_t recordsBegin = 0;
    size_t firstNul = std::string::npos; // in the header line
    std::wstring name;
    int fd = -1;
    std::atomic<bool> readFailed{false};
    std::vector<std::wstring> extraColumns; // header names beyond the kind's columns
    const std::atomic<bool>* cancel = nullptr;
    fs::path root;                 // canonical map folder the table must lie in (empty: any)
    std::atomic<bool> oom{false};  // an allocation failed somewhere in reading the table
    std::unique_ptr<Window> whole; // the whole text, for a small table; else read piece by piece
};

// Bytes and how many.
class Buffer
{
public:
    Buffer() = default;
    explicit Buffer(size_t size) : m_data(new char[size]), m_size(size) {}
    Buffer(Buffer&& o) noexcept : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0))
    {}
    Buffer& operator=(Buffer&& o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        return *this;
    }
    ~Buffer() { delete[] m_data; }
    char* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

// The buffer a reading thread used last, for its next piece (up to a few pieces' size).
thread_local Buffer t_spare;
constexpr size_t kMaxSpare = 4u << 20;

// Bytes [lo, hi) of a table file, read on demand. Below `done` every lone CR has become LF
// already (a CR is lone when the byte after it, or the file's end, is no LF).
class Window
{
public:
    Window(const Job& job, size_t from)
        : m_job(job), m_buf(std::move(t_spare)), m_lo(from), m_hi(from), m_done(from)
    {}
    ~Window()
    {
        if (m_buf.Size() <= kMaxSpare)
            t_spare = std::move(m_buf);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads on up to `to` (at most the size at opening); false on an error or when the file
    // ends before it.
    bool ReadTo(size_t to)
    {
        to = std::min(to, m_job.size);
        if (to <= m_hi)
            return true;
        if (to - m_lo > m_buf.Size()) {
            Buffer bigger(std::max(to - m_lo, 2 * m_buf.Size()));
            if (m_hi > m_lo)
                std::memcpy(bigger.Data(), m_buf.Data(), m_hi - m_lo);
            m_buf = std::move(bigger);
        }
        while (m_hi < to) {
            const ssize_t n = ::pread(m_job.fd, At(m_hi), to - m_hi, static_cast<off_t>(m_hi));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            m_hi += static_cast<size_t>(n);
        }
        const size_t done = m_hi == m_job.size ? m_hi : m_hi - 1;
        char* p = At(m_done);
        char* end = At(done);
        while (p < end) {
            char* cr = static_cast<char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
            if (!cr)
                break;
            if (cr + 1 == At(m_job.size) || cr[1] != '\n')
                *cr = '\n';
            p = cr + 1;
        }
        m_done = done;
        return true;
    }
    // Reads on by at least as much as is held, and 1 MiB.
    bool Grow() { return ReadTo(m_hi + std::max<size_t>(m_hi - m_lo, 1u << 20)); }

    char* At(size_t pos) const { return m_buf.Data() + (pos - m_lo); }
    size_t Pos(const char* p) const { return m_lo + static_cast<size_t>(p - m_buf.Data()); }
    size_t Done() const { return m_done; }
    // The first LF in [from, to) (to at most Done()), or npos.
    size_t FindLf(size_t from, size_t to) const
    {
        if (from >= to)
            return std::string::npos;
        const void* lf = std::memchr(At(from), '\n', to - from);
        return lf ? Pos(static_cast<const char*>(lf)) : std::string::npos;
    }

private:
    const Job& m_job;
    Buffer m_buf;
    size_t m_lo, m_hi, m_done;
};

// One piece of a table's record lines: the lines that start in [begin, end), parsed on
// their own (a line may run past end). Pieces parsed at once do not share a cache line.
struct alignas(64) Piece
{
    Job* job;
    size_t begin, end;
    std::vector<VKBaseObj*> objects;
    std::vector<int> lines_;                    // line of each object, relative to the piece
    std::vector<std::string> extras;            // extra fields of each object, when the table has any
    std::vector<VelkoraDiagnostic> diagnostics; // line numbers relative to the piece
    int lines = 0;
    int nulLine = 0; // line (relative to the piece) of its first NUL byte, 0 for none
};

// Tables up to this size are read whole while the whole ones stay within the budget.
constexpr size_t kWholeBytes = 16u << 20;
constexpr size_t kWholeBudget = 64u << 20;

// Bytes of record lines a piece starts with: at most this many, so that the bytes held stay
// few, and with several threads down to the smaller size, so that a table of a few MB still
// keeps them all busy. 0: as the table's size says (a test may set a size).
constexpr size_t kPieceBytes = 1u << 20;
constexpr size_t kMinPieceBytes = 256u << 10;
std::atomic<size_t> g_pieceBytes{0};

// A table that ends early with a diagnostic, before any record was read.
void Refuse(Job& job, Code code, int result, const std::wstring& reason)
{
    Diag(job.data->Diagnostics(), code, VelkoraSeverity::Error, LastComponent(job.path), 0, reason);
    job.result = result;
}

// Adds the warning for a table that grew while it was read.
void NoteGrowth(Job& job)
{
    if (!Grew(job.fd, job.size))
        return;
    Diag(job.data->Diagnostics(), Code::Truncated, VelkoraSeverity::Warning, LastComponent(job.path), 0,
         L"file grew while read: read up to its first " + std::to_wstring(job.size) + L" bytes");
}

void CloseTable(Job& job)
{
    if (job.fd >= 0) {
        ::close(job.fd);
        job.fd = -1;
    }
}

// Header names beyond the kind's columns (trailing empty names dropped).
std::vector<std::wstring> ExtraHeaderNames(int fileTypeId, std::string_view header)
{
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    const size_t known = VelkoraColumns(fileTypeId).size();
    std::vector<std::wstring> names;
    size_t field = 0;
    while (true) {
        const size_t comma = header.find(',');
        if (field >= known) {
            std::string_view name = header.substr(0, comma);
            const size_t b = name.find_first_not_of(" \t");
            name = b == std::string_view::npos ? std::string_view()
                                               : name.substr(b, name.find_last_not_of(" \t") - b + 1);
            names.push_back(VelkoraDecodeText(name));
        }
        ++field;
        if (comma == std::string_view::npos)
            break;
        header.remove_prefix(comma + 1);
    }
    while (!names.empty() && names.back().empty())
        names.pop_back();
    return names;
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// Opens one table and reads its header line; leaves records to parse when the result is 0.
void Open(Job& job, std::atomic<std::ptrdiff_t>& wholeBudget)
{
    if (!job.data) {
        job.result = VelkoraBadArgument;
        return;
    }
    std::vector<VelkoraDiagnostic>& diags = job.data->Diagnostics();
    const std::wstring name = LastComponent(job.path);
    OpenFailure why;
    job.fd = OpenTable(job.path, job.root, job.size, why);
    if (job.fd < 0) {
        Diag(diags, why.code, VelkoraSeverity::Error, name, 0, why.reason);
        job.result = why.result;
        return;
    }
    job.result = VelkoraOk;
    // Small tables are read whole at once, as long as they are few; the others piece by piece.
    const auto bytes = static_cast<std::ptrdiff_t>(job.size);
    const bool testing = g_pieceBytes.load(std::memory_order_relaxed) != 0;
    bool whole = false;
    if (!testing && !Cancelled(job.cancel) && job.size <= kWholeBytes) {
        whole = wholeBudget.fetch_sub(bytes) >= bytes;
        if (!whole)
            wholeBudget.fetch_add(bytes);
    }
    auto window = std::make_unique<Window>(job, 0);
    Window& w = *window;
    bool read = w.ReadTo(whole ? job.size : 64u << 10);
    size_t lf = w.FindLf(0, w.Done());
    while (read && lf == std::string::npos && w.Done() < job.size) {
        const size_t from = w.Done();
        read = w.Grow();
        lf = w.FindLf(from, w.Done());
    }
    if (!read) {
        CloseTable(job);
        Refuse(job, Code::Truncated, VelkoraCannotOpen, L"cannot read the file, or it shrank while read");
        return;
    }
    if (job.size == 0) {
        NoteGrowth(job);
        CloseTable(job);
        Refuse(job, Code::EmptyTable, VelkoraBadArgument, L"empty file: no header line");
        return;
    }
    job.name = name;
    if (!VelkoraIsTableKind(job.id)) {
        NoteGrowth(job);
        CloseTable(job);
        job.data->FileName() = name;
        Refuse(job, Code::BadKind, VelkoraBadKind,
               L"file type id " + std::to_wstring(job.id) + L" has no table");
        return;
    }
    job.recordsBegin = lf != std::string::npos ? lf + 1 : job.size;
    const size_t headerEnd = lf != std::string::npos ? lf : job.size;
    job.extraColumns = ExtraHeaderNames(job.id, std::string_view(w.At(0), headerEnd));
    if (const void* nul = std::memchr(w.At(0), '\0', job.recordsBegin))
        job.firstNul = w.Pos(static_cast<const char*>(nul));
    job.pending = true;
    if (whole)
        job.whole = std::move(window);
}

void SplitIntoPieces(Job& job, int threads, std::vector<Piece>& pieces)
{
    size_t step = g_pieceBytes.load(std::memory_order_relaxed);
    if (step == 0) {
        const size_t bytes = job.size - job.recordsBegin;
        step = std::clamp(bytes / (static_cast<size_t>(std::max(threads, 1)) * 4) + 1, kMinPieceBytes,
                          kPieceBytes);
    }
    for (size_t from = job.recordsBegin; from < job.size; from += step)
        pieces.push_back(Piece{&job, from, std::min(job.size, from + step), {}, {}, {}, {}, 0, 0});
}

// Text of a diagnostic about a numeric field.
std::wstring NumberReason(const VelkoraRecordCursor::Issue& issue, int fileTypeId)
{
    const auto columns = VelkoraColumns(fileTypeId);
    const char* column = issue.column >= 1 && static_cast<size_t>(issue.column) <= columns.size()
                             ? columns[static_cast<size_t>(issue.column) - 1].Name
                             : "";
    char value[64];
    const auto end = std::to_chars(value, value + sizeof value, issue.value).ptr;
    std::string_view text = issue.text;
    if (text.size() > 40)
        text = text.substr(0, 40);
    const bool range = issue.status == velkora_detail::NumberStatus::OutOfRange;
    return std::wstring(range ? L"number out of range: \"" : L"not a number: \"") + VelkoraDecodeText(text) +
           L"\" in column " + std::to_wstring(issue.column) + L" (" + VelkoraDecodeText(column) +
           L"), read as " + VelkoraDecodeText(std::string_view(value, static_cast<size_t>(end - value)));
}

// Parses one record line [p, lineEnd) of the piece.
void ParseLine(Piece& piece, const char* p, const char* lineEnd, int columns, bool extras)
{
    const Job& job = *piece.job;
    ++piece.lines;
    VelkoraRecordCursor cursor(p, lineEnd);
    std::unique_ptr<VKBaseObj> obj(VelkoraParseRecord(job.id, cursor));
    const int id = obj ? obj->ID() : 0;
    piece.objects.push_back(obj.get());
    obj.release();
    piece.lines_.push_back(piece.lines);
    if (extras)
        piece.extras.emplace_back(cursor.Rest());
    if (cursor.Missing() > 0 && piece.diagnostics.size() < kMaxDiagnostics + 1) {
        const bool blank = lineEnd == p || (lineEnd == p + 1 && *p == '\r');
        Diag(piece.diagnostics, Code::BadLine, VelkoraSeverity::Warning, job.name, piece.lines,
             blank ? std::wstring(L"empty line")
                   : L"line has " + std::to_wstring(columns - cursor.Missing()) + L" of " +
                         std::to_wstring(columns) + L" fields; the rest read as 0",
             id);
    }
    for (const VelkoraRecordCursor::Issue& issue : cursor.Issues()) {
        if (piece.diagnostics.size() > kMaxDiagnostics)
            break;
        const bool range = issue.status == velkora_detail::NumberStatus::OutOfRange;
        Diag(piece.diagnostics, range ? Code::NumberOutOfRange : Code::NotANumber, VelkoraSeverity::Warning,
             job.name, piece.lines, NumberReason(issue, job.id), id, issue.column);
    }
}

void ParsePiece(Piece& piece)
{
    Job& job = *piece.job;
    const size_t size = job.size;
    // The byte before the piece tells whether a line starts at its first byte.
    const size_t first = piece.begin == job.recordsBegin ? piece.begin : piece.begin - 1;
    std::optional<Window> own;
    if (!job.whole)
        own.emplace(job, first);
    Window& w = job.whole ? *job.whole : *own; // the whole text is only read here
    if (!w.ReadTo(piece.end + 1)) {
        job.readFailed = true;
        return;
    }
    size_t p = piece.begin;
    if (first < piece.begin) {
        const size_t lf = w.FindLf(first, piece.end - 1);
        if (lf == std::string::npos)
            return; // no line starts here
        p = lf + 1;
    }
    const size_t owned = p;
    size_t expected = 1;
    for (size_t lf = w.FindLf(p, piece.end); lf != std::string::npos; lf = w.FindLf(lf + 1, piece.end))
        ++expected;
    piece.objects.reserve(expected);
    piece.lines_.reserve(expected);
    const int columns = static_cast<int>(VelkoraColumns(job.id).size());
    const bool extras = !job.extraColumns.empty();
    while (p < piece.end) {
        if ((piece.lines & 4095) == 0 && ((job.cancel && job.cancel->load(std::memory_order_relaxed)) ||
                                          job.oom.load(std::memory_order_relaxed)))
            break;
        size_t lineEnd = w.FindLf(p, w.Done());
        while (lineEnd == std::string::npos && w.Done() < size) {
            const size_t from = w.Done();
            if (!w.Grow()) {
                job.readFailed = true;
                return;
            }
            lineEnd = w.FindLf(from, w.Done());
        }
        if (lineEnd == std::string::npos)
            lineEnd = size;
        ParseLine(piece, w.At(p), w.At(lineEnd), columns, extras);
        p = lineEnd < size ? lineEnd + 1 : size;
    }
    if (p > owned) {
        if (const void* nul = std::memchr(w.At(owned), '\0', p - owned)) {
            const char* at = static_cast<const char*>(nul);
            piece.nulLine = 1 + static_cast<int>(std::count(static_cast<const char*>(w.At(owned)), at, '\n'));
        }
    }
}

void DeleteObjects(Piece& piece)
{
    for (VKBaseObj* o : piece.objects)
        delete o;
    std::vector<VKBaseObj*>().swap(piece.objects);
}

// Appends the parsed pieces of one job in order and finishes its container.
void Finish(Job& job, std::vector<Piece*>& pieces)
{
    VelkoraFileData& data = *job.data;
    std::vector<VelkoraDiagnostic>& diags = data.Diagnostics();
    const std::wstring name = LastComponent(job.path);
    if (job.readFailed) {
        job.whole.reset();
        for (Piece* piece : pieces)
            DeleteObjects(*piece);
        CloseTable(job);
        Diag(diags, Code::Truncated, VelkoraSeverity::Error, name, 0,
             L"cannot read the file, or it shrank while read");
        job.result = VelkoraCannotOpen;
        return;
    }
    job.whole.reset();
    NoteGrowth(job);
    CloseTable(job);
    data.FileName() = name;
    size_t total = 0;
    for (Piece* piece : pieces)
        total += piece->objects.size();
    data.Reserve(static_cast<int>(std::min<size_t>(total, INT32_MAX)));
    data.SetExtraColumns(job.extraColumns);
    int lineBase = 1; // the header
    size_t dropped = 0;
    int nulLine = job.firstNul != std::string::npos ? 1 : 0;
    for (Piece* piece : pieces) {
        for (size_t k = 0; k < piece->objects.size(); ++k) {
            // A cancel leaves the rest in the piece, for the caller to free.
            if ((k & 4095) == 0 && job.cancel && job.cancel->load(std::memory_order_relaxed))
                return;
            std::unique_ptr<VKBaseObj> obj(piece->objects[k]);
            piece->objects[k] = nullptr;
            data.Add(std::move(obj), lineBase + piece->lines_[k]);
            if (k < piece->extras.size() && !piece->extras[k].empty())
                data.SetExtraText(data.Count() - 1, std::move(piece->extras[k]));
        }
        // What the container holds now goes from the piece at once.
        std::vector<VKBaseObj*>().swap(piece->objects);
        std::vector<int>().swap(piece->lines_);
        std::vector<std::string>().swap(piece->extras);
        for (VelkoraDiagnostic& d : piece->diagnostics) {
            if (diags.size() >= kMaxDiagnostics) {
                ++dropped;
                continue;
            }
            d.Line += lineBase;
            diags.push_back(std::move(d));
        }
        std::vector<VelkoraDiagnostic>().swap(piece->diagnostics);
        if (nulLine == 0 && piece->nulLine > 0)
            nulLine = lineBase + piece->nulLine;
        lineBase += piece->lines;
    }
    if (dropped > 0)
        Diag(diags, Code::LeftOut, VelkoraSeverity::Warning, job.name, 0, L"further diagnostics left out");
    if (nulLine > 0)
        diags.insert(diags.begin(),
                     VelkoraDiagnostic{VelkoraSeverity::Warning, job.name, nulLine, 0,
                                       L"NUL byte: binary data in a text table", Code::BinaryData});
    data.ID() = job.id;
}

// A table whose reading ran out of memory: nothing of it is kept but its diagnostics.
void FailForMemory(Job& job)
{
    CloseTable(job);
    job.pending = false;
    job.result = VelkoraCannotOpen;
    if (!job.data)
        return;
    std::vector<VelkoraDiagnostic> kept;
    kept.swap(job.data->Diagnostics());
    job.data->Clear();
    kept.swap(job.data->Diagnostics());
    try {
        Diag(job.data->Diagnostics(), Code::OutOfMemory, VelkoraSeverity::Error, LastComponent(job.path), 0,
             L"not enough memory for " + LastComponent(job.path));
    } catch (const std::bad_alloc&) {
    }
}

// Runs f for a job; a failed allocation marks the job instead of leaving the thread.
template <class F>
void Guarded(Job& job, F&& f)
{
    try {
        f();
    } catch (const std::bad_alloc&) {
        job.oom = true;
    }
}

void RunStages(std::vector<Job>& jobs, int threads, const std::atomic<bool>* cancel,
               const std::function<void(int, int)>* progress, std::vector<Piece>& pieces)
{
    std::atomic<std::ptrdiff_t> wholeBudget{static_cast<std::ptrdiff_t>(kWholeBudget)};
    ParallelFor(jobs.size(), threads,
                [&](size_t i) { Guarded(jobs[i], [&] { Open(jobs[i], wholeBudget); }); });
    // Tables opened after a cancel read no more than their header; none is parsed.
    if (Cancelled(cancel))
        return;
    for (Job& job : jobs)
        if (job.pending && !job.oom && !Cancelled(cancel))
            SplitIntoPieces(job, threads, pieces);
    // Largest pieces first keeps the threads busy to the end.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pieces[a].end - pieces[a].begin > pieces[b].end - pieces[b].begin;
    });
    ParallelFor(order.size(), threads, [&](size_t i) {
        Piece& piece = pieces[order[i]];
        if (!piece.job->readFailed)
            Guarded(*piece.job, [&] { ParsePiece(piece); });
    });
    t_spare = Buffer();
    if (Cancelled(cancel))
        return;
    std::vector<std::vector<Piece*>> byJob(jobs.size());
    for (Piece& piece : pieces)
        byJob[static_cast<size_t>(piece.job - jobs.data())].push_back(&piece);
    std::mutex progressMutex;
    int done = 0;
    ParallelFor(jobs.size(), threads, [&](size_t i) {
        if (Cancelled(cancel))
            return;
        if (jobs[i].pending && !jobs[i].oom)
            Guarded(jobs[i], [&] { Finish(jobs[i], byJob[i]); });
        if (progress && *progress) {
            std::lock_guard<std::mutex> lock(progressMutex);
            (*progress)(++done, static_cast<int>(jobs.size()));
        }
    });
}

// Frees the records of a cancelled read: those still in their pieces and those its tables took
// over (the tables keep their diagnostics). With freeLater they go to it, else now.
void FreeCancelled(std::vector<Job>& jobs, std::vector<Piece>& pieces, const FreeLater* freeLater)
{
    if (!freeLater || !*freeLater) {
        for (Piece& piece : pieces) {
            for (VKBaseObj* o : piece.objects)
                delete o;
            piece.objects.clear();
        }
        for (Job& job : jobs)
            if (job.data && !job.oom) {
                std::vector<VelkoraDiagnostic> kept;
                kept.swap(job.data->Diagnostics());
                job.data->Clear();
                kept.swap(job.data->Diagnostics());
            }
        return;
    }
    struct Held
    {
        std::vector<std::vector<VKBaseObj*>> objects;
        std::vector<VelkoraFileData> tables;
        ~Held()
        {
            for (auto& list : objects)
                for (VKBaseObj* o : list)
                    delete o;
        }
    };
    auto held = std::make_shared<Held>();
    held->objects.reserve(pieces.size());
    held->tables.reserve(jobs.size());
    for (Piece& piece : pieces)
        held->objects.push_back(std::move(piece.objects));
    for (Job& job : jobs) {
        if (!job.data || job.oom || job.data->Count() == 0)
            continue;
        held->tables.emplace_back(std::move(*job.data));
        job.data->Diagnostics().swap(held->tables.back().Diagnostics());
    }
    (*freeLater)([held]() mutable { held.reset(); });
}

void RunJobs(std::vector<Job>& jobs, int threads, const std::atomic<bool>* cancel = nullptr,
             const std::function<void(int, int)>* progress = nullptr, const FreeLater* freeLater = nullptr)
{
    threads = ThreadCount(threads);
    for (Job& job : jobs)
        job.cancel = cancel;
    std::vector<Piece> pieces;
    try {
        RunStages(jobs, threads, cancel, progress, pieces);
    } catch (const std::bad_alloc&) {
        for (Job& job : jobs)
            if (job.pending)
                job.oom = true;
    }
    // Objects of tables that were cancelled or ran out of memory.
    const bool cancelled = Cancelled(cancel);
    if (cancelled) {
        try {
            FreeCancelled(jobs, pieces, freeLater);
        } catch (const std::bad_alloc&) {
            FreeCancelled(jobs, pieces, nullptr);
        }
    }
    for (Piece& piece : pieces) {
        if (!cancelled && !piece.job->oom)
            continue;
        for (VKBaseObj* o : piece.objects)
            delete o;
        piece.objects.clear();
    }
    for (Job& job : jobs) {
        if (job.oom)
            FailForMemory(job);
        CloseTable(job);
    }
}

} // namespace

struct VelkoraFileRead::Impl
{
    std::vector<Entry> entries;
    std::vector<VelkoraDiagnostic> diagnostics;
    int threads = 0;
    fs::path root; // canonical folder being listed
    // Files listed so far (device and inode, or the normal path of a missing one), with the
    // idx.csv line that listed them (0: a fixed table name).
    std::map<std::pair<uintmax_t, uintmax_t>, int> seenFiles;
    std::map<std::string, int> seenPaths;

    // Registers the file of p; false (and the earlier line) when it is listed already.
    bool FirstListing(const fs::path& p, int line, int& earlier)
    {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) {
            auto [it, fresh] = seenFiles.emplace(
                std::make_pair(static_cast<uintmax_t>(st.st_dev), static_cast<uintmax_t>(st.st_ino)), line);
            earlier = it->second;
            return fresh;
        }
        auto [it, fresh] = seenPaths.emplace(p.lexically_normal().native(), line);
        earlier = it->second;
        return fresh;
    }

    void List(int id, fs::path path, int line = 0)
    {
        int earlier = 0;
        FirstListing(path, line, earlier);
        entries.push_back(Entry{id, path, LastComponent(path), root});
    }

    void ListPrimitives(const fs::path& folder)
    {
        for (const VelkoraTableEntry& t : VelkoraPrimitiveTables()) {
            fs::path p = folder / VelkoraToUtf8(t.FileName);
            if (t.FileTypeId == 1 || Exists(p))
                List(t.FileTypeId, p);
        }
    }

    // Checks the folder argument; returns 0 or 1.
    int CheckFolder(const fs::path& folder)
    {
        if (folder.empty()) {
            Diag(diagnostics, Code::NoFolder, VelkoraSeverity::Error, L"", 0, L"no folder given");
            return VelkoraNoFolder;
        }
        std::error_code ec;
        if (!IsDirectory(folder) || (root = fs::canonical(folder, ec), ec)) {
            root.clear();
            Diag(diagnostics, Code::NoFolder, VelkoraSeverity::Error, VelkoraDecodeText(folder.native()), 0,
                 L"not an existing folder");
            return VelkoraNoFolder;
        }
        return VelkoraOk;
    }
};

VelkoraFileRead::VelkoraFileRead() : m(new Impl) {}

VelkoraFileRead::~VelkoraFileRead() { delete m; }

int VelkoraFileRead::SetSelectFolder(const wchar_t* folderText)
{
    return SetSelectFolder(folderText ? ToPath(folderText) : fs::path());
}

int VelkoraFileRead::SetSelectFolder(const fs::path& folder)
{
    if (int r = m->CheckFolder(folder))
        return r;
    const fs::path idx = folder / "idx.csv";
    if (!Exists(idx)) {
        Diag(m->diagnostics, Code::MissingTable, VelkoraSeverity::Error, L"idx.csv", 0, L"file missing");
        return VelkoraMissing;
    }
    std::string text;
    {
        size_t size = 0;
        OpenFailure why;
        const int fd = OpenTable(idx, m->root, size, why);
        if (fd < 0) {
            Diag(m->diagnostics, why.code, VelkoraSeverity::Error, L"idx.csv", 0, why.reason);
            return VelkoraCannotOpen;
        }
        text.resize(size);
        const bool ok = ReadRange(fd, text.data(), 0, size);
        ::close(fd);
        if (!ok) {
            Diag(m->diagnostics, Code::CannotOpen, VelkoraSeverity::Error, L"idx.csv", 0,
                 L"cannot read the file");
            return VelkoraCannotOpen;
        }
        LoneCrToLf(text.data(), text.size());
    }
    if (!Exists(folder / "point.csv")) {
        Diag(m->diagnostics, Code::MissingTable, VelkoraSeverity::Error, L"point.csv", 0, L"file missing");
        return VelkoraNoPoint;
    }
    m->ListPrimitives(folder);

    std::string_view rest(text);
    int lineNo = 0;
    while (!rest.empty()) {
        size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNo == 1 || line.empty())
            continue;
        std::vector<std::string_view> fields = SplitIndexLine(line);
        if (fields.size() < 3) {
            Diag(m->diagnostics, Code::BadLine, VelkoraSeverity::Warning, L"idx.csv", lineNo,
                 L"fewer than three fields: line skipped");
            continue;
        }
        const std::wstring code = VelkoraDecodeText(fields[1]);
        const int id = VelkoraCodeToFileTypeId(code);
        if (id < 0) {
            Diag(m->diagnostics, Code::UnknownCode, VelkoraSeverity::Error, L"idx.csv", lineNo,
                 L"unknown code \"" + code + L"\": listing ends here");
            return VelkoraBadKind;
        }
        std::string name(fields[2]);
        std::replace(name.begin(), name.end(), '\\', '/');
        const std::wstring shown = VelkoraDecodeText(name);
        if (name.empty()) {
            Diag(m->diagnostics, Code::BadLine, VelkoraSeverity::Warning, L"idx.csv", lineNo,
                 L"no file name: line skipped");
            continue;
        }
        if (!IsSafeRelative(name)) {
            Diag(m->diagnostics, Code::RefusedPath, VelkoraSeverity::Warning, L"idx.csv", lineNo,
                 L"refused path \"" + shown + L"\": not inside the folder; line skipped");
            continue;
        }
        fs::path p = folder / name;
        if (!Exists(p) && !VelkoraIsUtf8(name)) {
            fs::path utf8 = folder / VelkoraToUtf8(shown);
            if (Exists(utf8))
                p = utf8;
        }
        int earlier = 0;
        if (!m->FirstListing(p, lineNo, earlier)) {
            Diag(m->diagnostics, Code::DuplicateEntry, VelkoraSeverity::Warning, L"idx.csv", lineNo,
                 L"\"" + shown + L"\" listed again (" +
                     (earlier > 0 ? L"first at line " + std::to_wstring(earlier)
                                  : std::wstring(L"a fixed table")) +
                     L"): line skipped");
            continue;
        }
        m->entries.push_back(Entry{id, p, LastComponent(p), m->root});
    }
    return VelkoraOk;
}

int VelkoraFileRead::SetSelectFolderByNames(const wchar_t* folderText)
{
    return SetSelectFolderByNames(folderText ? ToPath(folderText) : fs::path());
}

int VelkoraFileRead::SetSelectFolderByNames(const fs::path& folder)
{
    if (int r = m->CheckFolder(folder))
        return r;
    if (!Exists(folder / "point.csv")) {
        Diag(m->diagnostics, Code::MissingTable, VelkoraSeverity::Error, L"point.csv", 0, L"file missing");
        return VelkoraNoPoint;
    }
    m->ListPrimitives(folder);
    for (const VelkoraTableEntry& t : VelkoraTableListByNames()) {
        fs::path p = folder / VelkoraToUtf8(t.FileName);
        if (Exists(p))
            m->List(t.FileTypeId, p);
    }
    return VelkoraOk;
}

int VelkoraFileRead::SetSelectFolder100(const wchar_t* folderText)
{
    return SetSelectFolder100(folderText ? ToPath(folderText) : fs::path());
}

int VelkoraFileRead::SetSelectFolder100(const fs::path& folder)
{
    if (int r = m->CheckFolder(folder))
        return r;
    for (const VelkoraTableEntry& t : VelkoraTableList100()) {
        fs::path p = FindSpelling(folder, t.FileName);
        m->entries.push_back(Entry{t.FileTypeId, p, t.FileName, m->root});
    }
    return VelkoraOk;
}

int VelkoraFileRead::GetCount() const { return static_cast<int>(m->entries.size()); }

int VelkoraFileRead::GetFileID(int index) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    return m->entries[static_cast<size_t>(index)].id;
}

fs::path VelkoraFileRead::GetFilePath(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m->entries[static_cast<size_t>(index)].path;
}

std::wstring VelkoraFileRead::GetFileName(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m->entries[static_cast<size_t>(index)].name;
}

int VelkoraFileRead::ReadFile(int index, VelkoraFileData* data) const
{
    if (index < 0 || index >= GetCount())
        return VelkoraBadArgument;
    const Entry& e = m->entries[static_cast<size_t>(index)];
    std::vector<Job> jobs(1);
    jobs[0].path = e.path;
    jobs[0].id = e.id;
    jobs[0].data = data;
    jobs[0].root = e.root;
    RunJobs(jobs, m->threads);
    return jobs[0].result;
}

int VelkoraFileRead::ReadFile(const wchar_t* path, int fileTypeId, VelkoraFileData* data) const
{
    if (!data)
        return VelkoraBadArgument;
    fs::path p = ToPath(path ? path : L"");
    // A Japanese table name may be stored in its CP932 spelling.
    if (!Exists(p) && p.has_filename()) {
        std::wstring name = VelkoraDecodeText(p.filename().native());
        std::string cp932 = VelkoraToCp932(name);
        if (cp932 != p.filename().native()) {
            fs::path alt = p.parent_path() / cp932;
            if (Exists(alt))
                p = alt;
        }
    }
    return ReadFile(p, fileTypeId, data);
}

int VelkoraFileRead::ReadFile(const fs::path& path, int fileTypeId, VelkoraFileData* data) const
{
    std::vector<Job> jobs(1);
    jobs[0].path = path;
    jobs[0].id = fileTypeId;
    jobs[0].data = data;
    RunJobs(jobs, m->threads);
    return jobs[0].result;
}

int VelkoraFileRead::ReadFile(const fs::path& path, int fileTypeId, VelkoraFileData* data,
                              const fs::path& folder, const std::atomic<bool>* cancel) const
{
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec)
        root = folder;
    std::vector<Job> jobs(1);
    jobs[0].path = path;
    jobs[0].id = fileTypeId;
    jobs[0].data = data;
    jobs[0].root = root;
    RunJobs(jobs, m->threads, cancel);
    return jobs[0].result;
}

std::vector<int> VelkoraFileRead::ReadAll(VelkoraFileData* const* tables, int count, int threads) const
{
    return ReadAll(tables, count, threads, nullptr, {});
}

std::vector<int> VelkoraFileRead::ReadAll(VelkoraFileData* const* tables, int count, int threads,
                                          const std::atomic<bool>* cancel,
                                          const std::function<void(int, int)>& progress,
                                          const FreeLater& freeLater) const
{
    std::vector<int> results(static_cast<size_t>(std::max(count, 0)), VelkoraBadArgument);
    std::vector<size_t> slot;
    for (int i = 0; i < count && tables; ++i)
        if (tables[i] && i < GetCount())
            slot.push_back(static_cast<size_t>(i));
    std::vector<Job> jobs(slot.size());
    for (size_t j = 0; j < slot.size(); ++j) {
        const Entry& e = m->entries[slot[j]];
        jobs[j].path = e.path;
        jobs[j].id = e.id;
        jobs[j].data = tables[slot[j]];
        jobs[j].root = e.root;
    }
    RunJobs(jobs, threads, cancel, &progress, &freeLater);
    for (size_t j = 0; j < jobs.size(); ++j)
        results[slot[j]] = jobs[j].result;
    return results;
}

void VelkoraFileRead::SetThreadCount(int threads) { m->threads = std::max(threads, 0); }

const std::vector<VelkoraDiagnostic>& VelkoraFileRead::GetDiagnostics() const { return m->diagnostics; }

VelkoraReadPieceBytesForTesting::VelkoraReadPieceBytesForTesting(unsigned long bytes)
{
    g_pieceBytes = std::max<size_t>(bytes, 1);
}

VelkoraReadPieceBytesForTesting::~VelkoraReadPieceBytesForTesting() { g_pieceBytes = 0; }
