// Text of map tables: UTF-8 when valid, else CP932 (Shift-JIS).
#pragma once

#include <string>
#include <string_view>

bool VelkoraIsUtf8(std::string_view bytes);
// Decodes table bytes: UTF-8 when they are valid UTF-8, otherwise CP932.
// Bytes that are neither become U+FFFD.
std::wstring VelkoraDecodeText(std::string_view bytes);
std::string VelkoraToUtf8(std::wstring_view text);
// CP932 bytes of the text; characters CP932 lacks become '?'.
std::string VelkoraToCp932(std::wstring_view text);
