#pragma once
// Watches the tables of one folder and tells once they have stopped changing for a while.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // Watches `folder` and every file in it; an empty folder stops watching.
    void Watch(const QString& folder);
    const QString& Folder() const { return m_folder; }
    // How long the files must stay unchanged before `settled` (milliseconds).
    void SetQuietTime(int ms) { m_timer.setInterval(ms); }

signals:
    // The folder's files changed and have been quiet since for the quiet time.
    void settled();

private:
    void changed();
    void addFiles();

    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    QString m_folder;
};
