/*
 * Sets system watches on a template file and its folder and records any notice in a flag. Each
 * call of Watch clears the flags, drops the old paths and adds the new ones.
 */
#include "printing/TemplateFileWatch.h"

#include "platform/FileIo.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

CTemplateFileWatch::CTemplateFileWatch() = default;

CTemplateFileWatch::~CTemplateFileWatch() = default;

void CTemplateFileWatch::Watch(const QString& path) {
    // Cleared first, so an early return leaves a watch that does not hold.
    m_noticed = false;
    m_reliable = false;
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        const auto notice = [this] { m_noticed = true; };
        connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, notice);
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, notice);
    }
    // The system drops a file's watch once the file is gone or renamed over: each watch is set anew.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    const QString folder = QFileInfo(path).absolutePath();
    if (path.isEmpty() || !platform::ChangesAreNoticedLocally(folder))
        return;
    // Both paths must be accepted; a file that does not exist cannot be added, and the watch is
    // then not reliable.
    m_reliable = m_watcher->addPath(path) && m_watcher->addPath(folder);
}
