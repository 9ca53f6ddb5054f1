#include "CFolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

namespace {
CFolderDialog::Chooser& chooser()
{
    static CFolderDialog::Chooser c;
    return c;
}
} // namespace

CFolderDialog::CFolderDialog(const std::wstring& initialFolder, unsigned flags, QWidget* parent)
    : m_initial(initialFolder), m_flags(flags), m_parent(parent)
{}

void CFolderDialog::SetChooser(Chooser c) { chooser() = std::move(c); }

int CFolderDialog::DoModal()
{
    m_folder.clear();
    QString chosen;
    if (chooser()) {
        chosen = QString::fromStdWString(chooser()(m_prompt, m_initial));
    } else {
        chosen =
            QFileDialog::getExistingDirectory(m_parent, QString::fromStdWString(m_prompt),
                                              QString::fromStdWString(m_initial), QFileDialog::ShowDirsOnly);
    }
    // Only an item with a file-system path that is a folder ends with OK.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return 2;
    m_folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()).toStdWString();
    return 1;
}
