#pragma once
// What the full-disk program counts: its cases, and the folders they touched outside their own root.
//
// Every case runs beside canary folders: HOME points, for the whole program, at a canary home with a
// project in it, and a canary folder stands beside the process's own temporary folder; a case adds the
// folders it puts at risk itself (a child's home, its program folder, its working folder) with
// WatchUntilTestEnd. When a case ends, each watched folder tree is compared with its state at the start:
// every folder in it whose entries changed (one added, removed, resized or rewritten) or that is gone
// counts as touched, and so does a folder where a fence refused a change (CountTouched). The program's last
// line is
//     fulldisk: N cases, M folders touched outside their own root
// and the program fails when M is not 0. Called on the test thread.

#include <QString>
#include <QStringList>

#include <map>

namespace fulldisk {

// The state of a folder tree: for each folder in it (itself as ""), its entries with their kind, size,
// modification time and inode. Symbolic links are recorded, never followed.
class CFolderSnapshot {
public:
    explicit CFolderSnapshot(const QString& root);

    // The folders (relative to the root, "" for the root) whose entries differ in `later`, or that are gone.
    QStringList ChangedIn(const CFolderSnapshot& later) const;

private:
    void Take(const QString& folder, const QString& relative);

    QString m_root;
    std::map<QString, QStringList> m_entries;
};

// Watches `folder` from now to the end of the current case.
void WatchUntilTestEnd(const QString& folder);

// Counts `folder` as touched by the current case: a change there that a fence refused (the case could not
// see it in its canaries) counts as much as one that went through.
void CountTouched(const QString& folder);

// Fills `folder` with a canary: a project folder with a file in it and a note beside it.
bool PlantCanary(const QString& folder);

}  // namespace fulldisk
