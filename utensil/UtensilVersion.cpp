/*
 * Builds the version record of the running program from what the Qt application object knows.
 * GetFileVersionInfo picks the version text, has ParseVersion split it into numbers, and then
 * fills in the names, each with a fallback where one exists.
 */
#include "Utensil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#ifndef VELKORA_VERSION
// Used only when the build does not define the macro.
#define VELKORA_VERSION "0.0.0"
#endif

UtensilVersionInfo Utensil::ParseVersion(const std::wstring& version)
{
    UtensilVersionInfo info;
    // The pointers are in field order, so the loop index selects the number to set. Fields after
    // the fourth are dropped, and "x.5" gives 0, 5, 0, 0.
    int* parts[] = {&info.major, &info.minor, &info.patch, &info.build};
    const QStringList fields = ToQString(version).trimmed().split(u'.');
    for (int i = 0; i < fields.size() && i < 4; ++i) {
        bool ok = false;
        const int n = fields[i].toInt(&ok);
        *parts[i] = ok && n >= 0 ? n : 0;
    }
    info.productVersion = version;
    info.fileVersion = QStringLiteral("%1.%2.%3.%4")
                           .arg(info.major)
                           .arg(info.minor)
                           .arg(info.patch)
                           .arg(info.build)
                           .toStdWString();
    return info;
}

UtensilVersionInfo Utensil::GetFileVersionInfo()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(VELKORA_VERSION);
    UtensilVersionInfo info = ParseVersion(version.toStdWString());
    info.productName = FromQString(QCoreApplication::applicationName());
    if (info.productName.empty())
        info.productName = GetProgramName();
    info.companyName = FromQString(QCoreApplication::organizationName());
    // A display name needs a GUI application; a console program takes the product name below.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        info.fileDescription = FromQString(QGuiApplication::applicationDisplayName());
    if (info.fileDescription.empty())
        info.fileDescription = info.productName;
    // Without an application object there is no file path to ask for, and fileName stays empty.
    if (QCoreApplication::instance())
        info.fileName = FromQString(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    return info;
}
