#pragma once
// The refresh time a property or value refresh stores, from the "last_modified" texts of the categories
// it read: ten minutes before the latest, but never before the earliest, so that a change the marketplace
// dated a little late is fetched again next time. Times are the marketplace's "YYYY-MM-DD hh:mm:ss" texts
// in the local zone; texts compare as texts.
//
// A plain value used by one refresh on its thread.

#include <QString>

#include <optional>

class CRefreshTimeBounds {
public:
    // Takes one successful category's "last_modified" text; `sent` is the time the request sent, which
    // the first category takes when its text is empty. Later empty texts change nothing.
    void Take(const QString& lastModified, const QString& sent);

    // The time to store: none when no category was taken, or when the latest does not read as a time
    // (a stored time must only come from times that were read).
    std::optional<QString> StoredTime() const;

    const QString& Latest() const { return m_latest; }
    const QString& Earliest() const { return m_earliest; }

private:
    bool m_started = false;
    QString m_latest;
    QString m_earliest;
};

// The time text ten minutes (600 s) before `time` in the local zone, daylight saving decided by the
// system; none when `time` does not read as a date and time (common/DateTime.h).
std::optional<QString> TenMinutesBefore(const QString& time);
