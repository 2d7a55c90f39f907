/*
 * A reported failure passes two filters before the notice hears of it: a per-thread counter that
 * silences the calling thread, then a shared set of absolute paths already told.
 */
#include "common/SettingsWriteNotice.h"

#include <QFileInfo>

#include <mutex>
#include <set>
#include <utility>

namespace {

struct SNoticeState {
    std::mutex lock;
    SettingsWriteNotice notice;
    std::set<QString> told;
};

SNoticeState& State() {
    static SNoticeState state;
    return state;
}

// A count, not a flag, so that nested holders work: the thread stays silent until the outermost
// one is destroyed.
thread_local int t_reportedHere = 0;

}  // namespace

void InstallSettingsWriteNotice(SettingsWriteNotice notice) {
    SNoticeState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.notice = std::move(notice);
    state.told.clear();
}

void NoteSettingsNotWritten(const QString& path) {
    if (t_reportedHere > 0 || path.isEmpty())
        return;
    const QString file = QFileInfo(path).absoluteFilePath();
    SettingsWriteNotice notice;
    {
        SNoticeState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.told.insert(file).second)
            return;
        // Copied so that the call below runs unlocked; a notice that came back into these
        // functions would otherwise block on the mutex its own thread holds.
        notice = state.notice;
    }
    if (notice)
        notice(file);
}

CSettingsWriteReportedHere::CSettingsWriteReportedHere() { ++t_reportedHere; }
CSettingsWriteReportedHere::~CSettingsWriteReportedHere() { --t_reportedHere; }
