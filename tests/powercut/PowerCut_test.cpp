// The power cut at every sync point of five jobs over the real stand-in and real member stores: an upload
// (a new goods with pictures, property pictures and a video, and a published goods edited here), a
// download, the batch editor's save, a batch consign and a new member's first login (the member list's
// row and the member's stores made). A first run of the job counts its points; then
// for each point a child runs the job from the same start and the power goes there (PowerCutVfs.h), the
// stores are turned into what the disk holds after the cut (every write since the last sync lost, or a
// seeded part of them torn in), and the next start looks at them (CutVerdict.h): sound store files, the
// setup's rows all there, no change of the marketplace left without its row, and, once the upload or
// consign ran again from there, nothing reached the marketplace twice.
//
//   QUILLMATE_POWERCUT_POINTS    "write" counts writes instead of syncs (for a store that never syncs)
//   QUILLMATE_POWERCUT_CUTS      at most this many points per job, spread evenly (default: every one)
//   QUILLMATE_POWERCUT_TORN_EVERY the torn image at every n-th point (default 2; the lost one at each)
//   QUILLMATE_POWERCUT_WORKERS   cuts run side by side, each worker with its own stand-in (default 2)
//   QUILLMATE_POWERCUT_REPORT_ONLY
//                                broken rules are printed and counted but do not fail the test

#include "CutVerdict.h"
#include "PowerCutChild.h"
#include "PowerCutVfs.h"

#include "support/SandboxProcess.h"
#include "support/TestRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace powercut {

namespace {

constexpr int kPhaseDeadlineMs = 120000;
// The consign job's trades, all waiting for shipment, on a clock the stand-in keeps still.
constexpr int kTrades = 4;
constexpr int64_t kFirstTid = 5300000001;
constexpr char kClock[] = "2037-06-01 00:00:00";
// The shop of the goods jobs: few items, most with property pictures and videos.
constexpr int kShopItems = 4;

uint64_t Setting(const char* name, uint64_t fallback) {
    bool ok = false;
    const uint64_t value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

nlohmann::json ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json();
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

void CopyFolder(const QString& from, const QString& to) {
    const QDir source(from);
    QDirIterator entries(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = to + u'/' + source.relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
}

// The marketplace every run of a job starts from: the same shop, or the same trades, on every reset.
void PrepareMarketplace(const test::SandboxProcess& sandbox, const std::string& job) {
    if (job == "consign") {
        sandbox.ControlPost("/__control/reset", {{"now", kClock}});
        sandbox.ControlPost("/__control/trades", {{"nick", kNick}, {"trades", kTrades}, {"orders", 1}});
        for (int i = 0; i < kTrades; ++i)
            sandbox.ControlPost("/__control/trade",
                                {{"nick", kNick},
                                 {"tid", kFirstTid + i},
                                 {"set", {{"status", "WAIT_SELLER_SEND_GOODS"}, {"end_time", kClock}}}});
    } else {
        sandbox.Reset();
        const nlohmann::json share = {{"onsale", 70},        {"timing_of_instock", 0},
                                      {"violation", 0},      {"empty_outer_id", 0},
                                      {"with_skus", 50},     {"video", 70},
                                      {"shared_picture", 0}, {"prop_pictures_of_sku_items", 90}};
        sandbox.ControlPost("/__control/shop", {{"nick", kNick}, {"items", kShopItems}, {"seed", {{"share", share}}}});
    }
    sandbox.ClearRequests();
}

struct SChildEnd {
    bool finished = false;
    int exitCode = -1;
    bool crashed = false;
    std::string output;
};

// One phase of the job in a child process of this program, to its end.
SChildEnd RunPhase(const test::SandboxProcess& sandbox, const std::string& job, const char* phase, const QString& root,
                   const QString& out, const std::map<QString, QString>& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QM_POWERCUT_ROOT"), root);
    environment.insert(QStringLiteral("QM_POWERCUT_PORT"), QString::number(sandbox.Port()));
    environment.insert(QStringLiteral("QM_POWERCUT_JOB"), QString::fromStdString(job));
    environment.insert(QStringLiteral("QM_POWERCUT_PHASE"), QString::fromLatin1(phase));
    environment.insert(QStringLiteral("QM_POWERCUT_OUT"), out);
    for (const auto& [name, value] : extra)
        environment.insert(name, value);
    // The child's temporary files below its root, so that a child whose power went leaves none behind.
    QDir().mkpath(root + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kChildTest)});
    SChildEnd end;
    end.finished = child.waitForStarted(20000) && child.waitForFinished(kPhaseDeadlineMs);
    if (!end.finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    end.crashed = child.exitStatus() != QProcess::NormalExit;
    end.exitCode = child.exitCode();
    end.output = child.readAll().right(3000).toStdString();
    return end;
}

bool EndedWell(const SChildEnd& end) {
    return end.finished && !end.crashed && end.exitCode == 0 && end.output.find(kPhaseDone) != std::string::npos;
}

struct SJobSetup {
    std::string job;
    QString pristineRoot;   // the data root after the setup, copied for every run
    nlohmann::json stores;  // its stores
    int64_t points = 0;     // the points of one whole run of the job
    std::string error;
};

struct SCutCase {
    int64_t at = 0;
    EImage image = EImage::Lost;
};

struct SCutResultOfCase {
    SCutCase cut;
    SCutFindings findings;
    std::string harness;  // a run the harness itself could not make
};

QString PointsSetting() {
    return qEnvironmentVariable("QUILLMATE_POWERCUT_POINTS") == u"write" ? QStringLiteral("write")
                                                                         : QStringLiteral("sync");
}

bool RunsAgain(const std::string& job) { return job == "upload" || job == "consign" || job == "firstlogin"; }
// The jobs whose run must change the marketplace for their cuts to mean anything.
bool ChangesTheMarketplace(const std::string& job) { return job == "upload" || job == "consign"; }

SJobSetup SetUpJob(const test::SandboxProcess& sandbox, const std::string& job) {
    SJobSetup setup;
    setup.job = job;
    setup.pristineRoot = test::NewTempFolder() + QStringLiteral("data");
    const QString out = test::NewTempFolder() + QStringLiteral("setup.json");
    PrepareMarketplace(sandbox, job);
    const SChildEnd made = RunPhase(sandbox, job, "setup", setup.pristineRoot, out);
    if (!EndedWell(made)) {
        setup.error = "the setup did not end: " + made.output;
        return setup;
    }
    setup.stores = ReadJson(out);
    test::RemoveFolder(setup.pristineRoot + QStringLiteral("/tmp"));

    // One whole run counts the points, from the same start as every cut.
    const QString root = test::NewTempFolder() + QStringLiteral("data");
    CopyFolder(setup.pristineRoot, root);
    const QString counted = test::NewTempFolder() + QStringLiteral("points.json");
    PrepareMarketplace(sandbox, job);
    const SChildEnd counting =
        RunPhase(sandbox, job, "run", root, counted,
                 {{QStringLiteral("QM_POWERCUT_POINTS"), PointsSetting()},
                  {QStringLiteral("QM_POWERCUT_AT"), QStringLiteral("0")},
                  {QStringLiteral("QM_POWERCUT_SHADOW"), test::NewTempFolder() + QStringLiteral("shadow")}});
    if (!EndedWell(counting)) {
        setup.error = "the counting run did not end: " + counting.output;
        return setup;
    }
    setup.points = ReadJson(counted).value("points", int64_t(0));
    if (CarriedOutChanges(sandbox.Requests()).empty() && ChangesTheMarketplace(job))
        setup.error = "the counting run changed nothing on the marketplace";
    return setup;
}

SCutResultOfCase RunCut(const test::SandboxProcess& sandbox, const SJobSetup& setup, const SCutCase& cut) {
    SCutResultOfCase result;
    result.cut = cut;
    const QString root = test::NewTempFolder() + QStringLiteral("data");
    CopyFolder(setup.pristineRoot, root);
    const QString shadow = test::NewTempFolder() + QStringLiteral("shadow");
    const QString scratch = test::NewTempFolder();
    PrepareMarketplace(sandbox, setup.job);
    const SChildEnd run = RunPhase(sandbox, setup.job, "run", root, scratch + QStringLiteral("run.json"),
                                   {{QStringLiteral("QM_POWERCUT_POINTS"), PointsSetting()},
                                    {QStringLiteral("QM_POWERCUT_AT"), QString::number(cut.at)},
                                    {QStringLiteral("QM_POWERCUT_SHADOW"), shadow}});
    if (!run.finished || run.crashed || run.exitCode != kCutExitCode) {
        result.harness =
            "the run did not end at its power cut (exit " + std::to_string(run.exitCode) + "): " + run.output;
        return result;
    }
    SCutEvidence evidence;
    evidence.job = setup.job;
    evidence.setup = setup.stores;
    evidence.sent = sandbox.Requests();
    ApplyCut(shadow, cut.image, uint64_t(cut.at) * 7919u + 17u);

    std::map<QString, QString> again;
    if (RunsAgain(setup.job))
        again[QStringLiteral("QM_POWERCUT_RESUME")] = QStringLiteral("1");
    const QString checked = scratch + QStringLiteral("check.json");
    const SChildEnd check = RunPhase(sandbox, setup.job, "check", root, checked, again);
    evidence.after = ReadJson(checked);
    if (!evidence.after.is_object()) {
        result.harness = "the next start read nothing: " + check.output;
        return result;
    }
    // A job that cannot run again from the image is a finding of its own, not the harness's.
    if (!EndedWell(check))
        evidence.after["errors"].push_back("the job did not run again from the image: " + check.output);
    if (RunsAgain(setup.job))
        evidence.resumed = sandbox.Requests();
    result.findings = Examine(evidence);
    test::RemoveFolder(root);
    test::RemoveFolder(shadow);
    return result;
}

std::string CutName(const SCutCase& cut) {
    return "cut before point " + std::to_string(cut.at) + (cut.image == EImage::Lost ? " (lost)" : " (torn)");
}

struct SJobReport {
    int64_t points = 0;
    int cuts = 0;
    int damagedImages = 0;
    int lostImages = 0;
    int unjournalledImages = 0;
    int twiceImages = 0;
    int requestsLeft = 0;
    int openRowsOfSentRequests = 0;
    std::vector<std::string> violations;
    std::vector<std::string> harness;
};

// The job's setup, its count and every cut, over `workers` stand-ins at once.
SJobReport CutEveryPoint(const std::string& job) {
    SJobReport report;
    test::SandboxProcess first;
    const QStringList arguments = {QStringLiteral("--app-key"), kAppKey, QStringLiteral("--app-secret"), kAppSecret};
    if (!first.Start(QString(), arguments)) {
        report.harness.push_back("the stand-in did not start: " + first.Error().toStdString());
        return report;
    }
    const SJobSetup setup = SetUpJob(first, job);
    if (!setup.error.empty()) {
        report.harness.push_back(setup.error);
        return report;
    }
    report.points = setup.points;

    // Every point, and the end of the job (point count + 1): lost at each, torn at every n-th.
    std::vector<int64_t> points;
    const int64_t last = setup.points + 1;
    const uint64_t most = Setting("QUILLMATE_POWERCUT_CUTS", 0);
    if (most == 0 || uint64_t(last) <= most) {
        for (int64_t at = 1; at <= last; ++at)
            points.push_back(at);
    } else {
        for (uint64_t i = 0; i < most; ++i)
            points.push_back(1 + int64_t(i * uint64_t(last - 1) / (most - 1 > 0 ? most - 1 : 1)));
        points.erase(std::unique(points.begin(), points.end()), points.end());
    }
    const uint64_t tornEvery = std::max<uint64_t>(1, Setting("QUILLMATE_POWERCUT_TORN_EVERY", 2));
    std::vector<SCutCase> cases;
    for (size_t i = 0; i < points.size(); ++i) {
        cases.push_back({points[i], EImage::Lost});
        if (i % tornEvery == 0)
            cases.push_back({points[i], EImage::Torn});
    }

    std::mutex lock;
    std::vector<SCutResultOfCase> results;
    std::atomic<size_t> next{0};
    const auto work = [&](test::SandboxProcess* given) {
        std::unique_ptr<test::SandboxProcess> own;
        test::SandboxProcess* sandbox = given;
        if (!sandbox) {
            own = std::make_unique<test::SandboxProcess>();
            if (!own->Start(QString(), arguments)) {
                std::lock_guard<std::mutex> guard(lock);
                report.harness.push_back("the stand-in did not start: " + own->Error().toStdString());
                return;
            }
            sandbox = own.get();
        }
        for (size_t i = next++; i < cases.size(); i = next++) {
            SCutResultOfCase result;
            try {
                result = RunCut(*sandbox, setup, cases[i]);
            } catch (const std::exception& e) {
                result.cut = cases[i];
                result.harness = std::string("the stand-in failed: ") + e.what();
            }
            std::lock_guard<std::mutex> guard(lock);
            results.push_back(std::move(result));
        }
    };
    // Qt threads: the stand-in and the children are processes, which want a thread with Qt's event dispatcher.
    const size_t workers =
        std::max<size_t>(1, std::min<size_t>(cases.size(), Setting("QUILLMATE_POWERCUT_WORKERS", 2)));
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 1; i < workers; ++i) {
        threads.emplace_back(QThread::create(work, nullptr));
        threads.back()->start();
    }
    work(&first);
    for (const std::unique_ptr<QThread>& thread : threads)
        thread->wait();
    first.Stop();

    std::sort(results.begin(), results.end(), [](const SCutResultOfCase& a, const SCutResultOfCase& b) {
        return a.cut.at != b.cut.at ? a.cut.at < b.cut.at : a.cut.image < b.cut.image;
    });
    for (const SCutResultOfCase& result : results) {
        if (!result.harness.empty()) {
            report.harness.push_back(CutName(result.cut) + ": " + result.harness);
            continue;
        }
        ++report.cuts;
        const SCutFindings& found = result.findings;
        report.damagedImages += !found.damaged.empty();
        report.lostImages += !found.lost.empty();
        report.unjournalledImages += !found.unjournalled.empty();
        report.twiceImages += !found.twice.empty();
        report.requestsLeft += found.requestsLeft;
        report.openRowsOfSentRequests += found.openRowsOfSentRequests;
        for (const std::string& line : found.All())
            report.violations.push_back(CutName(result.cut) + ": " + line);
    }
    std::printf(
        "powercut: %s: %lld %s points, %d cuts: %d damaged, %d with rows lost, %d with a change "
        "left without its row, %d with a change made twice; %d changes left, %d of them with their open "
        "row in the image\n",
        job.c_str(), static_cast<long long>(report.points), PointsSetting().toUtf8().constData(), report.cuts,
        report.damagedImages, report.lostImages, report.unjournalledImages, report.twiceImages, report.requestsLeft,
        report.openRowsOfSentRequests);
    for (const std::string& line : report.violations)
        std::printf("    %s\n", line.c_str());
    std::fflush(stdout);
    return report;
}

void ExpectSurvives(const SJobReport& report) {
    for (const std::string& line : report.harness)
        ADD_FAILURE() << "harness: " << line;
    EXPECT_GT(report.cuts, 0);
    if (qEnvironmentVariableIsSet("QUILLMATE_POWERCUT_REPORT_ONLY"))
        return;
    for (const std::string& line : report.violations)
        ADD_FAILURE() << line;
}

}  // namespace

}  // namespace powercut

// The child's side; skipped unless the parent started this process for a phase.
TEST(PowerCutChild, RunsOnePhase) {
    if (!powercut::IsChild())
        GTEST_SKIP() << "runs only as a phase of the power-cut tests";
    powercut::RunChildPhase();
}

TEST(PowerCut, AnUploadCutAtAnyPointLeavesSoundStoresAndEveryChangeItsRow) {
    if (powercut::IsChild())
        GTEST_SKIP();
    const powercut::SJobReport report = powercut::CutEveryPoint("upload");
    powercut::ExpectSurvives(report);
    // Some cut came after a request left and before its outcome was stored: its row was on the disk.
    EXPECT_GT(report.openRowsOfSentRequests, 0);
}

TEST(PowerCut, ADownloadCutAtAnyPointLeavesSoundStoresAndTheLocalGoods) {
    if (powercut::IsChild())
        GTEST_SKIP();
    powercut::ExpectSurvives(powercut::CutEveryPoint("download"));
}

TEST(PowerCut, ABatchSaveCutAtAnyPointIsStoredWholeOrNotAtAll) {
    if (powercut::IsChild())
        GTEST_SKIP();
    powercut::ExpectSurvives(powercut::CutEveryPoint("batch"));
}

TEST(PowerCut, AConsignCutAtAnyPointLeavesEveryConsignmentItsRowAndSendsNoneTwice) {
    if (powercut::IsChild())
        GTEST_SKIP();
    const powercut::SJobReport report = powercut::CutEveryPoint("consign");
    powercut::ExpectSurvives(report);
    EXPECT_GT(report.openRowsOfSentRequests, 0);
}

// A first login makes the member's stores. Cut anywhere in it, the next start finds no store file it cannot
// read (none left empty, none half made) and logs the member in; nothing of the member was there to lose.
TEST(PowerCut, AFirstLoginCutAtAnyPointLeavesStoresTheNextLoginOpens) {
    if (powercut::IsChild())
        GTEST_SKIP();
    powercut::ExpectSurvives(powercut::CutEveryPoint("firstlogin"));
}
