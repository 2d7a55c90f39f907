/*
 * Checks what happens when the process crashes: the handler collects who crashed and where, runs a
 * separate reporter program and lets its code decide how the process ends. The first tests cover
 * the record and its command line, the next ones finding and running the reporter. The rest
 * install the handler in the test process and fork a child that inherits it and crashes, so the
 * test itself survives. What the reporter received is read from files a shell script leaves beside
 * itself, and how the child ended from its wait status.
 */
#include "common/CrashHandler.h"

#include "support/OwnProcess.h"
#include "support/TestRoot.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <thread>

namespace {

const char* const kNotFoundMessage = "Unknown Error! Faultcatch not found!";

// Under AddressSanitizer or ThreadSanitizer the action in place before the handler is the sanitizer's
// own SEGV handler, which reports and exits with a status instead of letting the signal end the process.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerTakesSegv = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The check for __has_feature stands in a nested condition because a compiler that lacks it could
// not parse the call in the same expression.
constexpr bool kSanitizerTakesSegv = true;
#else
constexpr bool kSanitizerTakesSegv = false;
#endif
#else
constexpr bool kSanitizerTakesSegv = false;
#endif

// A stand-in reporter: records its arguments one a line in args.txt beside itself and a line per run
// in runs.txt, then runs `ending` (which may report a code on descriptor 3).
QString WriteReporter(const QString& folder, const QByteArray& ending) {
    // The folder must end in a separator, since the file name is appended directly. In the script
    // args.txt is replaced by each run while runs.txt grows, so the arguments are those of the
    // latest run and the lines count all of them.
    const QString path = folder + QLatin1String(kCrashReporterFileName);
    test::WriteBytes(path,
                     "#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
                     "echo run >> \"$here/runs.txt\"\n" +
                         ending + "\n");
    // The script can be started only with the execute permission.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList RecordedArguments(const QString& folder) {
    QString text = QString::fromUtf8(test::ReadBytes(folder + QStringLiteral("args.txt")));
    // Each argument ends in a line feed, so splitting without this step would add an empty entry
    // at the end. An argument that itself holds a line feed would come back as two.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Gives 0 when the reporter never ran and so left no file.
int RecordedRuns(const QString& folder) {
    return int(test::ReadBytes(folder + QStringLiteral("runs.txt")).count("run\n"));
}

// Lower case without leading zeros, the form the handler passes: 42 gives 0x2a.
QString Hex(uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16); }

// ---- The record and its command line.

TEST(CrashInfo, CommandLineListsTheNamedValuesInNameOrder) {
    // Set in another order than expected back. UserName comes first because an upper-case letter
    // sorts before the lower-case ones, and 0x1F3 comes out in lower case.
    CCrashInfo info;
    info.SetNumber(QStringLiteral("tid"), 0x2a);
    info.SetNumber(QStringLiteral("pid"), 0x1F3);
    info.SetNumber(QStringLiteral("excp"), 0);
    info.SetUserName(QStringLiteral("seller"));
    EXPECT_EQ(info.BuildCommandLine(),
              QStringLiteral(" /UserName:\"seller\" /excp:\"0x0\" /pid:\"0x1f3\" /tid:\"0x2a\""));
    // The same items as the command line, but one entry each and without the space in front.
    EXPECT_EQ(info.BuildArguments(),
              QStringList({QStringLiteral("/UserName:\"seller\""), QStringLiteral("/excp:\"0x0\""),
                           QStringLiteral("/pid:\"0x1f3\""), QStringLiteral("/tid:\"0x2a\"")}));
}

TEST(CrashInfo, ANameKeepsItsFirstValue) {
    CCrashInfo info;
    // Setting a name again is ignored here, unlike SetCrashUserName, where the latest name counts.
    info.SetUserName(QStringLiteral("first"));
    info.SetUserName(QStringLiteral("second"));
    EXPECT_EQ(info.BuildCommandLine(), QStringLiteral(" /UserName:\"first\""));
}

TEST(CrashInfo, ValuesAreNotEscaped) {
    CCrashInfo info;
    info.SetUserName(QStringLiteral("a \"b\" c"));
    EXPECT_EQ(info.BuildCommandLine(), QStringLiteral(" /UserName:\"a \"b\" c\""));
}

TEST(CrashInfo, FileAndRegistryListsFollowWithoutASpace) {
    CCrashInfo info;
    info.SetUserName(QString());
    // The name files belongs to the list below; a value set under it must not appear in the
    // command line.
    info.SetValue(QStringLiteral("files"), QStringLiteral("never passed"));
    // Given out of order to show that the list is sorted, then joined with semicolons.
    info.files = {QStringLiteral("b.log"), QStringLiteral("a.dmp")};
    info.registries = {QStringLiteral("HKCU\\Software")};
    EXPECT_EQ(info.BuildCommandLine(),
              QStringLiteral(" /UserName:\"\"/files:\"a.dmp;b.log\"/registries:\"HKCU\\Software\""));
}

// ---- Locating and running the reporter.

TEST(CrashReporter, IsLookedForBesideTheProgram) {
    // No reporter lies beside the test program.
    EXPECT_FALSE(LocateCrashReporter());
    EXPECT_TRUE(GetCrashReporterPath().isEmpty());

    const QString folder = test::NewTempFolder();
    // A failed search must leave no path behind, so a missing program is never mistaken for a
    // located one.
    EXPECT_FALSE(LocateCrashReporter(folder + QStringLiteral("absent")));
    EXPECT_TRUE(GetCrashReporterPath().isEmpty());
    const QString reporter = WriteReporter(folder, "exit 0");
    EXPECT_TRUE(LocateCrashReporter(reporter));
    EXPECT_EQ(GetCrashReporterPath(), reporter);
}

struct ReporterCase {
    const char* name;
    const char* ending;
    int32_t code;
};

class RunReporter : public testing::TestWithParam<ReporterCase> {};

TEST_P(RunReporter, ReturnsTheReportersCode) {
    const QString folder = test::NewTempFolder();
    ASSERT_TRUE(LocateCrashReporter(WriteReporter(folder, GetParam().ending)));
    CCrashInfo info;
    info.SetUserName(QString::fromUtf8("张三 \"quoted\""));
    info.SetNumber(QStringLiteral("pid"), 0x10);
    // An exit status keeps only eight bits, so 1024 would arrive as 0 and look like a quiet end.
    // Such codes are therefore written to descriptor 3, and a code written there counts even
    // though the script's own status is 0. With nothing written, the exit status is the code, as
    // with 3.
    EXPECT_EQ(RunCrashReporter(info), GetParam().code);
    // Spaces, quotes and non-ASCII characters arrive unchanged, one argument for each entry, so no
    // shell splits them on the way.
    EXPECT_EQ(RecordedArguments(folder), info.BuildArguments());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunReporter,
                         testing::Values(ReporterCase{"quietEnd", "exit 0", 0},
                                         ReporterCase{"passOn", "printf 1024 >&3", kCrashReporterPassOn},
                                         ReporterCase{"notFound", "printf 1023 >&3", kCrashReporterNotFound},
                                         ReporterCase{"otherStatus", "exit 3", 3}),
                         [](const testing::TestParamInfo<ReporterCase>& info) { return info.param.name; });

TEST(CrashReporter, ThatCannotStartCountsAsNotFound) {
    const QString folder = test::NewTempFolder();
    LocateCrashReporter(folder + QStringLiteral("absent"));
    EXPECT_EQ(RunCrashReporter(CCrashInfo()), kCrashReporterNotFound);

    const QString notExecutable = folder + QStringLiteral("Faultcatch");
    test::WriteBytes(notExecutable, "#!/bin/sh\nexit 0\n");
    // Locating accepts a file that is merely present; that it cannot be executed shows only when
    // it is run, and then counts as not found.
    ASSERT_TRUE(LocateCrashReporter(notExecutable));
    EXPECT_EQ(RunCrashReporter(CCrashInfo()), kCrashReporterNotFound);
}

// ---- Crashes in a child process.

enum class Crash { NullWrite, StackOverflow, Abort, UncaughtException, RaiseFpe, RaiseBus, RaiseIll, TwoThreads };

// Volatile, so the compiler cannot conclude that the way out of Recurse is never taken and rewrite
// the endless recursion.
volatile int g_depth = 0;

int Recurse(int depth) {
    // The volatile array makes each call use at least 512 bytes of stack, so the limit is reached
    // soon.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_depth < 0)
        return frame[0];
    // Adding after the call keeps it from being a tail call, which could be turned into a loop
    // that never uses up the stack.
    return Recurse(depth + 1) + frame[0];
}

// Ends the process in the way asked for. A crash that fails to do so falls through to exit status
// 99, which matches none of the expected ends.
[[noreturn]] void CrashNow(Crash crash) {
    switch (crash) {
    case Crash::NullWrite: {
        // The pointer itself is volatile as well, so the compiler cannot see that it is null and
        // replace the write with something that raises another signal.
        volatile int* volatile target = nullptr;
        *target = 1;
        break;
    }
    case Crash::StackOverflow:
        g_depth = Recurse(0);
        break;
    case Crash::Abort:
        std::abort();
    case Crash::UncaughtException:
        // An exception leaving a thread's function calls std::terminate and so abort, hence
        // SIGABRT. On the test's own thread GoogleTest could catch it instead.
        std::thread([] { throw 1; }).join();
        break;
    case Crash::RaiseFpe:
        raise(SIGFPE);
        break;
    case Crash::RaiseBus:
        raise(SIGBUS);
        break;
    case Crash::RaiseIll:
        raise(SIGILL);
        break;
    case Crash::TwoThreads: {
        // Both threads crash at about the same time; the reporter must run once.
        std::atomic<int> ready{0};
        // Each thread adds itself and spins until the count is 2, so neither raises its signal
        // before the other is ready.
        std::thread other([&] {
            ++ready;
            while (ready < 2) {
            }
            raise(SIGSEGV);
        });
        ++ready;
        while (ready < 2) {
        }
        raise(SIGSEGV);
        other.join();
        break;
    }
    }
    _exit(99);  // the crash did not end the process
}

struct ChildEnd {
    pid_t pid = 0;
    int status = 0;
    QByteArray stderrText;
};

// Forks a child that crashes with the handler installed in this process; its standard error goes to
// a file, and it leaves no core file.
ChildEnd CrashInChild(const QString& folder, Crash crash) {
    // Worked out before the fork, because the child opens this path and the parent reads it
    // afterwards.
    const QByteArray stderrPath = QFile::encodeName(folder + QStringLiteral("stderr.txt"));
    ChildEnd end;
    end.pid = fork();
    // The child starts with a copy of the process, including the installed signal actions, so
    // nothing has to be set up again here.
    if (end.pid == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int fd = open(stderrPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // From here on whatever the handler prints goes to the file, which was emptied when
        // opened.
        dup2(fd, STDERR_FILENO);
        CrashNow(crash);
    }
    // The callers read the reporter's files right after this, so they count on the child not
    // ending before its reporter has finished.
    waitpid(end.pid, &end.status, 0);
    end.stderrText = test::ReadBytes(QFile::decodeName(stderrPath));
    return end;
}

// Signal actions belong to the whole process, so each test puts them back for the next one.
// GoogleTest builds a new fixture for each test, which gives it an empty folder and a run count
// that starts at 0.
class CrashHandlerTest : public testing::Test {
protected:
    void TearDown() override { RestoreCrashHandler(); }
    QString folder = test::NewTempFolder();
};

// The default action ended the process: the handler let the signal through.
void ExpectKilledBy(const ChildEnd& end, int signal) {
    ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
    EXPECT_EQ(WTERMSIG(end.status), signal);
}

// The handler ended the process itself, with the status a shell would show for the signal: SIGSEGV
// is 11 on Linux, so 139.
void ExpectEndedQuietlyAfter(const ChildEnd& end, int signal) {
    ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 128 + signal);
}

TEST_F(CrashHandlerTest, PassesWhoCrashedToTheReporter) {
    InstallCrashHandler(WriteReporter(folder, "exit 0"));
    SetCrashUserName(QString::fromUtf8("张三 \"quoted\""));
    const ChildEnd end = CrashInChild(folder, Crash::NullWrite);
    ExpectEndedQuietlyAfter(end, SIGSEGV);

    const QStringList arguments = RecordedArguments(folder);
    // Four arguments in name order: user name, excp, pid and tid.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[0], QString::fromUtf8("/UserName:\"张三 \"quoted\"\""));
    // The address of the faulting code varies, so only its form is checked: lower-case
    // hexadecimal, not zero.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/excp:\"0x[1-9a-f][0-9a-f]*\"$")).match(arguments[1]).hasMatch())
        << arguments[1].toStdString();
    // The child crashed on its only thread, whose id is the process id.
    EXPECT_EQ(arguments[2], QStringLiteral("/pid:\"%1\"").arg(Hex(end.pid)));
    EXPECT_EQ(arguments[3], QStringLiteral("/tid:\"%1\"").arg(Hex(end.pid)));
    EXPECT_TRUE(end.stderrText.isEmpty());
}

// Before any login of the process: in a process of its own.
TEST_F(CrashHandlerTest, ACrashBeforeAnyLoginPassesAnEmptyUserName) {
    if (!test::InOwnProcess())
        return;
    InstallCrashHandler(WriteReporter(folder, "exit 0"));
    // No name is set in this process, and the argument must still be present, only empty, so that
    // the positions of the others do not move.
    CrashInChild(folder, Crash::NullWrite);
    const QStringList arguments = RecordedArguments(folder);
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments[0], QStringLiteral("/UserName:\"\""));
}

TEST_F(CrashHandlerTest, TheLatestLoginNameIsPassed) {
    InstallCrashHandler(WriteReporter(folder, "exit 0"));
    SetCrashUserName(QStringLiteral("first"));
    // A second login in the same process replaces the first name.
    SetCrashUserName(QStringLiteral("second"));
    CrashInChild(folder, Crash::NullWrite);
    const QStringList arguments = RecordedArguments(folder);
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments[0], QStringLiteral("/UserName:\"second\""));
}

// What the reporter's script does at its end and how the crashed child must then end. Quietly
// means exit status 128 plus the signal.
struct EndCase {
    const char* name;
    const char* ending;
    bool killedBySignal;  // else ended quietly
    bool message;
};

class CrashEnd : public CrashHandlerTest, public testing::WithParamInterface<EndCase> {};

TEST_P(CrashEnd, FollowsTheReportersCode) {
    const EndCase& c = GetParam();
    InstallCrashHandler(WriteReporter(folder, c.ending));
    const ChildEnd end = CrashInChild(folder, Crash::NullWrite);
    if (c.killedBySignal)
        ExpectKilledBy(end, SIGSEGV);
    else
        ExpectEndedQuietlyAfter(end, SIGSEGV);
    // Compares both ways: the message must be there when expected and absent otherwise.
    EXPECT_EQ(end.stderrText.contains(kNotFoundMessage), c.message);
    EXPECT_EQ(RecordedRuns(folder), 1);
}

// Codes 0 and 5 end the process quietly. 1024 hands the signal on to the default action, and 1023
// does the same after printing the message.
INSTANTIATE_TEST_SUITE_P(Cases, CrashEnd,
                         testing::Values(EndCase{"zeroEndsQuietly", "exit 0", false, false},
                                         EndCase{"otherCodeEndsQuietly", "exit 5", false, false},
                                         EndCase{"passOnToDefaultHandling", "printf 1024 >&3", true, false},
                                         EndCase{"notFoundShowsTheMessage", "printf 1023 >&3", true, true}),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(CrashHandlerTest, WithoutAReporterTheMessageShowsAndTheSignalEndsTheProcess) {
    InstallCrashHandler(folder + QLatin1String(kCrashReporterFileName));  // not there
    const ChildEnd end = CrashInChild(folder, Crash::NullWrite);
    // A missing program ends the same way as a reporter that answers 1023.
    ExpectKilledBy(end, SIGSEGV);
    EXPECT_TRUE(end.stderrText.contains(kNotFoundMessage));
}

TEST_F(CrashHandlerTest, RestoringPutsBackThePreviousAction) {
    InstallCrashHandler(WriteReporter(folder, "exit 0"));
    RestoreCrashHandler();
    const ChildEnd end = CrashInChild(folder, Crash::NullWrite);
    if (kSanitizerTakesSegv) {
        // The previous action is the sanitizer's handler: it took the crash, reported it and ended the child.
        ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
        EXPECT_NE(WEXITSTATUS(end.status), 0);
        EXPECT_TRUE(end.stderrText.contains("Sanitizer: SEGV")) << end.stderrText.toStdString();
    } else {
        ExpectKilledBy(end, SIGSEGV);
    }
    // The script is in place and could run, so a count of 0 shows that the handler was really
    // taken out.
    EXPECT_EQ(RecordedRuns(folder), 0);
}

// A way to crash and the signal that must show in the exit status.
struct CrashKind {
    const char* name;
    Crash crash;
    int signal;
};

class CrashKinds : public CrashHandlerTest, public testing::WithParamInterface<CrashKind> {};

TEST_P(CrashKinds, EachFatalSignalReachesTheReporterOnce) {
    // The pause keeps the reporter running while the second thread of the two-thread case crashes,
    // so a second start would show in the run count.
    InstallCrashHandler(WriteReporter(folder, "sleep 0.2; exit 0"));
    const ChildEnd end = CrashInChild(folder, GetParam().crash);
    ExpectEndedQuietlyAfter(end, GetParam().signal);
    EXPECT_EQ(RecordedRuns(folder), 1);
    EXPECT_EQ(RecordedArguments(folder).size(), 4);
}

// The stack overflow case needs a handler that runs on a stack of its own, because the crashed
// thread has none left. An uncaught exception arrives as SIGABRT through std::terminate.
INSTANTIATE_TEST_SUITE_P(Cases, CrashKinds,
                         testing::Values(CrashKind{"nullWrite", Crash::NullWrite, SIGSEGV},
                                         CrashKind{"stackOverflow", Crash::StackOverflow, SIGSEGV},
                                         CrashKind{"abort", Crash::Abort, SIGABRT},
                                         CrashKind{"uncaughtException", Crash::UncaughtException, SIGABRT},
                                         CrashKind{"fpe", Crash::RaiseFpe, SIGFPE},
                                         CrashKind{"bus", Crash::RaiseBus, SIGBUS},
                                         CrashKind{"ill", Crash::RaiseIll, SIGILL},
                                         CrashKind{"twoThreadsAtOnce", Crash::TwoThreads, SIGSEGV}),
                         [](const testing::TestParamInfo<CrashKind>& info) { return info.param.name; });

}  // namespace
