/*
 * Checks the hex formatter and the program launcher of platform/SignalSafe, the launcher by
 * running real shell scripts. WriteScript makes an executable script in a temporary folder, and
 * RunScript starts it and waits for its end. The tests then judge the started flag, the result
 * code and the files the script left beside itself. A script may write a number to descriptor 3,
 * and that number takes precedence over its exit status.
 */
#include "platform/SignalSafe.h"

#include "support/TestRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

using platform::FormatHexNumber;
using platform::RunProgramAndWait;
using platform::SProcessOutcome;

extern char** environ;

namespace {

// The name is appended to the folder as it is, so the folder has to end in a separator; otherwise
// the script would lie outside it and the files it writes by its own dirname would not be found.
QString WriteScript(const QString& folder, const QString& name, const QByteArray& body) {
    const QString path = folder + name;
    test::WriteBytes(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The argument list holds pointers into pathBytes and into this function's own copy of the
// arguments; both live until the call has returned. The path itself is argv[0], and the closing
// null pointer marks the end of the list.
SProcessOutcome RunScript(const QString& path, std::vector<std::string> arguments = {}) {
    const QByteArray pathBytes = QFile::encodeName(path);
    std::vector<char*> argv{const_cast<char*>(pathBytes.constData())};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return RunProgramAndWait(pathBytes.constData(), argv.data(), environ);
}

}  // namespace

TEST(SignalSafe, FormatHexNumberWritesLowerCaseWithoutLeadingZeros) {
    char out[24];
    EXPECT_EQ(FormatHexNumber(0, out, sizeof out), 3u);
    EXPECT_STREQ(out, "0x0");
    EXPECT_EQ(FormatHexNumber(0x1F, out, sizeof out), 4u);
    EXPECT_STREQ(out, "0x1f");
    EXPECT_EQ(FormatHexNumber(0xFFFFFFFFFFFFFFFFull, out, sizeof out), 18u);
    EXPECT_STREQ(out, "0xffffffffffffffff");
    // "0x100" needs six bytes with its terminator. Four are too few, so the result is length 0 and
    // an empty string, not a number cut short.
    char small[4];
    EXPECT_EQ(FormatHexNumber(0x100, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

// The body follows the "#!/bin/sh" line that WriteScript adds; code is the result expected from
// the launcher.
struct OutcomeCase {
    const char* name;
    const char* body;
    int32_t code;
};

class RunProgram : public testing::TestWithParam<OutcomeCase> {};

TEST_P(RunProgram, ReportsTheProgramsResultCode) {
    const QString script = WriteScript(test::NewTempFolder(), QStringLiteral("program"), GetParam().body);
    const SProcessOutcome outcome = RunScript(script);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.code, GetParam().code);
}

// The value 1024 wins over exit status 5, and could not have come through an exit status, which
// holds 0 to 255. A newline after the number is accepted, while "later" is no number, so exit 9
// stands. A program ended by a signal gives 128 plus the signal number, here 143 for SIGTERM.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgram,
    testing::Values(OutcomeCase{"exitStatus", "exit 7\n", 7}, OutcomeCase{"exitZero", "exit 0\n", 0},
                    OutcomeCase{"codeOnDescriptorWins", "printf 1024 >&3\nexit 5\n", 1024},
                    OutcomeCase{"codeWithNewline", "echo 1023 >&3\n", 1023},
                    OutcomeCase{"nonNumberIgnored", "echo later >&3\nexit 9\n", 9},
                    OutcomeCase{"endedBySignal", "kill -TERM $$\n", 128 + 15},
                    // A program writing far more than a pipe holds must not block its waiter.
                    OutcomeCase{"floodOnDescriptor", "printf 42 >&3\nhead -c 300000 /dev/zero >&3\nexit 0\n", 42}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST(SignalSafe, PassesTheArgumentsAsTheyAre) {
    const QString folder = test::NewTempFolder();
    // The script writes one argument per line. Quotes, a command substitution and a semicolon must
    // arrive unchanged, which they would not if a shell parsed them on the way.
    const QString script =
        WriteScript(folder, QStringLiteral("program"), "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    const SProcessOutcome outcome = RunScript(script, {"/a:\"x y\"", "$(touch pwned)", "; ls"});
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("args.txt")), QByteArray("/a:\"x y\"\n$(touch pwned)\n; ls\n"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("pwned")));
}

TEST(SignalSafe, AProgramThatCannotStartIsReported) {
    const QString folder = test::NewTempFolder();
    EXPECT_FALSE(RunScript(folder + QStringLiteral("missing")).started);

    const QString notExecutable = folder + QStringLiteral("plain");
    // Written without WriteScript, so the file is not given the execute permission and the start
    // has to fail.
    test::WriteBytes(notExecutable, "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(RunScript(notExecutable).started);

    EXPECT_FALSE(RunProgramAndWait("", nullptr, environ).started);
}

TEST(SignalSafe, OnlyTheStandardStreamsAndTheResultDescriptorAreInherited) {
    const QString folder = test::NewTempFolder();
    const int stray = open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_GE(stray, 0);
    // $$ is the script's own shell, so the list shows what that shell inherited and not what ls
    // has open.
    const QByteArray body = "ls /proc/$$/fd > \"$(dirname \"$0\")/fds.txt\"\n";
    const QString script = WriteScript(folder, QStringLiteral("program"), body);
    ASSERT_TRUE(RunScript(script).started);
    // Closed after the script has ended: the descriptor must be open during the start, or its
    // absence from the list would prove nothing.
    close(stray);
    // The shell may open the script itself on a descriptor of its own; none of the program's are there.
    const QList<QByteArray> fds = test::ReadBytes(folder + QStringLiteral("fds.txt")).split('\n');
    EXPECT_TRUE(fds.contains("3"));
    EXPECT_FALSE(fds.contains(QByteArray::number(stray)));
}
