#pragma once
// The compression of the member's data: deletes the picture files of the member's picture folder that no
// goods row uses any more, then compacts the goods store to give back its free pages.
//
// A file is kept when a picture row names it or a video row names it as its preview (previews lie in the
// same folder under names of the same form). Names are compared exactly as stored, letter case included:
// on a file system that tells case apart, "Ab" and "ab" are two files. Only files whose name has the
// form the program gives its pictures (32 characters and ".zvi") are looked at; any other file is left
// alone.
//
// The stores set aside beside the store (the files of old layouts moved aside at login, the safety copies
// of replaces; SetAsideStorePaths) can still give their goods back through a migration or an import, which
// take their pictures from this folder: a file any of them names is kept too. When one of them cannot be
// read, no picture file is deleted at all.
//
// Runs on a worker; the cancel flag is set by the UI thread. Progress is reported as the bar's percent:
// 0 to 50 while pictures are looked at, 50 to 100 for the compaction.

#include "database/UserDB.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_set>

struct SCompressionOutcome {
    int32_t DeletedFiles = 0;
    int32_t FailedDeletions = 0;  // files that could not be deleted; the run goes on
    bool Cancelled = false;       // stopped before the compaction
    bool Compacted = false;       // the compaction ran and succeeded
    QString CompactionError;      // why the compaction failed; empty otherwise
};

class CDataCompression {
public:
    // Called with the bar's new percent whenever it changes, and once when the compaction starts.
    struct SReports {
        std::function<void(int32_t percent)> percent;
        std::function<void()> compactionStarted;
    };

    // `store` is the member's open store, `pictureFolder` the member's picture folder.
    CDataCompression(CUserDB& store, QString pictureFolder, const std::atomic<bool>& cancel, SReports reports);

    // Reads the used names: the picture rows' names and the video rows' preview names, of the store and of
    // the stores set aside beside it.
    void LoadUsedNames();
    bool IsPicNameUsed(const QString& name) const;
    int32_t GetUsedCount() const { return int32_t(m_usedNames.size()); }

    // Whether a set-aside store could not be read, so that no picture file may be deleted.
    bool KeepsEveryPicture() const { return m_keepEveryPicture; }

    // Deletes the unused picture files; stops before the next file once cancel is set. Ends at 50.
    void DeleteUnusedPictures(SCompressionOutcome& outcome);
    // Compacts the store on the calling thread's connection unless cancel is set; a failure is recorded
    // in the outcome, not raised. Ends at 100 when it ran.
    void CompactStore(SCompressionOutcome& outcome);

    // Both steps after reading the used names.
    SCompressionOutcome Run();

private:
    void Report(double progress);

    CUserDB& m_store;
    QString m_pictureFolder;
    const std::atomic<bool>& m_cancel;
    SReports m_reports;
    std::unordered_set<QString> m_usedNames;
    int32_t m_lastPercent = -1;
    bool m_keepEveryPicture = false;
};
