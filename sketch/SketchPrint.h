#pragma once
// Printing through the 2D drawing context: to a printer the caller set up (a print dialog's),
// or to a PDF file.

#include <GPoint.h>

#include <functional>
#include <string>

#include "SketchContext.h"

class QPrinter;

struct SketchPageSetup
{
    double widthMm = 210.0; // A4 portrait
    double heightMm = 297.0;
    double marginMm = 10.0;
    int resolution = 300; // dots per inch
    std::wstring title;   // the document's title
};

class SketchPrint
{
public:
    // Draws one page. The Sketch's drawing coordinates are millimetres from the top-left corner
    // of the printable area, y down (its base matrix holds the scale to printer dots); areaMm is
    // the size of that area. Return false to stop the job.
    using PageFunction = std::function<bool(Sketch& sketch, int page, const GPoint& areaMm)>;

    // Pages 0 … pageCount−1 on printer. False when the printer cannot be opened, a page cannot
    // start or the page function stopped the job (the job is then aborted).
    static bool Print(QPrinter& printer, int pageCount, const PageFunction& draw);

    // The same into a PDF file. The file is written under a temporary name beside it and takes
    // its name only when every page is done, so a failed job leaves an older file as it was.
    static bool PrintPdf(const std::wstring& file, const SketchPageSetup& setup, int pageCount,
                         const PageFunction& draw);
};
