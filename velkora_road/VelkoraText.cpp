/*
 * Converts between table bytes and wide strings, and between wide strings and UTF-8 or CP932.
 * VelkoraIsUtf8 and VelkoraDecodeText both step through bytes with Utf8Sequence, so checking and
 * decoding agree on what is valid. Only bytes that fail the UTF-8 test go through iconv, which
 * uses one thread_local Converter per direction and is reset before use, so threads need no lock.
 * Input that cannot be converted is replaced, not reported.
 */
#include "VelkoraText.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {

// Length of the valid UTF-8 sequence at p, or 0.
size_t Utf8Sequence(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    // Reads p[0] unchecked, so callers must make sure that p < end.
    const unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    char32_t min;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Has to come before the loop, which reads up to p[n - 1]; a sequence cut off by the end is
    // invalid.
    if (static_cast<size_t>(end - p) < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0, below 0x800), surrogates, and values past the last
    // code point (F4 90 80 80 gives 0x110000).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// One iconv conversion descriptor per thread and direction; never shared between threads.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        // iconv_open reports failure as -1, which must not be passed to iconv_close.
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }
    // Puts the descriptor back in its initial state, so nothing carries over from an earlier text
    // or a failed sequence. Needs Valid().
    void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

Converter& FromCp932()
{
    thread_local Converter c("WCHAR_T", "CP932");
    return c;
}

Converter& ToCp932()
{
    thread_local Converter c("CP932", "WCHAR_T");
    return c;
}

} // namespace

bool VelkoraIsUtf8(std::string_view bytes)
{
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto end = p + bytes.size();
    char32_t cp = 0;
    while (p < end) {
        size_t n = Utf8Sequence(p, end, cp);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

// The choice is made for the whole text: a single invalid UTF-8 sequence sends all of it to CP932.
std::wstring VelkoraDecodeText(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto end = p + bytes.size();
    bool ascii = true;
    for (auto q = p; q < end; ++q)
        if (*q >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out.assign(bytes.begin(), bytes.end());
        return out;
    }
    if (VelkoraIsUtf8(bytes)) {
        char32_t cp = 0;
        while (p < end) {
            // Cannot return 0 here, because the whole text has just been validated; a 0 would loop
            // forever.
            p += Utf8Sequence(p, end, cp);
            out.push_back(static_cast<wchar_t>(cp));
        }
        return out;
    }
    Converter& cv = FromCp932();
    if (!cv.Valid()) {
        for (; p < end; ++p)
            out.push_back(*p < 0x80 ? static_cast<wchar_t>(*p) : L'\uFFFD');
        return out;
    }
    cv.Reset();
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    wchar_t buf[256];
    while (inLeft > 0) {
        char* outp = reinterpret_cast<char*>(buf);
        size_t outLeft = sizeof buf;
        size_t r = iconv(cv.Get(), &in, &inLeft, &outp, &outLeft);
        // Done before r is looked at: iconv also stores the characters it converted ahead of an
        // error or a full buffer.
        out.append(buf, (sizeof buf - outLeft) / sizeof(wchar_t));
        if (r == static_cast<size_t>(-1)) {
            // A full buf is no error; in and inLeft already stand past the converted part, so the
            // loop goes on with buf empty.
            if (errno == E2BIG)
                continue;
            // Invalid or truncated sequence: replace one byte and go on.
            out.push_back(L'\uFFFD');
            ++in;
            --inLeft;
            cv.Reset();
        }
    }
    return out;
}

std::string VelkoraToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        char32_t c = static_cast<char32_t>(wc);
        // A negative wchar_t becomes a huge char32_t and is caught here as well.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For example 0x3042 becomes E3 81 82.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string VelkoraToCp932(std::wstring_view text)
{
    std::string out;
    Converter& cv = ToCp932();
    for (wchar_t wc : text) {
        // ASCII skips iconv, so it survives even when the descriptor could not be opened.
        if (static_cast<uint32_t>(wc) < 0x80) {
            out.push_back(static_cast<char>(wc));
            continue;
        }
        if (!cv.Valid()) {
            out.push_back('?');
            continue;
        }
        // Characters are converted one at a time, so one that CP932 lacks costs a single '?' and
        // leaves its neighbours intact.
        cv.Reset();
        char* in = reinterpret_cast<char*>(&wc);
        size_t inLeft = sizeof wc;
        char buf[8];
        char* outp = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cv.Get(), &in, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
            out.push_back('?');
        else
            out.append(buf, sizeof buf - outLeft);
    }
    return out;
}
