/*
 * Asks for a folder and keeps its absolute path in m_folder. DoModal takes the answer from the
 * chooser, if one is set, and otherwise from runDialog, which shows the prompt above an embedded
 * file dialog. Both answers pass the same folder check; the result is 1 for a folder and 2 for
 * none.
 */
#include "CFolderDialog.h"

#include "UtensilPrompt.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

namespace {
// One chooser serves every CFolderDialog; while it is empty, the real dialog is shown.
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

QString CFolderDialog::runDialog()
{
    // The prompt stands inside the dialog; the title is its first line.
    const QString prompt = QString::fromStdWString(m_prompt).trimmed();
    QDialog outer(m_parent);
    outer.setObjectName(QStringLiteral("folderDialog"));
    outer.setWindowTitle(UtensilPrompt::TitleText(prompt.section(QLatin1Char('\n'), 0, 0).toStdWString()));
    auto* layout = new QVBoxLayout(&outer);
    auto* label = new QLabel(prompt, &outer);
    label->setObjectName(QStringLiteral("folderPrompt"));
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* files = new QFileDialog(&outer);
    files->setObjectName(QStringLiteral("folderChooser"));
    // A QFileDialog is a window by default; as a plain widget it fits into the layout, which a
    // native dialog could not.
    files->setWindowFlags(Qt::Widget);
    files->setOption(QFileDialog::DontUseNativeDialog, true);
    files->setOption(QFileDialog::ShowDirsOnly, true);
    files->setFileMode(QFileDialog::Directory);
    files->setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    files->setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    files->setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    files->setLabelText(QFileDialog::FileName, QStringLiteral("フォルダ名:"));
    files->setLabelText(QFileDialog::FileType, QStringLiteral("種類:"));
    const QString initial = QString::fromStdWString(m_initial);
    // If the folder is empty or doesn't exist, the file dialog keeps its own starting directory.
    if (!initial.isEmpty() && QFileInfo(initial).isDir())
        files->setDirectory(initial);
    layout->addWidget(files, 1);
    // Passes the inner result on, so OK or cancel in the file dialog ends exec() below.
    QObject::connect(files, &QDialog::finished, &outer, &QDialog::done);
    outer.resize(760, 520);
    if (outer.exec() != QDialog::Accepted)
        return QString();
    const QStringList selected = files->selectedFiles();
    // With nothing selected, the folder on view is the answer.
    return selected.isEmpty() ? files->directory().absolutePath() : selected.first();
}

int CFolderDialog::DoModal()
{
    // Keeps a cancelled run from leaving the previous choice behind.
    m_folder.clear();
    QString chosen;
    if (chooser()) {
        chosen = QString::fromStdWString(chooser()(m_prompt, m_initial));
    } else {
        chosen = runDialog();
    }
    // Only an item with a file-system path that is a folder ends with OK.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return 2;
    m_folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()).toStdWString();
    return 1;
}
