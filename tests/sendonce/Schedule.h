#pragma once
// One fault schedule of the send-once test, made from its seed alone: the situation it tries, the
// transport, the goods of the member's store, the faults of the stand-in and the rounds' kills. The same seed gives the
// same schedule on every machine (its own generator, no standard distribution). Used by the parent test and by the
// child rounds, on any thread.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace sendonce {

// How the client's requests reach the marketplace.
enum class Transport {
    Http,      // NetworkType 2
    Fallback,  // NetworkType 3 with the product server refusing connections: every request falls back to HTTP
    Tunnel,    // NetworkType 3 through the stand-in's product server
};

// When the parent kills the first round (SIGKILL).
enum class KillWindow {
    None,
    AtTime,         // killDelayMs after the round started
    ItemMade,       // killDelayMs after an item of the schedule's goods exists on the marketplace
    PictureJoined,  // killDelayMs after such an item holds a picture
};

// What a schedule tries: faults mixed at random, or one situation a seller can meet, each with its control
// (the same steps without the decisive fault), which must hold on any sound program.
enum class Situation {
    Mixed,            // one to three faults of any kind; a quarter of these schedules kill their first round
    PictureCheck,     // a second goods shows the described goods' picture, whose space copy's check is
                      // refused (control: answered)
    DownloadBetween,  // the add's answer lost and its look-up refused, then a download before the re-upload
                      // (control: the add answered)
    ClockOff,         // the marketplace's clock ten minutes behind the machine's, its time refused, the add's
                      // answer lost (control: ten minutes ahead)
    LateAdd,          // the add carried out after the client's time-out, and an upload again at once
                      // (control: carried out within it)
    TwoKills,         // killed once an item exists, and killed again during the look-up of the next round
                      // (control: the next round runs out)
    PowerCut,         // the power goes at the sync point of an intent row's commit (control: after the round)
    Late,             // one request of a late kind carried out after the client's time-out, the seller trying
                      // again at once or after the settle time (control: carried out within the wait)
};

// The requests a late schedule holds past the client's wait: every journalled request with a look-up.
enum class LateKind {
    JoinPicture,
    JoinPropertyPicture,
    UploadPicture,
    UploadPropertyPicture,
    UploadVideo,
    DeletePicture,
    DeletePropertyPicture,
    DeleteVideo,
    Consign,
    Rating,
};
inline constexpr int kLateKinds = 10;
// The method of the kind's request.
const char* LateMethod(LateKind kind);
bool IsTradeKind(LateKind kind);

struct Schedule {
    uint64_t seed = 0;
    Situation situation = Situation::Mixed;
    bool control = false;
    Transport transport = Transport::Http;
    bool withCopy = false;       // a second local goods with the new goods' title and seller code
    bool withSizeChart = false;  // a second goods whose description shows the described goods' picture
    std::vector<nlohmann::json> faults;
    KillWindow kill = KillWindow::None;
    int killDelayMs = 0;
    int64_t clockOffset = 0;                // seconds the stand-in's clock runs ahead of the machine's
    bool shortTimeouts = false;             // the client waits 2 s for an answer (until the final round)
    bool uploadAgainAtOnce = false;         // the seller uploads again right after the first round
    bool downloadBetween = false;           // the shop is downloaded before the re-upload
    bool killLookup = false;                // the round after the first is killed once it starts looking up
    int powerCutAt = 0;                     // the first round's power goes at this intent row's commit (1 = first)
    LateKind late = LateKind::JoinPicture;  // a late schedule's request
};

// The late schedules have seeds of their own, from this one: each kind over HTTP and the tunnel, the seller
// trying again at once or after the settle time; then each kind's control over either transport (carried
// out within the wait, tried again at once).
inline constexpr uint64_t kFirstLateSeed = 100001;
inline constexpr int kLateSchedules = kLateKinds * 2 * 2 + kLateKinds * 2;

// The client's waits when a schedule shortens them, and how long the stand-in holds a late add.
inline constexpr int kShortTimeoutMs = 2000;
inline constexpr int kLateAddMs = 15000;
// How long the stand-in holds a late schedule's request: past the client's wait, and a control's within it.
inline constexpr int kLateRequestMs = 4500;
inline constexpr int kInTimeRequestMs = 300;

Schedule MakeSchedule(uint64_t seed);
// One line: transport, goods, faults, kill.
std::string Describe(const Schedule& schedule);

// The roles of the local goods a schedule starts with.
enum class Role { New, Copy, Described, Published, SizeChart };
// The title every goods of that role carries in this schedule (the copy shares the new goods' title).
QString TitleOf(Role role, uint64_t seed);
// A text its description keeps through every run.
QString MarkerOf(Role role, uint64_t seed);
double PriceOf(Role role, uint64_t seed);

// The stand-in's member of every schedule.
inline constexpr char kNick[] = "demoseller";
inline constexpr char kPassword[] = "demo1234";
// Items of the member's shop at the start of a schedule.
inline constexpr int kShopItems = 6;
// The trades of a late consign or rating schedule, from the first trade id the stand-in gives.
inline constexpr int kLateTrades = 2;
inline constexpr int64_t kFirstTid = 5300000001;

}  // namespace sendonce
