/*
 * Runs a page function once per page inside a painter opened on a printer, giving each page a
 * fresh Sketch scaled from millimetres to dots. Print holds the loop and aborts the job at the
 * first page that fails. PrintPdf sets up a PDF printer on a ".part" file, hands it to Print, and
 * then renames the result or removes it.
 */
#include "SketchPrint.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <filesystem>

bool SketchPrint::Print(QPrinter& printer, int pageCount, const PageFunction& draw)
{
    if (pageCount < 1 || !draw)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // An inch is 25.4 mm, so 300 dots per inch give about 11.81 dots per mm.
    const double dotsPerMm = printer.resolution() / 25.4;
    GMatrix2d base;
    base.Scale(dotsPerMm, dotsPerMm);
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !printer.newPage()) {
            printer.abort();
            return false;
        }
        bool ok = false;
        {
            // The inner block ends the Sketch, which restores the painter's state, before the next
            // newPage or the final end.
            Sketch sketch(painter, base, GMatrix2d());
            ok = draw(sketch, page, GPoint(area.width(), area.height()));
        }
        if (!ok) {
            printer.abort();
            return false;
        }
    }
    return painter.end();
}

bool SketchPrint::PrintPdf(const std::wstring& file, const SketchPageSetup& setup, int pageCount,
                           const PageFunction& draw)
{
    // The negated comparisons refuse a NaN width or height as well as zero and negative ones.
    if (file.empty() || !(setup.widthMm > 0.0) || !(setup.heightMm > 0.0) || setup.marginMm < 0.0 ||
        2.0 * setup.marginMm >= std::min(setup.widthMm, setup.heightMm))
        return false;
    const QString target = QString::fromStdWString(file);
    const QString part = target + QStringLiteral(".part");
    {
        // The block destroys the printer before the rename, so it no longer holds the ".part" file
        // by then.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part);
        printer.setResolution(setup.resolution > 0 ? setup.resolution : 300);
        printer.setDocName(QString::fromStdWString(setup.title));
        printer.setFullPage(false);
        printer.setPageLayout(QPageLayout(
            QPageSize(QSizeF(setup.widthMm, setup.heightMm), QPageSize::Millimeter), QPageLayout::Portrait,
            QMarginsF(setup.marginMm, setup.marginMm, setup.marginMm, setup.marginMm),
            QPageLayout::Millimeter));
        if (!Print(printer, pageCount, draw)) {
            QFile::remove(part);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(part.toUtf8().toStdString()),
                            std::filesystem::path(target.toUtf8().toStdString()), ec);
    if (ec) {
        QFile::remove(part);
        return false;
    }
    return true;
}
