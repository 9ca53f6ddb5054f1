#pragma once
// Message boxes with a hook, so that tests can answer them without a blocking dialog.

#include <functional>
#include <string>

class QString;
class QWidget;

// Result and button codes of a message box.
enum UtensilPromptCode
{
    UTENSIL_IDOK = 1,
    UTENSIL_IDCANCEL = 2,
    UTENSIL_IDYES = 6,
    UTENSIL_IDNO = 7,
};

enum UtensilPromptButtons
{
    UTENSIL_MB_OK = 0,
    UTENSIL_MB_YESNO = 4,
};

struct UtensilPromptRequest
{
    QWidget* owner = nullptr;
    std::wstring caption;
    std::wstring text;
    int buttons = UTENSIL_MB_OK;
};

class UtensilPrompt
{
public:
    using Handler = std::function<int(const UtensilPromptRequest&)>;

    // Shows a modal message box (or asks the installed handler) and returns the pressed button.
    // An empty caption means the application's name.
    static int MessageBox(QWidget* owner, const std::wstring& text, const std::wstring& caption = L"",
                          int buttons = UTENSIL_MB_OK);

    // Installs a handler that answers instead of a dialog; an empty one restores the dialog.
    static void SetHandler(Handler handler);
    static bool HasHandler();

    // A window title made of `text`: one line, line breaks turned into spaces.
    static QString TitleText(const std::wstring& text);
};
