#pragma once

#include <QFont>
#include <QSize>

#include <string>

// The text device a drawing context draws strings with: it holds the selected font and
// measures text. Needs a QGuiApplication (any platform, "offscreen" included).
class BrushworkDC
{
public:
    // Selects the machine's default Japanese-capable font.
    BrushworkDC();
    explicit BrushworkDC(const QFont& font);

    const QFont& Font() const { return m_font; }
    // Selects font and returns the one it replaces.
    QFont SelectFont(const QFont& font);
    // Width and height in pixels of one line of text in the selected font.
    QSize TextExtent(const std::wstring& text) const;

    // The default Japanese-capable font (pixel height 16).
    static QFont DefaultFont();

private:
    QFont m_font;
};
