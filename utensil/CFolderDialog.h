#pragma once
// Folder selection dialog: shows a prompt and returns a file-system folder or cancel.

#include <functional>
#include <string>

class QString;
class QWidget;

class CFolderDialog
{
public:
    // Only file-system folders are offered (the only kind there is here).
    static constexpr unsigned BIF_RETURNONLYFSDIRS = 0x1;

    // Answers in place of the dialog (tests): gets the prompt, returns the folder or "" for cancel.
    using Chooser = std::function<std::wstring(const std::wstring& prompt, const std::wstring& initial)>;

    CFolderDialog(const std::wstring& initialFolder = L"", unsigned flags = BIF_RETURNONLYFSDIRS,
                  QWidget* parent = nullptr);

    void SetTitle(const std::wstring& prompt) { m_prompt = prompt; }
    const std::wstring& GetTitle() const { return m_prompt; }

    // 1 (OK) when a folder with a path was chosen, 2 (cancel) otherwise.
    int DoModal();
    const std::wstring& GetFolderPath() const { return m_folder; }
    unsigned GetFlags() const { return m_flags; }

    static void SetChooser(Chooser chooser);

private:
    QString runDialog();

    std::wstring m_initial;
    unsigned m_flags;
    QWidget* m_parent;
    std::wstring m_prompt;
    std::wstring m_folder;
};
