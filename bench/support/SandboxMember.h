#pragma once
// The benchmarks that download from the stand-in marketplace share this start: zvsandbox on 127.0.0.1 with
// the benchmark's own app key, network.ini and the app settings pointing at it (plain HTTP like the bare
// libcurl loops they are compared with, no download pacing, which would only measure the sleep), the
// member logged in locally with its data open, and the data service logged in at the marketplace. A
// failing step aborts the benchmark with its name.

#include "Network/ZopAppConfig.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "common/AppPathes.h"
#include "common/NetworkCfg.h"
#include "support/SandboxProcess.h"

#include <QDir>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct SSandboxMember {
    test::SandboxProcess sandbox;
    std::unique_ptr<CUserCenter> center;
    std::unique_ptr<CWebKiss> webKiss;
    ILoginedUser* user = nullptr;
};

inline void CheckBenchStep(const char* benchmark, bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed\n", benchmark, what);
        std::abort();
    }
}

// `prepare` runs on the started stand-in before the login (its control commands).
inline void StartSandboxMember(SSandboxMember& member, const char* benchmark, const QString& appKey,
                               const QString& appSecret, const QString& nick, const QString& password,
                               const std::function<void(test::SandboxProcess&)>& prepare = {}) {
    CheckBenchStep(benchmark,
                   member.sandbox.Start(
                       QString(), {QStringLiteral("--app-key"), appKey, QStringLiteral("--app-secret"), appSecret}),
                   "starting zvsandbox");
    if (prepare)
        prepare(member.sandbox);

    CheckBenchStep(benchmark, member.sandbox.WriteNetworkIni(GetNetworkIniPath()), "writing network.ini");
    CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
    holder.LoadFromFile(GetNetworkIniPath());
    auto* cfg = new CNetworkCfg(*holder.Get());
    cfg->CommunicateMode.NetworkType = QStringLiteral("2");
    cfg->AuctionWSServer.DownloadMinDelay = 0;
    holder.Reset(cfg);
    auto* app = new CZopAppConfig();
    app->ZopApp.AppKey = appKey;
    app->ZopApp.AppSecret = appSecret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);

    CAppPathes::instance().MakeSureAppFolders();
    member.center = std::make_unique<CUserCenter>();
    InstallUserCenter(member.center.get());
    member.center->SaveUserPassword(nick, password, false);
    int32_t error = -1;
    member.user = member.center->Login(nick, password, true, error);
    CheckBenchStep(benchmark, member.user != nullptr, "the local login");
    member.user->OpenUserData();
    SUserInfo info;
    info.UserName = nick;
    member.user->SetUserInfo(info);

    member.webKiss = std::make_unique<CWebKiss>();
    InstallWebKiss(member.webKiss.get());
    QString message;
    CheckBenchStep(benchmark, member.webKiss->ValidateUser(nick, password, QString(), false, &message) == 0,
                   "the marketplace login");
}

inline void StopSandboxMember(SSandboxMember& member) {
    if (member.user)
        member.user->CloseUserData();
    InstallWebKiss(nullptr);
    InstallUserCenter(nullptr);
    member.webKiss.reset();
    member.center.reset();
    member.sandbox.Stop();
}

// A new goods and trade store for the member, outside the clock: its folder emptied and its data opened.
inline void RestartMemberStores(ILoginedUser& user, const QString& nick) {
    user.CloseUserData();
    bench::Check(ownfolder::RemoveTree(CAppPathes::instance().GetUserFolder(nick)), "removing the member folder");
    CAppPathes::instance().MakeSureUserFolders(nick);
    user.OpenUserData();
}

// The main of a benchmark that compares the data service with a bare libcurl loop: the process and the
// stand-in kept to one processor (KeepToOneProcessor), a data root on a memory file system, the stand-in
// started and stopped around the interleaved run, and the ratio of `measured` to the loop printed against
// the target of 1.5 (and, when given, of `alsoMeasured` to its own loop `alsoBaseline`).
// `others`: more pairs of a case and the baseline it is printed against (a fair floor that persists
// what the run must persist, beside the bare loop that persists nothing).
inline int RunBareCurlComparison(int argc, char** argv, const char* name, void (*startUp)(), void (*shutDown)(),
                                 const char* measured, const std::vector<std::pair<const char*, const char*>>& others) {
    // The arguments first: --help ends the program before the stand-in and the member are set up.
    if (!InitializeInterleaved(argc, argv))
        return 1;
    KeepToOneProcessor();
    const ownfolder::COwnFolder root = MemoryTempDir(QString::fromLatin1(name));
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    startUp();

    RatioReporter reporter;
    RunInitialized(&reporter);
    shutDown();
    curl_global_cleanup();

    std::printf("\nEach case as a multiple of the bare libcurl loop (target: at most 1.5):\n");
    reporter.PrintRatio(measured, "BM_Baseline_BareCurlLoop");
    for (const auto& [other, baseline] : others)
        reporter.PrintRatio(other, baseline);
    return 0;
}

inline int RunBareCurlComparison(int argc, char** argv, const char* name, void (*startUp)(), void (*shutDown)(),
                                 const char* measured, const char* alsoMeasured = nullptr,
                                 const char* alsoBaseline = nullptr) {
    std::vector<std::pair<const char*, const char*>> others;
    if (alsoMeasured && alsoBaseline)
        others.emplace_back(alsoMeasured, alsoBaseline);
    return RunBareCurlComparison(argc, argv, name, startUp, shutDown, measured, others);
}
