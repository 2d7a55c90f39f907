/*
 * Keeps the sandbox's market state, the clock its expiry rules run on, and the state's copy on
 * disk. Members are looked up by nick or user id, and sessions are entries that lapse by
 * NowSeconds, which can be pinned or shifted. On disk the state is a whole file plus a log of
 * later changes, tied together by a generation number. UseStateFile loads the file and replays the
 * log; SaveState then appends changes or writes everything anew. Without a state file path,
 * SaveState does nothing and reports success.
 */
#include "sandbox/Marketplace.h"

#include "sandbox/DataLoader.h"
#include "sandbox/Signing.h"
#include "sandbox/StateFile.h"
#include "sandbox/StateLog.h"
#include "sandbox/WireText.h"
#include "sandbox/ZopAnswers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string_view>

namespace zvsandbox {

namespace {

// One past the highest id in the data: ids 4 and 9 give 10, and no pictures give 1.
int64_t FirstPictureId(const MarketData& data) {
    int64_t next = 1;
    for (const auto& [path, picture] : data.pictures)
        next = std::max(next, picture.id + 1);
    return next;
}

}  // namespace

namespace {

// Zero means not pinned, so second 0 itself cannot be pinned. Both values are atomic because the
// clock is read without taking the marketplace's lock.
std::atomic<int64_t> g_pinnedClock{0};
std::atomic<int64_t> g_clockOffset{0};

}  // namespace

// A pinned time wins over the offset; otherwise the offset is added to the system time.
int64_t NowSeconds() {
    if (const int64_t pinned = g_pinnedClock.load(); pinned != 0)
        return pinned;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           g_clockOffset.load();
}

// Pinning and shifting exclude each other: each setter clears the other's value. PinClock(0)
// therefore returns to the plain system clock.
void PinClock(int64_t seconds) {
    g_pinnedClock.store(seconds);
    g_clockOffset.store(0);
}

void OffsetClock(int64_t seconds) {
    g_pinnedClock.store(0);
    g_clockOffset.store(seconds);
}

int64_t ClockOffset() { return g_clockOffset.load(); }

bool IsClockPinned() { return g_pinnedClock.load() != 0; }

std::optional<int64_t> LocalTimeSeconds(const std::string& text) {
    // The calendar fields checked as the marketplace checks its time texts, then read as local time.
    const std::optional<int64_t> calendar = ParseTimeText(text);
    if (!calendar)
        return std::nullopt;
    const std::time_t t = static_cast<std::time_t>(*calendar);
    std::tm parts{};
    // Turns the calendar seconds back into the same date and time fields, which mktime then reads
    // as local. Two hours east of UTC, "1970-01-02 00:00:00" is 86400 as calendar seconds and
    // 79200 as the result.
    gmtime_r(&t, &parts);
    // Leaves it to the library to decide whether summer time applies on that date; a 0 would shift
    // summer times by the difference.
    parts.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&parts));
}

std::string LocalTimeText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// An entry is gone in the very second it expires, the same limit LiveSessionNick uses.
void DropExpired(std::map<std::string, Expiring>& entries) {
    const int64_t now = NowSeconds();
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.expires <= now ? entries.erase(it) : std::next(it);
}

// Compares without regard to ASCII case and returns nullptr when nothing matches. The pointer
// refers into the state, so it is good only under the lock and until the data is replaced, as
// Reset does.
Member* FindMember(MarketState& state, std::string_view nick) {
    const std::string wanted = AsciiLower(nick);
    for (Member& member : state.data.members)
        if (AsciiLower(member.nick) == wanted)
            return &member;
    return nullptr;
}

Member* FindMemberByUserId(MarketState& state, int64_t userId) {
    for (Member& member : state.data.members)
        if (member.userId == userId)
            return &member;
    return nullptr;
}

// Earlier sessions of the same nick stay valid; only expired ones are dropped.
std::string CreateSession(MarketState& state, const SandboxSettings& settings, const std::string& nick) {
    const int64_t now = NowSeconds();
    DropExpired(state.sessions);
    std::string id = RandomHex(20);
    state.sessions[id] = Expiring{nick, now + settings.sessionLifetimeSeconds};
    return id;
}

std::optional<std::string> LiveSessionNick(MarketState& state, const std::string& sessionId) {
    const auto it = state.sessions.find(sessionId);
    // Expired sessions stay in the map until the next CreateSession, so the time has to be checked
    // here as well.
    if (it == state.sessions.end() || it->second.expires <= NowSeconds())
        return std::nullopt;
    return it->second.nick;
}

// An empty nick ends the sessions of all members. Returns how many were ended.
int ExpireSessions(MarketState& state, std::string_view nick) {
    int count = 0;
    const std::string wanted = AsciiLower(nick);
    for (auto it = state.sessions.begin(); it != state.sessions.end();) {
        if (nick.empty() || AsciiLower(it->second.nick) == wanted) {
            it = state.sessions.erase(it);
            ++count;
        } else {
            ++it;
        }
    }
    return count;
}

Marketplace::Marketplace(SandboxSettings settings, std::string dataPath, MarketData data)
    : m_settings(std::move(settings)), m_dataPath(std::move(dataPath)) {
    // Must come before the move, which takes the pictures out of data.
    m_state.nextPictureId = FirstPictureId(data);
    m_state.data = std::move(data);
}

std::string Marketplace::OtherSiteUrl(const std::string& path) const {
    constexpr std::string_view kMarketHost = "127.0.0.1";
    std::string base = m_baseUrl;
    if (const size_t at = base.find(kMarketHost); at != std::string::npos)
        base.replace(at, kMarketHost.size(), "localhost");
    return base + path;
}

bool Marketplace::Reset(std::string& error) {
    MarketData data;
    try {
        // Loaded before the lock is taken and before anything is changed, so a data file that
        // fails to load leaves the running state whole.
        data = LoadMarketData(m_dataPath, nullptr);
    } catch (const DataError& e) {
        error = e.what();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Starts from an empty state, which also ends the sessions, logins, timestamps and check
    // codes.
    m_state = MarketState();
    m_state.nextPictureId = FirstPictureId(data);
    m_state.data = std::move(data);
    if (!m_statePath.empty())
        m_dataDigest = DataDigest(m_dataPath, m_state.data);
    m_writeWhole = true;  // all changed: the state file is written anew rather than a log of everything
    return true;
}

void Marketplace::UseStateFile(std::string path, std::string& notice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statePath = std::move(path);
    m_dataDigest = DataDigest(m_dataPath, m_state.data);
    const std::string logPath = m_statePath + ".log";
    std::string why;
    uint64_t generation = 0;
    switch (LoadStateFile(m_statePath, m_dataDigest, m_state, generation, why)) {
    case StateLoad::Missing:
        return;
    case StateLoad::Taken: {
        // The changes since the file was written, in order; a record cut short by a kill was never answered.
        const StateLogRead log = ReadStateLog(logPath, generation);
        // Counts the changes applied, for the notices: if the fourth record fails, it names change
        // 4 and the first three remain in effect.
        size_t taken = 0;
        try {
            for (const nlohmann::json& record : log.records) {
                ApplyChanges(record, m_state);
                ++taken;
            }
        } catch (const nlohmann::json::exception& e) {
            notice = logPath + " cannot be read past its change " + std::to_string(taken + 1) + ": " + e.what() +
                     "; the changes before it are taken.";
            return;
        }
        if (log.cutShort)
            notice = logPath +
                     " ends in a change that was not written whole (the stand-in stopped while writing"
                     " it, before answering it); the " +
                     std::to_string(taken) + " changes before it are taken.";
        return;
    }
    case StateLoad::OtherData:
        // The path stays set, so the next SaveState replaces that file with this run's state.
        notice = why + ": this run starts from the data file's marketplace, and keeps its changes there.";
        return;
    case StateLoad::Unreadable: {
        // Set aside with its log, never written over: they may be all that is left of the changes of earlier
        // runs.
        const std::string aside = m_statePath + ".unreadable";
        const bool moved = std::rename(m_statePath.c_str(), aside.c_str()) == 0;
        if (moved)
            std::rename(logPath.c_str(), (logPath + ".unreadable").c_str());
        notice =
            why + ": this run starts from the data file's marketplace" +
            (moved ? "; the file is kept as " + aside + "." : ", and keeps nothing (the file cannot be set aside).");
        // With the path empty, SaveState writes nothing, which keeps the unreadable file from
        // being overwritten.
        if (!moved)
            m_statePath.clear();
        return;
    }
    }
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
Marketplace::~Marketplace() = default;

bool Marketplace::SaveState(std::string& error) {
    if (m_statePath.empty())
        return true;
    // Saves run one at a time, so records reach the log in the order they were taken. The state
    // itself is locked only while changes are collected or encoded, not during the disk writes.
    std::lock_guard<std::mutex> saving(m_saveMutex);
    if (!m_log)
        m_log = std::make_unique<StateLog>();
    // The exchange clears the request for a whole write as it reads it, so each failure below has
    // to set it again. The first save finds no open log and writes the whole state.
    if (!m_writeWhole.exchange(false) && m_log->IsOpen() && m_kept) {
        const nlohmann::json record = Locked([&](MarketState& state) { return TakeChanges(state, *m_kept); });
        if (record.is_null())
            return true;  // a change another call put on the disk already
        // A log grown as large as the state is folded into it: a start never reads more than twice the state.
        if (m_log->Size() < std::max<int64_t>(m_stateFileBytes, 1 << 20)) {
            // The limit is the state file's size but at least 1 MiB (1 << 20 bytes): a state of
            // 300,000 bytes lets the log grow to 1,048,576.
            if (m_log->Append(record, error))
                return true;
            error += "; the next change writes the whole state";
            // The failed record may be absent from the log or cut short there, so the next save
            // must not just append after it.
            m_writeWhole = true;
            return false;
        }
    }
    // The state whole, under a new generation, and a new log for it: the old log is in the file now.
    const uint64_t generation = NewGeneration();
    std::string bytes;
    // The bytes and the comparison copy are made under one lock so that both show the same moment;
    // a change slipping in between would be in neither the file nor a later record.
    Locked([&](MarketState& state) {
        bytes = EncodeState(state, m_dataDigest, generation);
        m_kept = std::make_unique<KeptCopy>(CopyKept(state));
    });
    // The file goes first: a log of the new generation is of use only once the state it builds on
    // is on the disk.
    if (!WriteFileDurably(m_statePath, bytes, error)) {
        m_writeWhole = true;
        return false;
    }
    m_stateFileBytes = int64_t(bytes.size());
    std::string logError;
    if (!m_log->Start(m_statePath + ".log", generation, logError))
        m_writeWhole = true;  // this change is in the file; the next one writes it whole again
    return true;
}

}  // namespace zvsandbox
