#pragma once
// The benchmarks over a member's own stores share this start: the data root in a scratch folder in memory
// with the stores unencrypted, and the member logged in locally through the real user centre with its
// data open.

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "database/DatabaseCfg.h"

#include <QString>

#include "bench/support/BenchRun.h"

#include <memory>

// The data root of the run, named after the benchmark; it lasts as long as the folder returned.
inline ownfolder::COwnFolder UseMemoryDataRoot(const QString& name) {
    ownfolder::COwnFolder root = MemoryTempDir(name);
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    GetDatabaseCfg()->Misc.Encrypted = 0;
    return root;
}

// Logs the member in with a user centre of its own, installed for the program, and opens its data.
inline ILoginedUser* LogInBenchMember(std::unique_ptr<CUserCenter>& center, const QString& nick,
                                      const QString& password) {
    CAppPathes::instance().MakeSureAppFolders();
    center = std::make_unique<CUserCenter>();
    InstallUserCenter(center.get());
    center->SaveUserPassword(nick, password, false);
    int32_t error = -1;
    ILoginedUser* user = center->Login(nick, password, true, error);
    bench::Check(user != nullptr, "login");
    user->OpenUserData();
    return user;
}

inline void StopBenchMember(std::unique_ptr<CUserCenter>& center) {
    InstallUserCenter(nullptr);
    center.reset();
}
