/*
 * Turns a seed into a repeatable test schedule: transport, faults, kill and the other settings of
 * one situation. MakeSchedule computes late seeds by plain arithmetic and draws the others from a
 * small generator, handing a named situation to MakeSituation and filling a mixed one with random
 * faults. Describe words the result as one line of text. Titles, markers and prices come from role
 * and seed alone, so they can be worked out again at a later time.
 */
#include "Schedule.h"

#include <array>

namespace sendonce {

namespace {

// splitmix64: small, and the same numbers everywhere.
class Random {
public:
    // The seed is mixed first: neighbouring seeds would otherwise give the same numbers one draw apart.
    explicit Random(uint64_t seed) : m_state(Mix(seed ^ 0x632BE59BD9B4E019ULL)) {}
    // The state steps by a fixed amount and the result is a mix of the new state, so a draw
    // depends on how many came before it.
    uint64_t Next() { return Mix(m_state += 0x9E3779B97F4A7C15ULL); }
    // Gives 0 to n - 1; n must be above 0. The remainder is taken unsigned, so it cannot be
    // negative.
    int Below(int n) { return int(Next() % uint64_t(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
    // Returns a reference into the array, so a temporary array must be used up within the same
    // expression, as MakeFault does. An entry listed several times is drawn that much more often.
    template <class T, size_t N>
    const T& Pick(const std::array<T, N>& choices) {
        return choices[size_t(Below(int(N)))];
    }

private:
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    uint64_t m_state;
};

// The requests that change the marketplace, the add (whose loss makes a second item) most often, and
// those that only read it.
constexpr std::array<const char*, 12> kChanges = {
    "zanvel.item.vip.add",    "zanvel.item.vip.add",        "zanvel.item.vip.add",      "zanvel.item.vip.update",
    "zanvel.item.vip.update", "zanvel.item.joint.img",      "zanvel.item.joint.img",    "zanvel.item.joint.propimg",
    "zanvel.item.img.upload", "zanvel.item.propimg.upload", "zanvel.item.video.upload", "zanvel.picture.upload",
};
constexpr std::array<const char*, 3> kLookUps = {"zanvel.items.onsale.get", "zanvel.items.inventory.get",
                                                 "zanvel.item.get"};
constexpr std::array<const char*, 3> kLists = {"zanvel.items.download", "zanvel.items.onsale.get",
                                               "zanvel.items.inventory.get"};
// Changes twice as often as look-ups: they are what must not happen twice.
const char* ChangeOrLookUp(Random& random) {
    // One draw chooses the list and another the entry. The add fills 3 of the 12 places in
    // kChanges, so it comes up in 2/3 * 1/4, one call in six.
    return random.Below(3) < 2 ? random.Pick(kChanges) : random.Pick(kLookUps);
}

nlohmann::json MakeFault(Random& random, Transport transport) {
    nlohmann::json fault;
    // tunnel_cut is kind 9 and is meant for the tunnel, so other transports draw 0 to 8 and do not
    // reach the default branch.
    const int kinds = transport == Transport::Tunnel ? 10 : 9;
    switch (random.Below(kinds)) {
    case 0:
        // Braced lists evaluate left to right, so the method is drawn before the delay whatever
        // the compiler. Reordering the fields would change what a seed gives.
        fault = {{"kind", "hold_answer"},
                 {"method", ChangeOrLookUp(random)},
                 {"ms", random.Pick(std::array<int, 3>{300, 1500, 4500})}};
        break;
    case 1:
        fault = {{"kind", "hold_answer"}, {"method", ChangeOrLookUp(random)}, {"close", true}};
        break;
    case 2:
        fault = {{"kind", "lose_request"}, {"method", ChangeOrLookUp(random)}};
        break;
    case 3:
        fault = {{"kind", "http_status"},
                 {"method", random.OneIn(4) ? random.Pick(kLists) : ChangeOrLookUp(random)},
                 {"status", random.Pick(std::array<int, 4>{500, 502, 503, 504})}};
        break;
    case 4:
        fault = {{"kind", "expire_sessions"},
                 {"method", random.OneIn(3) ? random.Pick(kLists) : ChangeOrLookUp(random)}};
        break;
    case 5:
        fault = {{"kind", "error_answer"},
                 {"method", random.Pick(kLists)},
                 {"page_no", 1 + random.Below(2)},
                 {"code", 7},
                 {"msg", "App Call Limited"}};
        break;
    case 6:
        fault = {{"kind", "missing_picture"}};
        break;
    case 7:
        fault = {{"kind", "refuse_item"},
                 {"method", random.OneIn(2) ? "zanvel.item.vip.add" : "zanvel.item.vip.update"},
                 {"reason", random.OneIn(2) ? "old_goods" : "goods_deleted"}};
        break;
    case 8:
        fault = {{"kind", "delay"},
                 {"method", random.OneIn(2) ? "zanvel.item.joint.img" : "zanvel.item.joint.propimg"},
                 {"ms", random.Pick(std::array<int, 3>{300, 1500, 2500})}};
        break;
    default:
        fault = {{"kind", "tunnel_cut"}, {"method", random.Pick(kChanges)}, {"carried", !random.OneIn(3)}};
        break;
    }
    // count is 1 in seven draws of ten and otherwise 2; after is set in three of ten and is
    // otherwise absent.
    fault["count"] = random.Below(10) < 7 ? 1 : 2;
    if (random.Below(10) < 3)
        fault["after"] = 2;
    return fault;
}

const char* TransportName(Transport transport) {
    switch (transport) {
    case Transport::Http:
        return "http";
    case Transport::Fallback:
        return "networktype3-fallback";
    case Transport::Tunnel:
        return "tunnel";
    }
    return "?";
}

// New and Copy give the same name, so their titles are equal and two goods are expected under that
// title; MarkerOf tells them apart.
const char* RoleName(Role role) {
    switch (role) {
    case Role::New:
    case Role::Copy:
        return "甲";
    case Role::Described:
        return "乙";
    case Role::Published:
        return "丙";
    case Role::SizeChart:
        return "丁";
    }
    return "?";
}

}  // namespace

namespace {

// Four seeds in ten mix faults; each of the six situations takes one, its control every other time.
Situation SituationOf(uint64_t seed) {
    // The cast relies on the order of the enumerators: remainders 4 to 9 become values 1 to 6.
    // Seed 27 gives 7, then value 4, which Describe calls late add.
    const uint64_t tenth = seed % 10;
    return tenth < 4 ? Situation::Mixed : Situation(tenth - 3);
}

nlohmann::json LostAddAnswer() {
    return {{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}, {"count", 1}};
}

nlohmann::json RefusedLookUp() {
    return {{"kind", "error_answer"},
            {"method", "zanvel.items.onsale.get"},
            {"code", 7},
            {"msg", "App Call Limited"},
            {"count", 1}};
}

// Completes a schedule whose situation, control flag and transport are already set, and may
// replace the drawn transport. A control keeps the setting but drops or changes the thing under
// test.
void MakeSituation(Schedule& schedule, Random& random) {
    const bool control = schedule.control;
    switch (schedule.situation) {
    case Situation::Mixed:
        break;
    case Situation::PictureCheck:
        schedule.withSizeChart = true;
        if (!control)
            schedule.faults.push_back(
                random.OneIn(2)
                    ? nlohmann::json{{"kind", "error_answer"},
                                     {"method", "zanvel.picture.get"},
                                     {"code", 7},
                                     {"msg", "App Call Limited"},
                                     {"count", -1}}
                    : nlohmann::json{
                          {"kind", "http_status"}, {"method", "zanvel.picture.get"}, {"status", 503}, {"count", -1}});
        break;
    case Situation::DownloadBetween:
        schedule.downloadBetween = true;
        if (!control) {
            schedule.faults.push_back(LostAddAnswer());
            schedule.faults.push_back(RefusedLookUp());
        }
        break;
    case Situation::ClockOff:
        // Through the product server its keep-alives would bring the marketplace's time.
        schedule.transport = Transport::Http;
        // The control keeps both faults below and differs in the sign of the offset alone.
        schedule.clockOffset = control ? 600 : -600;
        schedule.faults.push_back(
            {{"kind", "error_answer"}, {"method", "zanvel.time.get"}, {"code", 7}, {"msg", "busy"}, {"count", -1}});
        schedule.faults.push_back(LostAddAnswer());
        break;
    case Situation::LateAdd:
        // The stand-in holds gateway requests that come by HTTP; the product server's it passes on at once.
        schedule.transport = Transport::Http;
        schedule.shortTimeouts = true;
        schedule.uploadAgainAtOnce = true;
        schedule.faults.push_back({{"kind", "delay"},
                                   {"method", "zanvel.item.vip.add"},
                                   {"ms", control ? kShortTimeoutMs / 4 : kLateAddMs},
                                   {"count", 1}});
        break;
    case Situation::TwoKills:
        // The add's answer is held, so that the kill finds the client waiting for it and its row open.
        schedule.kill = KillWindow::ItemMade;
        // At most 39 ms, well inside the 1500 ms for which the answer is held.
        schedule.killDelayMs = random.Below(40);
        schedule.faults.push_back(
            {{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"ms", 1500}, {"count", 1}});
        // Asks for the second kill, which Describe words as during the look-up; the control has
        // just the first.
        schedule.killLookup = !control;
        break;
    // Rows 1 to 6 are drawn; 0 stands for no cut during the round, and Describe then leaves it
    // out.
    case Situation::PowerCut:
        // The control's power goes after the round, when everything it wrote is on the disk.
        schedule.powerCutAt = control ? 0 : 1 + random.Below(6);
        break;
    case Situation::Late:
        break;  // seeds of their own (MakeLateSchedule)
    }
}

}  // namespace

// Supplies both the method of the delay fault and the text in Describe, so the two cannot
// disagree.
const char* LateMethod(LateKind kind) {
    switch (kind) {
    case LateKind::JoinPicture:
        return "zanvel.item.joint.img";
    case LateKind::JoinPropertyPicture:
        return "zanvel.item.joint.propimg";
    case LateKind::UploadPicture:
        return "zanvel.item.img.upload";
    case LateKind::UploadPropertyPicture:
        return "zanvel.item.propimg.upload";
    case LateKind::UploadVideo:
        return "zanvel.item.video.upload";
    case LateKind::DeletePicture:
        return "zanvel.item.img.delete";
    case LateKind::DeletePropertyPicture:
        return "zanvel.item.propimg.delete";
    case LateKind::DeleteVideo:
        return "zanvel.item.video.delete";
    case LateKind::Consign:
        return "zanvel.delivery.send";
    case LateKind::Rating:
        return "zanvel.traderate.list.add";
    }
    return "?";
}

bool IsTradeKind(LateKind kind) { return kind == LateKind::Consign || kind == LateKind::Rating; }

namespace {

// A late schedule from its number: the kind fastest, then the transport, then the retry; the controls last.
Schedule MakeLateSchedule(uint64_t seed) {
    // seed must be at least kFirstLateSeed, or the unsigned subtraction wraps; MakeSchedule checks
    // that first. The modulo repeats the series for higher seeds.
    const uint64_t number = (seed - kFirstLateSeed) % kLateSchedules;
    Schedule schedule;
    schedule.seed = seed;
    schedule.situation = Situation::Late;
    // With K kinds, number 2K + 3 gives kind 3, then 2 % 2 = 0 for Http, then 1 % 2 = 1 for a
    // retry after the settle time. The cast needs kinds numbered from 0 without gaps.
    schedule.late = LateKind(number % kLateKinds);
    schedule.transport = (number / kLateKinds) % 2 ? Transport::Tunnel : Transport::Http;
    // The first four runs through the kinds cover both transports with both retries; the numbers
    // after them are controls and retry at once.
    schedule.control = number >= 4 * kLateKinds;
    schedule.uploadAgainAtOnce = schedule.control || (number / (2 * kLateKinds)) % 2 == 0;
    schedule.shortTimeouts = true;
    schedule.faults.push_back({{"kind", "delay"},
                               {"method", LateMethod(schedule.late)},
                               {"ms", schedule.control ? kInTimeRequestMs : kLateRequestMs},
                               {"count", 1}});
    return schedule;
}

}  // namespace

// Depends on the seed alone. Values are drawn in a fixed order from one generator, so adding,
// removing or moving a draw changes the later ones for existing seeds.
Schedule MakeSchedule(uint64_t seed) {
    if (seed >= kFirstLateSeed)
        return MakeLateSchedule(seed);
    Random random(seed);
    Schedule schedule;
    schedule.seed = seed;
    schedule.situation = SituationOf(seed);
    // Controls alternate by tens: seed 4 is a picture check and seed 14 its control. Mixed seeds
    // have none.
    schedule.control = schedule.situation != Situation::Mixed && (seed / 10) % 2 == 1;
    schedule.transport = Transport(random.Below(3));
    schedule.withCopy = random.OneIn(3);
    if (schedule.situation != Situation::Mixed) {
        MakeSituation(schedule, random);
        return schedule;
    }
    const int faults = 1 + random.Below(3);
    for (int i = 0; i < faults; ++i)
        schedule.faults.push_back(MakeFault(random, schedule.transport));
    // Exactly a quarter of these seeds kill their first round.
    if (seed % 4 == 3) {
        // Mixed seeds end in 0 to 3; in each twenty that makes eight, of which 3 and 11 pass the
        // test. The draw gives windows 1 to 3, as 0 is no kill.
        schedule.kill = KillWindow(1 + random.Below(3));
        // A round against the stand-in takes well under a second unless a fault holds an answer: the
        // delays fall inside it, so that the kill lands mid-run rather than after the round ended.
        schedule.killDelayMs = schedule.kill == KillWindow::AtTime ? 20 + random.Below(600) : random.Below(40);
    }
    return schedule;
}

std::string Describe(const Schedule& schedule) {
    // Indexed by the value of Situation, so the texts must keep the enumerators' order, and a new
    // one needs a text here, or the read goes past the end.
    static const char* const kSituations[] = {"mixed faults", "picture check", "download between", "clock off",
                                              "late add",     "two kills",     "power cut",        "late request"};
    std::string text = std::string(kSituations[int(schedule.situation)]) + (schedule.control ? " (control)" : "") +
                       ": transport " + TransportName(schedule.transport) + (schedule.withCopy ? ", with a copy" : "") +
                       (schedule.withSizeChart ? ", with a size chart" : "");
    if (schedule.clockOffset != 0)
        text += ", clock " + std::to_string(schedule.clockOffset) + " s";
    if (schedule.powerCutAt != 0)
        text += ", power cut at intent row " + std::to_string(schedule.powerCutAt);
    text += ", faults";
    for (const nlohmann::json& fault : schedule.faults)
        text += " " + fault.dump();
    static const char* const kWindows[] = {"none", "at time", "once an item exists", "once an item has a picture"};
    text += ", kill: " + std::string(kWindows[int(schedule.kill)]);
    if (schedule.kill != KillWindow::None)
        text += " +" + std::to_string(schedule.killDelayMs) + " ms";
    if (schedule.killLookup)
        text += ", then during the look-up";
    if (schedule.situation == Situation::Late)
        text += std::string(", ") + LateMethod(schedule.late) +
                (schedule.uploadAgainAtOnce ? ", tried again at once" : ", tried again after the settle time");
    return text;
}

QString TitleOf(Role role, uint64_t seed) {
    return QStringLiteral("送达一次 %1 %2").arg(seed).arg(QString::fromUtf8(RoleName(role)));
}

// The copy's extra word keeps its marker different from that of the new goods, whose title it
// shares, so neither marker is found in the other's description.
QString MarkerOf(Role role, uint64_t seed) {
    return QStringLiteral("<p>送达说明 %1 %2%3</p>")
        .arg(seed)
        .arg(QString::fromUtf8(RoleName(role)))
        .arg(role == Role::Copy ? QStringLiteral(" 副本") : QString());
}

// Roles of one seed differ by steps of 0.25, far above the 0.005 that Violations tolerates. Seed
// 85 gives 10 + 5 = 15, so the role with value 0 costs 15.25.
double PriceOf(Role role, uint64_t seed) { return double(10 + seed % 80) + 0.25 * double(int(role) + 1); }

}  // namespace sendonce
