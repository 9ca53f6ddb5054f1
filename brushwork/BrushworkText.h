#pragma once

#include "BrushworkGL.h"

#include <QFont>

#include <cstddef>
#include <string>
#include <vector>

// Bitmap text helpers of the drawing context.
struct BrushworkText
{
    static constexpr std::size_t MaxListChars = 255;

    // Pieces between line feeds, empty ones dropped.
    static std::vector<std::wstring> SplitLines(const std::wstring& text);

    // Compiles into list one glBitmap of the character's glyph in font (origin on the
    // baseline, raster position advanced by the glyph's width); false when no glyph image
    // can be made.
    static bool MakeGlyphList(const BrushworkGL& gl, const QFont& font, wchar_t ch, GLuint list);
};
