#pragma once
// Whether a template file can have changed since the engine read it, known without asking the system at
// every paint: the system's notices of changes to the file and to its folder (a write, a rename over it, a
// new file of its name) mark the watch as noticed, and a watch that holds with nothing noticed tells that the
// file is as it was when the watch was set.
//
// A watch holds only where the system's notices can be relied on: the watch was set, on a local file system
// (a network file system does not notice changes made by another machine). The notices arrive through the
// event loop. UI thread only (the thread of the event loop).

#include <QObject>
#include <QString>

#include <memory>

class QFileSystemWatcher;

class CTemplateFileWatch : public QObject {
public:
    CTemplateFileWatch();
    ~CTemplateFileWatch() override;

    // Watches the file at the path (and its folder) from now on, forgetting what was noticed before: set it
    // before the file is read, so that a change during the read is noticed too.
    void Watch(const QString& path);
    // The watch was set, can be relied on, and nothing was noticed since.
    bool Holds() const { return m_reliable && !m_noticed; }
    // The watch was set and can be relied on: once something was noticed, it is set again before the file
    // is read again.
    bool Reliable() const { return m_reliable; }

private:
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_reliable = false;
    bool m_noticed = false;
};
