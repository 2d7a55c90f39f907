#pragma once
// One fault schedule of the send-once test, made from its seed alone: the transport, the goods of the
// member's store, one to three faults of the stand-in and, for a quarter of the schedules, the moment the
// round is killed. The same seed gives the same schedule on every machine (its own generator, no standard
// distribution). Used by the parent test and by the child rounds, on any thread.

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

struct Schedule {
    uint64_t seed = 0;
    Transport transport = Transport::Http;
    bool withCopy = false;  // a second local goods with the new goods' title and seller code
    std::vector<nlohmann::json> faults;
    KillWindow kill = KillWindow::None;
    int killDelayMs = 0;
};

Schedule MakeSchedule(uint64_t seed);
// One line: transport, goods, faults, kill.
std::string Describe(const Schedule& schedule);

// The roles of the local goods a schedule starts with.
enum class Role { New, Copy, Described, Published };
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

}  // namespace sendonce
