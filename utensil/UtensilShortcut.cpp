/*
 * Writes program shortcuts as desktop entry files and reads them back. CreateShortcut checks the
 * name, target and folder first, then quotes each argument, joins them into the Exec line and
 * escapes every text value before saving. ReadShortcut undoes this in the opposite order:
 * UnescapeValue on the whole value, then SplitExec into arguments. The two pairs of helpers must
 * stay exact inverses, or arguments would change on the way through the file.
 */
#include "Utensil.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace fs = std::filesystem;

namespace {

// A string value of a desktop entry: no line breaks, no leading space lost.
QString EscapeValue(const QString& text)
{
    // Only a space at index 0 needs escaping, because readers ignore blanks right after the equals
    // sign; later spaces are kept as they are.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString UnescapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Taking the escaped character in the same pass keeps pairs apart: two backslashes
        // followed by n give one backslash and an n, not a line break.
        const QChar n = text[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u't')
            out += u'\t';
        else if (n == u's')
            out += u' ';
        else
            out += n; // "\\" and any other escaped character
    }
    return out;
}

// One argument of the Exec key: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes, and '%' doubled (field codes are not ours).
QString QuoteArgument(const QString& arg)
{
    // These are the characters that force quotes. The percent sign is not among them, so "100%"
    // becomes 100%% without quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString body = arg;
    body.replace(u'%', QStringLiteral("%%"));
    // An empty argument has to be written as a pair of quotes, or it would vanish between two
    // spaces.
    bool quote = body.isEmpty();
    for (QChar c : body)
        quote = quote || reserved.contains(c);
    if (!quote)
        return body;
    QString out = QStringLiteral("\"");
    for (QChar c : body) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QStringList SplitExec(const QString& exec)
{
    QStringList args;
    QString cur;
    // inArg records that an argument has begun even when no character has been collected, which is
    // how a quoted empty argument survives: a "" b gives three arguments.
    bool inArg = false, quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // Inside quotes, a backslash makes the next character literal, so an escaped quote
            // does not end the quoted part.
            if (c == u'\\' && i + 1 < exec.size())
                cur += exec[++i];
            else if (c == u'"')
                quoted = false;
            else
                cur += c;
        } else if (c == u'"') {
            // Quoted and plain pieces that touch belong to one argument: a"b c"d gives "ab cd".
            quoted = inArg = true;
        } else if (c == u' ' || c == u'\t') {
            // Several blanks in a row end just one argument, since inArg is already false at the
            // second.
            if (inArg)
                args << cur;
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it and is added here. An unclosed quote also ends with
    // the text.
    if (inArg)
        args << cur;
    // Percent signs are doubled wherever they stand.
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

// The file name of the entry: the shortcut's name without separators or control characters.
QString EntryFileName(const std::wstring& name)
{
    QString file;
    for (QChar c : QString::fromStdWString(name)) {
        // A separator would move the entry into another folder, so it becomes an underscore: "a/b"
        // gives "a_b.desktop".
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            file += u'_';
        else
            file += c;
    }
    file = file.trimmed();
    // The empty result makes CreateShortcut refuse the name.
    if (file.isEmpty() || file == QStringLiteral(".") || file == QStringLiteral(".."))
        return QString();
    return file + QStringLiteral(".desktop");
}

void SetError(std::wstring* error, const wchar_t* text)
{
    if (error)
        *error = text;
}

} // namespace

std::wstring Utensil::CreateShortcut(const UtensilShortcut& shortcut, const std::wstring& folder,
                                     bool overwrite, std::wstring* error)
{
    // An old message is cleared at the start, so after the call a non-empty error means that this
    // call failed.
    if (error)
        error->clear();
    const QString fileName = EntryFileName(shortcut.name);
    if (fileName.isEmpty() || shortcut.target.empty()) {
        SetError(error, L"no name or no target");
        return L"";
    }
    if (!ExistsFolder(folder)) {
        SetError(error, L"no such folder");
        return L"";
    }
    // A map folder is read only to us.
    if (ExistsFile(JoinPath(folder, L"point.csv")) || ExistsFile(JoinPath(folder, L"idx.csv"))) {
        SetError(error, L"folder holds a map");
        return L"";
    }
    // The same path is used for the checks, the write and the result, so the caller gets back
    // exactly the file that was written.
    const std::wstring path = JoinPath(folder, fileName.toStdWString());
    if (!overwrite && fs::exists(ToPath(path))) {
        SetError(error, L"file exists");
        return L"";
    }
    // This holds with overwrite as well: a folder is not replaced by a file.
    if (ExistsFolder(path)) {
        SetError(error, L"a folder has that name");
        return L"";
    }

    // The target is quoted like an argument, so a program path with spaces stays one word.
    QStringList exec;
    exec << QuoteArgument(ToQString(shortcut.target));
    for (const std::wstring& a : shortcut.arguments)
        exec << QuoteArgument(ToQString(a));

    QString text;
    QTextStream out(&text);
    out << "[Desktop Entry]\n";
    out << "Type=Application\n";
    out << "Version=1.0\n";
    out << "Name=" << EscapeValue(ToQString(shortcut.name)) << "\n";
    if (!shortcut.comment.empty())
        out << "Comment=" << EscapeValue(ToQString(shortcut.comment)) << "\n";
    // Escaping comes after quoting, so backslashes double twice: the argument a\b is quoted as
    // "a\\b" and stands in the file as "a\\\\b".
    out << "Exec=" << EscapeValue(exec.join(u' ')) << "\n";
    if (!shortcut.workingFolder.empty())
        out << "Path=" << EscapeValue(ToQString(NormalizePath(shortcut.workingFolder))) << "\n";
    if (!shortcut.icon.empty())
        out << "Icon=" << EscapeValue(ToQString(shortcut.icon)) << "\n";
    out << "Terminal=false\n";
    out.flush();

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing entry as it was. The permissions are set before the commit so that the
    // entry is executable as soon as it appears.
    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        SetError(error, L"cannot write the file");
        return L"";
    }
    // Launchers on a desktop are trusted only when they are executable.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (!file.commit()) {
        SetError(error, L"cannot write the file");
        return L"";
    }
    return path;
}

bool Utensil::ReadShortcut(const std::wstring& path, UtensilShortcut& shortcut)
{
    QFile file(ToQString(NormalizePath(path)));
    if (!ExistsFile(path) || !file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Values are collected in a local copy, so the caller's shortcut stays unchanged when the
    // result is false.
    UtensilShortcut read;
    bool inEntry = false, hasExec = false;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'[')) {
            // Another group may have its own Name or Exec, so its keys are ignored until the main
            // group's header is seen again.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them. At index 0
        // there is no key, and the line is skipped.
        const int eq = line.indexOf(u'=');
        if (!inEntry || eq <= 0 || line.startsWith(u'#'))
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = UnescapeValue(line.mid(eq + 1));
        if (key == QStringLiteral("Name"))
            read.name = value.toStdWString();
        else if (key == QStringLiteral("Comment"))
            read.comment = value.toStdWString();
        else if (key == QStringLiteral("Path"))
            read.workingFolder = value.toStdWString();
        else if (key == QStringLiteral("Icon"))
            read.icon = value.toStdWString();
        else if (key == QStringLiteral("Exec")) {
            QStringList args = SplitExec(value);
            // An Exec line without any word does not count as one.
            if (args.isEmpty())
                continue;
            hasExec = true;
            read.target = args.takeFirst().toStdWString();
            // If Exec appears twice, the later line replaces the target and arguments together
            // instead of adding to the earlier ones.
            read.arguments.clear();
            for (const QString& a : args)
                read.arguments.push_back(a.toStdWString());
        }
    }
    if (!hasExec)
        return false;
    shortcut = read;
    return true;
}
