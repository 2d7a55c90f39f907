/*
 * Take folds the categories' texts into a latest and an earliest one, and StoredTime moves the
 * latest back, then raises the result to the earliest when it went below it.
 */
#include "app/core/dataservice/RefreshTimeBounds.h"

#include "common/DateTime.h"

namespace {

constexpr int kBackOffSeconds = 600;

}  // namespace

void CRefreshTimeBounds::Take(const QString& lastModified, const QString& sent) {
    if (!m_started) {
        m_started = true;
        m_latest = lastModified.isEmpty() ? sent : lastModified;
        m_earliest = m_latest;
        return;
    }
    if (lastModified.isEmpty())
        return;
    if (lastModified > m_latest)
        m_latest = lastModified;
    if (lastModified < m_earliest)
        m_earliest = lastModified;
}

std::optional<QString> CRefreshTimeBounds::StoredTime() const {
    if (!m_started)
        return std::nullopt;
    std::optional<QString> stored = TenMinutesBefore(m_latest);
    // Latest 12:05:00 and earliest 12:00:00 of one day give 11:55:00, raised to 12:00:00; with an
    // earliest of 11:00:00, 11:55:00 stays.
    if (stored && *stored < m_earliest)
        stored = m_earliest;
    return stored;
}

std::optional<QString> TenMinutesBefore(const QString& time) {
    CTime seconds = 0;
    if (!TryParseDateTime(time, seconds))
        return std::nullopt;
    const QString earlier = FormatTime(QString::fromLatin1(kLocalDateTimeFormat), seconds - kBackOffSeconds);
    if (earlier.isEmpty())
        return std::nullopt;
    return earlier;
}
