#pragma once
// The child's side of the send-once test: one round of the program over the member folder the parent
// names, as a separate process that the parent may kill (SIGKILL) at any moment. The parent starts the
// test program again with the round in its environment:
//   QM_SENDONCE_ROOT       the data root (the member folder lives below it across the rounds)
//   QM_SENDONCE_PORT       the stand-in's port
//   QM_SENDONCE_PHASE      "setup": stores the schedule's goods, writes QM_SENDONCE_OUT, prints
//                          kSetupDone and waits for a line on its standard input, then uploads;
//                          "upload": uploads what is marked for it;
//                          "reupload": marks the schedule's goods for upload again and uploads them;
//                          "download": downloads the shop;
//                          "final": the seller comes back later (the stand-in's clock moves past any
//                          late outcome), marks the schedule's goods for upload, uploads, downloads the
//                          shop and writes every goods row of the store to QM_SENDONCE_OUT
//   QM_SENDONCE_SEED       the schedule
//   QM_SENDONCE_OUT        where the phase writes its JSON
// Each phase prints kRoundDone when it has ended. Runs on the test program's main thread.

#include <QString>

namespace sendonce {

inline constexpr char kSetupDone[] = "SENDONCE-SETUP-DONE";
inline constexpr char kRoundDone[] = "SENDONCE-ROUND-DONE";
// Printed by a power-cut round whose power had not gone by the end of its upload, right before it goes.
inline constexpr char kPowerCut[] = "SENDONCE-POWER-CUT";
inline constexpr char kChildTest[] = "SendOnceChild.RunsOneRound";

// The application key of the stand-in that the parent starts, which the child's settings name too.
inline const QString kAppKey = QStringLiteral("SENDONCE_TEST_KEY01");
inline const QString kAppSecret = QStringLiteral("{5E0D0CE0AAAA1111BBBB2222CCCC3333}");

// True when this process is such a child.
bool IsChild();
// Runs the phase the environment names; failures are the test's (gtest) failures.
void RunChildPhase();

}  // namespace sendonce
