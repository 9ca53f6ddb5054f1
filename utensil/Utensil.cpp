/*
 * Deletes a program's saved settings and supplies the text, path and existence helpers that the
 * other Utensil members build on. Paths arrive as wide strings, NormalizePath unifies their
 * separators, and ToPath turns them into UTF-8 before the filesystem library sees them; FromPath
 * leads back. The existence checks use the error_code calls, so a failed lookup becomes false
 * instead of an exception.
 */
#include "Utensil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

const std::wstring& Utensil::SettingsCompany()
{
    static const std::wstring company = L"アプリケーション ウィザードで生成されたローカル アプリケーション";
    return company;
}

bool Utensil::ResetRegistry() { return ResetRegistry(SettingsCompany(), GetProgramName()); }

bool Utensil::ResetRegistry(const std::wstring& company, const std::wstring& program)
{
    if (company.empty() || program.empty())
        return false;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, ToQString(company), ToQString(program));
    const QString file = settings.fileName();
    // A key that does not exist ends the walk quietly.
    if (!file.isEmpty() && !QFileInfo::exists(file))
        return true;

    settings.remove(QStringLiteral("Settings"));
    settings.beginGroup(QStringLiteral("Workspace"));
    // The names are fetched before the loop, so removing a group cannot disturb the walk. They are
    // relative to the open group.
    const QStringList subkeys = settings.childGroups();
    for (const QString& key : subkeys)
        settings.remove(key);
    // The group has to be closed first, or the next remove would look for Workspace inside
    // Workspace and allKeys would list that group alone.
    settings.endGroup();
    settings.remove(QStringLiteral("Workspace"));
    // Pending removals are written out here so that status() can report a failed write before the
    // file itself is considered for deletion.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;

    // The program's own key goes only when nothing else is left under it.
    if (settings.allKeys().isEmpty() && !file.isEmpty() && QFileInfo::exists(file))
        QFile::remove(file);
    return true;
}

std::wstring Utensil::GetProgramName()
{
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Without an application object the name is empty, and ResetRegistry then refuses to run.
    if (path.isEmpty())
        return L"";
    return FromQString(QFileInfo(path).completeBaseName());
}

std::filesystem::path Utensil::ToPath(const std::wstring& path)
{
    // Through UTF-8 bytes: a wide path would be converted by the process locale, which throws
    // for any non-ASCII name under the C locale.
    return std::filesystem::path(ToQString(NormalizePath(path)).toUtf8().toStdString());
}

std::wstring Utensil::FromPath(const std::filesystem::path& path)
{
    return QString::fromUtf8(path.native()).toStdWString();
}

bool Utensil::ExistsFile(const std::wstring& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(ToPath(path), ec);
}

bool Utensil::ExistsFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(ToPath(path), ec);
}

std::wstring Utensil::NormalizePath(const std::wstring& path)
{
    std::wstring out = path;
    for (wchar_t& c : out)
        if (c == L'\\')
            c = L'/';
    // The size check keeps a root: "/a//" becomes "/a" and "///" becomes "/".
    while (out.size() > 1 && out.back() == L'/')
        out.pop_back();
    return out;
}

std::wstring Utensil::JoinPath(const std::wstring& folder, const std::wstring& name)
{
    std::wstring head = NormalizePath(folder);
    std::wstring tail = NormalizePath(name);
    size_t skip = 0;
    // Leading separators of the name are dropped so that it stays relative to the folder: "/a/"
    // and "\b" give "/a/b". With an empty folder, "/b" gives "b".
    while (skip < tail.size() && tail[skip] == L'/')
        ++skip;
    tail.erase(0, skip);
    if (head.empty())
        return tail;
    if (tail.empty())
        return head;
    // After normalizing, only the root still ends in a slash, so "/" and "b" give "/b" and not
    // "//b".
    if (head.back() != L'/')
        head += L'/';
    return head + tail;
}

QString Utensil::ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

std::wstring Utensil::FromQString(const QString& text) { return text.toStdWString(); }
