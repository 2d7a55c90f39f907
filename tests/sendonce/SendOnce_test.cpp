// Seeded fault schedules over the real stand-in and the real member store: each schedule stores a few
// goods, scripts faults of the stand-in, uploads (some schedules kill that round with SIGKILL, or cut its
// power, and start it again), clears the faults, comes back later, uploads again and downloads the shop;
// then nothing may be on the marketplace twice, nothing taken over, no picture doubled and no local edit
// lost (Outcome.h). Four schedules in ten mix one to three faults at random; the others each try one
// situation a seller can meet, or its control (Schedule.h). Every round runs in a child process of this
// program (ChildRound.h).
//
//   QUILLMATE_SENDONCE_SCHEDULES  how many schedules (default 60), from the seed; a run repeated N times
//                                 (--gtest_repeat=N) runs every N-th of them in each round
//   QUILLMATE_SENDONCE_FIRST      the first seed (default 1)
//   QUILLMATE_SENDONCE_LATE       how many late schedules besides (default all, Schedule.h), from their first
//                                 seed
//   QUILLMATE_SENDONCE_SEED       one schedule only, to replay it
//   QUILLMATE_SENDONCE_WORKERS    schedules run side by side, each worker with its own stand-in (default 2)
//   QUILLMATE_SENDONCE_REPORT_ONLY
//                                 broken rules are printed with their seeds but do not fail the test; a
//                                 schedule the harness itself could not run still does

#include "ChildRound.h"
#include "Outcome.h"
#include "Schedule.h"

#include "support/SandboxProcess.h"
#include "support/TestRoot.h"
#include "tests/powercut/PowerCutVfs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sendonce {

namespace {

constexpr int kRoundDeadlineMs = 150000;
constexpr int kSetupDeadlineMs = 60000;

struct ScheduleResult {
    uint64_t seed = 0;
    std::string description;
    std::vector<std::string> violations;
    bool killed = false;
    bool heldLate = false;   // a late schedule's request was held past the client's wait
    bool lateTwice = false;  // and it, or another of its kind, reached the marketplace twice
};

// The trades of a late consign or rating schedule: ready for it, and finished ones ended now, so that they
// are not too old to be kept.
void SeedLateTrades(test::SandboxProcess& sandbox, const Schedule& schedule) {
    sandbox.ControlPost("/__control/trades", {{"nick", kNick}, {"trades", kLateTrades}, {"orders", 1}});
    const std::string now = sandbox.ControlGet("/__control/clock").value("now", std::string());
    const bool consign = schedule.late == LateKind::Consign;
    for (int i = 0; i < kLateTrades; ++i) {
        nlohmann::json set = {{"status", consign ? "WAIT_SELLER_SEND_GOODS" : "TRADE_FINISHED"}, {"end_time", now}};
        if (!consign)
            set["seller_rate"] = false;
        sandbox.ControlPost("/__control/trade", {{"nick", kNick}, {"tid", kFirstTid + i}, {"set", set}});
    }
}

// What a late schedule's log must show: no request of its kind twice for one thing, each trade consigned
// or rated exactly once.
std::vector<std::string> LateViolations(const nlohmann::json& requests, const Schedule& schedule) {
    std::vector<std::string> found = ReceivedTwice(requests, LateMethod(schedule.late));
    if (!IsTradeKind(schedule.late))
        return found;
    std::vector<std::string> methods = {LateMethod(schedule.late)};
    if (schedule.late == LateKind::Consign) {
        methods.push_back("zanvel.delivery.cod.send");
        for (std::string& line : ReceivedTwice(requests, methods.back()))
            found.push_back(std::move(line));
    }
    const nlohmann::json& list = requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
    for (int i = 0; i < kLateTrades; ++i) {
        const std::string tid = std::to_string(kFirstTid + i);
        int sent = 0;
        for (const nlohmann::json& request : list) {
            const nlohmann::json params = request.value("params", nlohmann::json::object());
            if (params.is_object() && params.value("tid", std::string()) == tid &&
                std::find(methods.begin(), methods.end(), params.value("method", std::string())) != methods.end())
                ++sent;
        }
        if (sent != 1)
            found.push_back("trade " + tid + " reached the marketplace " + std::to_string(sent) + " times for " +
                            LateMethod(schedule.late));
    }
    return found;
}

nlohmann::json ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json();
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

// One round in a child process of this program.
class Round {
public:
    Round(const test::SandboxProcess& sandbox, const Schedule& schedule, const QString& root, const char* phase,
          const QString& out) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QM_SENDONCE_ROOT"), root);
        environment.insert(QStringLiteral("QM_SENDONCE_PORT"), QString::number(sandbox.Port()));
        environment.insert(QStringLiteral("QM_SENDONCE_PHASE"), QString::fromLatin1(phase));
        environment.insert(QStringLiteral("QM_SENDONCE_SEED"), QString::number(schedule.seed));
        environment.insert(QStringLiteral("QM_SENDONCE_OUT"), out);
        // The child's own temporary folders below the schedule's, so that a killed child leaves none behind.
        QDir().mkpath(root + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        m_child.setProcessEnvironment(environment);
        m_child.setProcessChannelMode(QProcess::MergedChannels);
        m_child.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kChildTest)});
        m_started = m_child.waitForStarted(20000);
    }
    ~Round() {
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished(10000);
        }
    }

    // Whether the child ended at a cut of its power.
    bool PowerWent() {
        return m_child.state() == QProcess::NotRunning && m_child.exitStatus() == QProcess::NormalExit &&
               m_child.exitCode() == powercut::kCutExitCode;
    }
    // Waits for a line of the child; false when it ended or the deadline passed first.
    bool WaitFor(const char* marker, int deadlineMs, const std::function<bool()>& stopEarly = {}) {
        const QDeadlineTimer deadline(deadlineMs);
        while (m_started && !m_output.contains(marker) && !deadline.hasExpired()) {
            if (stopEarly && stopEarly())
                return false;
            m_child.waitForReadyRead(stopEarly ? 20 : 200);
            m_output += m_child.readAll();
            if (m_child.state() == QProcess::NotRunning) {
                m_output += m_child.readAll();
                break;
            }
        }
        return m_output.contains(marker);
    }
    void Go() {
        m_child.write("go\n");
        m_child.waitForBytesWritten(5000);
    }
    void Kill() {
        m_child.kill();  // SIGKILL: no clean-up of any kind
        m_child.waitForFinished(10000);
    }
    // The end of a finished round; the child's own output when it failed.
    std::string Failure() {
        if (m_child.state() != QProcess::NotRunning && !m_child.waitForFinished(10000))
            Kill();
        m_output += m_child.readAll();
        if (m_child.exitStatus() == QProcess::NormalExit && m_child.exitCode() == 0)
            return {};
        const QByteArray tail = m_output.right(3000);
        return "the round ended with code " + std::to_string(m_child.exitCode()) + ":\n" + tail.toStdString();
    }

private:
    QProcess m_child;
    QByteArray m_output;
    bool m_started = false;
};

// An item of the schedule's goods exists (one the published goods' update renamed counts), or one of the
// new goods' items holds a picture.
bool ItemOfScheduleHolds(const test::SandboxProcess& sandbox, const Schedule& schedule, bool picture,
                         int64_t publishedItem) {
    const QString prefix = QStringLiteral("送达一次 %1 ").arg(schedule.seed);
    // The answer is kept whole: a loop over a part of a temporary would read it after it is gone.
    const nlohmann::json items = sandbox.ControlGet("/__control/items?nick=" + std::string(kNick));
    for (const nlohmann::json& item : items["items"]) {
        if (!QString::fromStdString(item.value("title", std::string())).startsWith(prefix))
            continue;
        if (picture && item.value("num_iid", int64_t(0)) == publishedItem)
            continue;
        if (!picture)
            return true;
        const auto list = item.find("item_imgs");
        if (list != item.end() && list->is_object() && list->value("item_img", nlohmann::json::array()).size() > 0)
            return true;
    }
    return false;
}

// The look-ups of the item lists the stand-in has received so far.
size_t LookUpsReceived(const test::SandboxProcess& sandbox) {
    const nlohmann::json requests = sandbox.Requests();
    const nlohmann::json& list = requests.is_array() ? requests : requests.value("requests", nlohmann::json::array());
    size_t count = 0;
    for (const nlohmann::json& request : list) {
        const nlohmann::json params = request.value("params", nlohmann::json::object());
        const std::string method = params.is_object() ? params.value("method", std::string()) : std::string();
        count += method == "zanvel.items.onsale.get" || method == "zanvel.items.inventory.get";
    }
    return count;
}

// The longest a fault of the schedule holds a request on the stand-in.
int HeldMs(const Schedule& schedule) {
    int heldMs = 0;
    for (const nlohmann::json& fault : schedule.faults)
        if (fault.contains("ms") && fault["ms"].is_number_integer())
            heldMs = std::max(heldMs, fault["ms"].get<int>());
    return heldMs;
}

ScheduleResult RunSchedule(test::SandboxProcess& sandbox, uint64_t seed) {
    const Schedule schedule = MakeSchedule(seed);
    ScheduleResult result;
    result.seed = seed;
    result.description = Describe(schedule);
    const auto fail = [&](const std::string& what) {
        result.violations.push_back(what);
        return result;
    };
    try {
        sandbox.Reset();
        sandbox.ControlPost("/__control/product", {{"command", "reset"}});
        if (schedule.transport == Transport::Fallback)
            sandbox.ControlPost("/__control/product", {{"command", "refuse"}});
        // A shop whose items have seller codes, property pictures and videos more often than the demo's.
        const nlohmann::json share = {{"onsale", 70},
                                      {"timing_of_instock", 25},
                                      {"violation", 0},
                                      {"empty_outer_id", 0},
                                      {"with_skus", 60},
                                      {"custom_value_of_sku_items", 30},
                                      {"alias_of_sku_items", 40},
                                      {"video", 60},
                                      {"pic_url_not_first", 20},
                                      {"shared_picture", 15},
                                      {"prop_pictures_of_sku_items", 80}};
        sandbox.ControlPost("/__control/shop", {{"nick", kNick}, {"items", kShopItems}, {"seed", {{"share", share}}}});
        if (schedule.clockOffset != 0)
            sandbox.ControlPost("/__control/clock", {{"offset", schedule.clockOffset}});
        const bool late = schedule.situation == Situation::Late;
        if (late && IsTradeKind(schedule.late))
            SeedLateTrades(sandbox, schedule);
        Evidence evidence;
        const nlohmann::json space = sandbox.ControlGet("/__control/space?nick=" + std::string(kNick));
        for (const nlohmann::json& picture : space["pictures"])
            evidence.spaceBefore.insert(picture.value("picture_id", int64_t(0)));

        const QString root = test::NewTempFolder();
        const QString setupOut = root + QStringLiteral("/setup.json");
        // A seller takes longer to start the program again than the marketplace takes to carry out what
        // was sent: the stand-in finishes its held and delayed requests first. A request may be sent up to
        // the end of the last round run with the faults in place, so the wait counts from then.
        QElapsedTimer sinceFaultsLastMet;
        const auto waitForHeldRequests = [&] {
            const qint64 left = HeldMs(schedule) + 250 - sinceFaultsLastMet.elapsed();
            if (left > 0)
                QThread::msleep(static_cast<unsigned long>(left));
        };
        // After a kill or a cut the wait counts from then: a request sent just before may be held all that time.
        const auto waitAfterTheEnd = [&] { QThread::msleep(static_cast<unsigned long>(HeldMs(schedule) + 250)); };
        {
            Round first(sandbox, schedule, root, "setup", setupOut);
            if (!first.WaitFor(kSetupDone, kSetupDeadlineMs))
                return fail("harness: the setup did not end: " + first.Failure());
            const int64_t publishedItem = ReadJson(setupOut).value("published_item", int64_t(0));
            for (const nlohmann::json& fault : schedule.faults)
                sandbox.AddFault(fault);
            first.Go();
            sinceFaultsLastMet.start();
            bool killed = false;
            switch (schedule.kill) {
            case KillWindow::None:
                break;
            case KillWindow::AtTime:
                killed = !first.WaitFor(kRoundDone, schedule.killDelayMs);
                break;
            case KillWindow::ItemMade:
            case KillWindow::PictureJoined: {
                const bool picture = schedule.kill == KillWindow::PictureJoined;
                bool inWindow = false;
                first.WaitFor(kRoundDone, kRoundDeadlineMs, [&] {
                    inWindow = ItemOfScheduleHolds(sandbox, schedule, picture, publishedItem);
                    return inWindow;
                });
                if (inWindow)
                    killed = !first.WaitFor(kRoundDone, std::max(1, schedule.killDelayMs));
                break;
            }
            }
            if (killed) {
                first.Kill();
                result.killed = true;
                waitAfterTheEnd();
            } else if (!first.WaitFor(kRoundDone, kRoundDeadlineMs)) {
                if (!first.PowerWent())
                    return fail("the round with faults did not end within " + std::to_string(kRoundDeadlineMs / 1000) +
                                " s: " + first.Failure());
                // The power went: the disk keeps what was synced, and of the rest a part or nothing.
                const powercut::EImage image = (seed / 20) % 2 ? powercut::EImage::Torn : powercut::EImage::Lost;
                powercut::ApplyCut(root + QStringLiteral("/shadow"), image, seed);
                result.killed = true;
                waitAfterTheEnd();
            } else if (const std::string failure = first.Failure(); !failure.empty()) {
                return fail(failure);
            }
            sinceFaultsLastMet.start();
        }
        evidence.setup = ReadJson(setupOut)["rows"];
        const auto runRound = [&](const char* phase, const char* what) {
            Round round(sandbox, schedule, root, phase,
                        root + QStringLiteral("/") + QString::fromLatin1(phase) + QStringLiteral(".json"));
            const bool ended = round.WaitFor(kRoundDone, kRoundDeadlineMs);
            sinceFaultsLastMet.start();
            if (!ended)
                return std::string(what) + " did not end: " + round.Failure();
            return round.Failure();
        };
        if (schedule.uploadAgainAtOnce && !result.killed) {
            // The seller tries again while the marketplace may still hold the first add.
            if (const std::string failure = runRound("reupload", "the upload again at once"); !failure.empty())
                return fail(failure);
        }
        if (result.killed && schedule.killLookup) {
            // The program starts again and is killed once more, while it looks for what the first made.
            Round again(sandbox, schedule, root, "upload", root + QStringLiteral("/again.json"));
            const size_t lookUpsBefore = LookUpsReceived(sandbox);
            bool lookingUp = false;
            again.WaitFor(kRoundDone, kRoundDeadlineMs, [&] {
                lookingUp = LookUpsReceived(sandbox) > lookUpsBefore;
                return lookingUp;
            });
            sinceFaultsLastMet.start();
            if (lookingUp) {
                again.Kill();
            } else if (const std::string failure = again.Failure(); !failure.empty()) {
                // The first kill came after the outcome was stored: nothing was left to look up.
                return fail("the round after the kill: " + failure);
            }
        } else if (result.killed) {
            // The program starts again, the faults not used up still in place.
            if (const std::string failure = runRound("upload", "the round after the kill"); !failure.empty())
                return fail(failure);
        }
        sandbox.ClearFaults();
        if (schedule.transport == Transport::Fallback)
            sandbox.ControlPost("/__control/product", {{"command", "refuse"}});
        if (schedule.downloadBetween) {
            if (const std::string failure = runRound("download", "the download before the re-upload"); !failure.empty())
                return fail(failure);
        }
        waitForHeldRequests();
        const QString finalOut = root + QStringLiteral("/final.json");
        {
            Round last(sandbox, schedule, root, "final", finalOut);
            if (!last.WaitFor(kRoundDone, kRoundDeadlineMs))
                return fail("the final round did not end: " + last.Failure());
            if (const std::string failure = last.Failure(); !failure.empty())
                return fail(failure);
        }
        evidence.rows = ReadJson(finalOut)["rows"];
        evidence.items = sandbox.ControlGet("/__control/items?nick=" + std::string(kNick))["items"];
        evidence.space = sandbox.ControlGet("/__control/space?nick=" + std::string(kNick))["pictures"];
        if (!evidence.setup.is_array() || !evidence.rows.is_array())
            return fail("harness: a round wrote no rows");
        result.violations = Violations(evidence);
        if (late) {
            const nlohmann::json requests = sandbox.Requests();
            for (std::string& line : LateViolations(requests, schedule))
                result.violations.push_back(std::move(line));
            result.heldLate = !schedule.control && HeldPast(requests, LateMethod(schedule.late), kShortTimeoutMs);
            result.lateTwice = !ReceivedTwice(requests, LateMethod(schedule.late)).empty();
        }
    } catch (const std::exception& e) {
        return fail(std::string("harness: ") + e.what());
    }
    return result;
}

uint64_t Setting(const char* name, uint64_t fallback) {
    bool ok = false;
    const uint64_t value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

}  // namespace

}  // namespace sendonce

// The child's side; skipped unless the parent started this process for a round.
TEST(SendOnceChild, RunsOneRound) {
    if (!sendonce::IsChild())
        GTEST_SKIP() << "runs only as a round of the send-once test";
    sendonce::RunChildPhase();
}

TEST(SendOnce, EveryChangeReachesTheMarketplaceOnceWhateverFails) {
    using namespace sendonce;
    if (IsChild())
        GTEST_SKIP();
    std::vector<uint64_t> seeds;
    if (qEnvironmentVariableIsSet("QUILLMATE_SENDONCE_SEED")) {
        seeds.push_back(Setting("QUILLMATE_SENDONCE_SEED", 1));
    } else {
        const uint64_t first = Setting("QUILLMATE_SENDONCE_FIRST", 1);
        const uint64_t count = Setting("QUILLMATE_SENDONCE_SCHEDULES", 60);
        for (uint64_t i = 0; i < count; ++i)
            seeds.push_back(first + i);
        const uint64_t late = std::min<uint64_t>(Setting("QUILLMATE_SENDONCE_LATE", kLateSchedules), kLateSchedules);
        for (uint64_t i = 0; i < late; ++i)
            seeds.push_back(kFirstLateSeed + i);
        // Run repeated (--gtest_repeat, as `ctest -L whole` runs every program), each round takes every
        // repeat-th schedule, the next share each time: the rounds together run every schedule once, each
        // in a process the rounds before left, instead of running the same schedules again.
        static int round = 0;
        const size_t rounds = size_t(std::max(1, GTEST_FLAG_GET(repeat)));
        const size_t share = size_t(round++) % rounds;
        std::vector<uint64_t> taken;
        for (size_t i = share; i < seeds.size(); i += rounds)
            taken.push_back(seeds[i]);
        seeds.swap(taken);
    }
    const size_t workers =
        std::max<size_t>(1, std::min<size_t>(seeds.size(), Setting("QUILLMATE_SENDONCE_WORKERS", 2)));

    std::mutex lock;
    std::vector<ScheduleResult> results;
    std::atomic<size_t> next{0};
    std::vector<std::string> startFailures;
    const auto work = [&] {
        test::SandboxProcess sandbox;
        if (!sandbox.Start(QString(),
                           {QStringLiteral("--product-port"), QStringLiteral("0"), QStringLiteral("--app-key"), kAppKey,
                            QStringLiteral("--app-secret"), kAppSecret})) {
            std::lock_guard<std::mutex> guard(lock);
            startFailures.push_back(sandbox.Error().toStdString());
            return;
        }
        for (size_t i = next++; i < seeds.size(); i = next++) {
            ScheduleResult result = RunSchedule(sandbox, seeds[i]);
            std::lock_guard<std::mutex> guard(lock);
            if (!result.violations.empty()) {
                std::printf("sendonce: seed %llu: %s\n", static_cast<unsigned long long>(result.seed),
                            result.description.c_str());
                for (const std::string& violation : result.violations)
                    std::printf("    %s\n", violation.c_str());
                std::fflush(stdout);
            }
            results.push_back(std::move(result));
        }
        sandbox.Stop();
    };
    // Qt threads: the stand-in and the rounds are processes, which want a thread with Qt's event dispatcher.
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 0; i < workers; ++i) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }
    for (const std::unique_ptr<QThread>& thread : threads)
        thread->wait();
    ASSERT_TRUE(startFailures.empty()) << startFailures.front();

    std::sort(results.begin(), results.end(),
              [](const ScheduleResult& a, const ScheduleResult& b) { return a.seed < b.seed; });
    size_t violations = 0;
    size_t killed = 0;
    size_t heldLate = 0;
    size_t lateTwice = 0;
    std::string replay;
    for (const ScheduleResult& result : results) {
        violations += result.violations.size();
        killed += result.killed;
        heldLate += result.heldLate;
        lateTwice += result.lateTwice;
        if (!result.violations.empty())
            replay += "  seed " + std::to_string(result.seed) +
                      ": QUILLMATE_SENDONCE_SEED=" + std::to_string(result.seed) + " QT_QPA_PLATFORM=offscreen " +
                      QCoreApplication::applicationFilePath().toStdString() +
                      " --gtest_filter=SendOnce.EveryChangeReachesTheMarketplaceOnceWhateverFails\n";
    }
    std::printf("sendonce: %zu schedules, %zu violations (%zu rounds killed)\n", results.size(), violations, killed);
    std::printf("sendonce late: %zu requests held past the client's wait, %zu twice\n", heldLate, lateTwice);
    std::fflush(stdout);
    EXPECT_EQ(results.size(), seeds.size());
    for (const ScheduleResult& result : results)
        for (const std::string& violation : result.violations)
            EXPECT_NE(violation.rfind("harness:", 0), 0u) << "seed " << result.seed << ": " << violation;
    if (qEnvironmentVariableIsSet("QUILLMATE_SENDONCE_REPORT_ONLY")) {
        if (violations)
            std::printf("sendonce: reported only; schedules that broke a rule, each replayed by its line:\n%s",
                        replay.c_str());
        return;
    }
    EXPECT_EQ(violations, 0u) << "schedules that broke a rule, each replayed by its line:\n" << replay;
}
