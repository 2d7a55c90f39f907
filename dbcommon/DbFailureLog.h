#pragma once
// The database failure log "dblog.log" in the program folder: one entry per statement that failed while
// a store built or upgraded its schema or the old-database migration copied, written and skipped there.
// Entries are appended as ANSI (code page 936) text with CR LF line ends and kept across runs. Entries
// hold statement texts only, never bound values (the values of a statement never reach its text).

#include "common/TextFormat.h"

#include <QString>

#include <cstdint>
#include <mutex>

class CDbFailureLog {
public:
    // Opens `path` for appending, shared with other writers of the same file. A file that cannot be
    // opened leaves the log closed: its entries are dropped, the program goes on.
    // `setLocale` asked the old runtime to convert in code page 936; texts here are always converted
    // to that code page, so the flag changes nothing any more.
    CDbFailureLog(const QString& path, bool setLocale);
    virtual ~CDbFailureLog();

    CDbFailureLog(const CDbFailureLog&) = delete;
    CDbFailureLog& operator=(const CDbFailureLog&) = delete;

    bool IsOpen() const { return m_file >= 0; }
    const QString& Path() const { return m_path; }
    // Entries below it are not written; 0, so every entry is.
    int32_t LevelThreshold() const { return m_levelThreshold; }

    // Appends the text (its "\n" written as CR LF); false when closed or the write failed.
    bool Append(const QString& text);

private:
    QString m_path;
    int m_file = -1;
    int32_t m_levelThreshold = 0;
    std::mutex m_lock;  // one entry is one write: entries of several threads never interleave
};

// Writes the formatted entry (the checked formatter: a format that does not fit its values is written
// as it stands) when `level` reaches the threshold; mirrors it to the debugger output when one is
// attached. Never raises.
void WriteDbLog(CDbFailureLog& log, int32_t level, const QString& format, XArgs values);

// The level at which the stores write the statements they skipped.
inline constexpr int32_t kDbLogSkippedStatementLevel = 3;

// "dblog.log" in the program folder (the data root).
QString GetDbFailureLogPath();

// The two writers on dblog.log, opened on first use and closed at exit: one for the trade store, one
// for the goods store, the picture map and the old goods database migration.
CDbFailureLog& GetTradeDbFailureLog();
CDbFailureLog& GetUserDbFailureLog();
