#pragma once
// The marketplace's state in memory: what the data file gave (members, the category catalogue, shops,
// pictures) and what the services handed out since (login cookies, login timestamps, check codes,
// verification tokens, sessions). One lock guards all of it; services work on it through Locked().

#include "sandbox/Settings.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zvsandbox {

// Where a member's items stand in its shop's item list, by num_iid and by iid, and the highest ids its
// items carry, so that a request naming an item or adding one does not walk the whole shop. Built from
// the list when first needed; ShopItems.cpp keeps it true on adds and drops it on every other change of
// the list (InvalidateItemIndex).
struct ItemIndex {
    bool built = false;
    const void* list = nullptr;  // the list it was built from, with its length then: a list replaced or
    size_t size = 0;             // resized behind its back makes it rebuild
    std::unordered_map<int64_t, size_t> byNumIid;
    std::unordered_map<std::string, size_t> byIid;
    int64_t highestNumIid = 0;
    int64_t highestMediaId = 0;
};

struct Member {
    std::string nick;       // UTF-8, as the data file spells it
    std::string loginHash;  // 32 lower-case hex digits, the hash the client sends with its ticket
    int64_t userId = 0;
    nlohmann::json user;  // the member's user record as the user method answers it
    bool checkCodeRequired = false;
    bool loginProtection = false;  // a right password still needs the second verification
    bool certificate = false;      // the automatic (hidden) second verification succeeds
    std::string verifyCode;        // what the member types on the visible verification page
    std::string loginAnswer;       // when set, the login service answers this for the member
    nlohmann::json shop;           // seller categories, items, trades, templates, picture categories
    std::string shopSeedPath;      // the seed file of its generated items, when the data file names one

    int failedLogins = 0;
    bool checkCodeForced = false;

    mutable ItemIndex itemIndex;  // a cache over shop["items"]; see ShopItems.h
    // Where each picture of shop["pictures"] stands, by picture_id: a cache that every hit checks against
    // the list and that is built again when a picture is not where it says.
    mutable std::unordered_map<int64_t, size_t> pictureIndex;
};

struct Picture {
    int64_t id = 0;
    std::string path;  // below the picture host, beginning with the server segment: "i1/<user>/<id>.jpg"
    std::string ownerNick;
    std::string title;
    int64_t categoryId = 0;
    std::string created;
    std::string bytes;
};

struct MarketData {
    std::vector<Member> members;
    // The time the data file's trade times are written against (its "trade_clock"); on loading they move
    // by the difference to the stand-in's clock. Empty: they stay as written.
    std::string tradeClock;
    nlohmann::json catalog = nlohmann::json::object();
    std::map<std::string, Picture> pictures;  // by path
};

struct Expiring {
    std::string nick;
    int64_t expires = 0;  // seconds since 1970
};

struct MarketState {
    MarketData data;
    std::map<std::string, Expiring> sessions;       // session id -> member
    std::map<std::string, Expiring> logins;         // login cookie -> member whose login just passed
    std::map<std::string, int64_t> timestamps;      // login timestamp issued -> expiry
    std::map<std::string, std::string> checkCodes;  // check-code cookie -> code shown in its picture
    std::string lastCheckCode;
    std::map<std::string, Expiring> verifyTokens;  // second-verification token -> member
    std::map<std::string, Expiring> webLogins;     // web login cookie of the auto-login landing -> member
    int64_t nextPictureId = 1;
};

// The stand-in's clock: the system clock, or the time a test pinned it at, which then stands still.
int64_t NowSeconds();
// Pins the clock at `seconds` since 1970; 0 lets it follow the system clock again.
void PinClock(int64_t seconds);
// Lets the clock run with the system clock, `seconds` ahead of it (behind when negative): a marketplace
// whose clock differs from the machine's, or one a test moves on without waiting.
void OffsetClock(int64_t seconds);
int64_t ClockOffset();
bool IsClockPinned();
// Seconds since 1970 of a local calendar time "%Y-%m-%d %H:%M:%S"; nullopt for another text.
std::optional<int64_t> LocalTimeSeconds(const std::string& text);
// Local calendar time "%Y-%m-%d %H:%M:%S", the form of the marketplace's time texts.
std::string LocalTimeText(int64_t seconds);

// Member names are matched without regard to the case of ASCII letters: the client sends them in
// lower case.
Member* FindMember(MarketState& state, std::string_view nick);
Member* FindMemberByUserId(MarketState& state, int64_t userId);

// Forgets the entries whose time has run out.
void DropExpired(std::map<std::string, Expiring>& entries);

std::string CreateSession(MarketState& state, const SandboxSettings& settings, const std::string& nick);
// The member of a session that exists and has not expired.
std::optional<std::string> LiveSessionNick(MarketState& state, const std::string& sessionId);
// Ends the sessions of one member, or all sessions when nick is empty; gives how many ended.
int ExpireSessions(MarketState& state, std::string_view nick);

class StateLog;
struct KeptCopy;

class Marketplace {
public:
    Marketplace(SandboxSettings settings, std::string dataPath, MarketData data);
    ~Marketplace();

    const SandboxSettings& Settings() const { return m_settings; }
    const std::string& DataPath() const { return m_dataPath; }

    // "http://127.0.0.1:<port>", set once the port is bound and before any request is served.
    void SetBaseUrl(std::string url) { m_baseUrl = std::move(url); }
    const std::string& BaseUrl() const { return m_baseUrl; }
    std::string PictureUrl(const std::string& path) const { return m_baseUrl + "/imgextra/" + path; }
    // The address of a path of the other web site (OtherWebSite.h): the same port, reached as "localhost",
    // which is not one of the marketplace's hosts.
    std::string OtherSiteUrl(const std::string& path) const;

    template <class Fn>
    decltype(auto) Locked(Fn&& fn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return fn(m_state);
    }

    // Reloads the data file and forgets everything handed out since. On a file that cannot be loaded
    // the state stays as it was and the message says why.
    bool Reset(std::string& error);

    // Keeps the state in the file at `path` from now on (StateFile.h), with its log of changes beside it
    // (StateLog.h): the state they hold is taken when it grew from this data file. `notice` receives a line
    // for the terminal when a file there was not taken whole. Before any request is served.
    void UseStateFile(std::string path, std::string& notice);
    bool KeepsState() const { return !m_statePath.empty(); }
    // Puts what changed since the last call on the disk, durably: the first time in a run (and after a reset,
    // a failed write or once the log has grown as large as the state) the state file whole with a new log,
    // otherwise one record of the log. True without a state file. Any thread: calls follow each other, and
    // a call returns once the state as it stood when the call began is on the disk.
    bool SaveState(std::string& error);

private:
    const SandboxSettings m_settings;
    const std::string m_dataPath;
    std::string m_baseUrl;
    std::mutex m_mutex;
    MarketState m_state;
    std::string m_statePath;
    std::string m_dataDigest;
    std::mutex m_saveMutex;  // one write of the state at a time; it guards the three below
    std::unique_ptr<StateLog> m_log;
    std::unique_ptr<KeptCopy> m_kept;  // the state as the disk holds it
    int64_t m_stateFileBytes = 0;
    std::atomic<bool> m_writeWhole{true};  // the next save writes the state file whole
};

}  // namespace zvsandbox
