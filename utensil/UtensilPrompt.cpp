/*
 * Asks the user a question or shows a notice, either through an installed handler or through a
 * modal Qt box. MessageBox packs its arguments into a request and gives it to the handler if there
 * is one; otherwise it builds the box and maps Qt's button to the UTENSIL_ID codes. The handler is
 * one process-wide value, so it stays in force until SetHandler replaces it.
 */
#include "UtensilPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {
UtensilPrompt::Handler& handler()
{
    // A local static is built on first use, so a handler can be installed even during static
    // initialization.
    static UtensilPrompt::Handler h;
    return h;
}
} // namespace

void UtensilPrompt::SetHandler(Handler h) { handler() = std::move(h); }

bool UtensilPrompt::HasHandler() { return static_cast<bool>(handler()); }

int UtensilPrompt::MessageBox(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                              int buttons)
{
    UtensilPromptRequest request;
    request.owner = owner;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    if (handler())
        return handler()(request);

    QString title = UtensilPrompt::TitleText(caption);
    // A caption made only of white space is empty by now and also falls back to the application's
    // name.
    if (title.isEmpty())
        title = QApplication::applicationName();
    QMessageBox box(buttons == UTENSIL_MB_YESNO ? QMessageBox::Question : QMessageBox::Information, title,
                    QString::fromStdWString(text),
                    buttons == UTENSIL_MB_YESNO ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    owner);
    // The buttons speak the program's language whatever translations are installed.
    if (QAbstractButton* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("はい"));
    if (QAbstractButton* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("いいえ"));
    if (QAbstractButton* b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("OK"));
    const int result = box.exec();
    switch (result) {
    case QMessageBox::Yes:
        return UTENSIL_IDYES;
    case QMessageBox::No:
        return UTENSIL_IDNO;
    case QMessageBox::Ok:
        return UTENSIL_IDOK;
    // A result that matches no button counts as a refusal: No for a question, cancel for a notice.
    default:
        return buttons == UTENSIL_MB_YESNO ? UTENSIL_IDNO : UTENSIL_IDCANCEL;
    }
}

QString UtensilPrompt::TitleText(const std::wstring& text)
{
    QString title = QString::fromStdWString(text);
    title.replace(QLatin1String("\r\n"), QLatin1String(" "));
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Runs of white space shrink to one space and the ends are trimmed: "a\r\n b " becomes "a b".
    return title.simplified();
}
