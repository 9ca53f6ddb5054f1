/*
 * Turns bursts of file system notices about one folder into a single settled signal. Each notice
 * restarts a single-shot timer, and the signal goes out when the timer at last runs down.
 */
#include "FolderWatcher.h"

#include <QDir>
#include <QFileInfo>

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &FolderWatcher::settled);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::changed);
}

void FolderWatcher::Watch(const QString& folder)
{
    // A countdown begun by the old folder must not report the new one as changed.
    m_timer.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folder = folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    m_watcher.addPath(folder);
    addFiles();
}

void FolderWatcher::addFiles()
{
    // Editors often write a new file and rename it over the old one: watch what is there now.
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QStringList paths;
    const QStringList watched = m_watcher.files();
    for (const QString& name : names) {
        const QString path = QDir(m_folder).filePath(name);
        if (!watched.contains(path))
            paths << path;
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

// With the 500 ms set in the constructor, changes at 0, 300 and 600 ms give one signal, at 1100
// ms.
void FolderWatcher::changed()
{
    if (m_folder.isEmpty())
        return;
    addFiles();
    m_timer.start(); // again from the start at every change
}
