#pragma once
// The child's side of the power-cut tests: one phase of one job of the program over the data root the
// parent names, as a process of its own whose power the file layer (PowerCutVfs.h) cuts. The parent
// starts the test program again with the phase in its environment:
//   QM_POWERCUT_ROOT      the data root (System/ and Users/ below it)
//   QM_POWERCUT_PORT      the stand-in's port
//   QM_POWERCUT_JOB       upload, download, batch, consign or firstlogin (a new member's first login, which
//                         is the run itself: the setup leaves nothing of the member)
//   QM_POWERCUT_PHASE     "setup": stores what the job starts from and writes its rows to QM_POWERCUT_OUT;
//                         "run": the job with the file layer under the stores, armed once the program has
//                         started: QM_POWERCUT_POINTS ("sync" or "write") counted, the power cut before
//                         point QM_POWERCUT_AT (or after the job's last point when it has fewer), the
//                         durable images in QM_POWERCUT_SHADOW; with QM_POWERCUT_AT 0 it only counts and
//                         writes the count to QM_POWERCUT_OUT;
//                         "check": what the next start finds: each store file's integrity check and the
//                         rows the checks read, written to QM_POWERCUT_OUT; with QM_POWERCUT_RESUME set it
//                         then runs the job again, as the seller would
// Each phase prints kPhaseDone when it has ended (a cut run ends with powercut::kCutExitCode instead).
// Runs on the test program's main thread.

#include <QString>

namespace powercut {

inline constexpr char kPhaseDone[] = "POWERCUT-PHASE-DONE";
inline constexpr char kChildTest[] = "PowerCutChild.RunsOnePhase";

// The application key of the stand-in the parent starts, which the child's settings name too.
inline const QString kAppKey = QStringLiteral("POWERCUT_TEST_KEY01");
inline const QString kAppSecret = QStringLiteral("{6A11CE70BBBB2222CCCC3333DDDD4444}");
inline constexpr char kNick[] = "demoseller";
inline constexpr char kPassword[] = "demo1234";

// True when this process is such a child.
bool IsChild();
// Runs the phase the environment names; failures are the test's (gtest) failures.
void RunChildPhase();

}  // namespace powercut
