// The diagnostic log. The log reads ZANVEL_QUILLMATE_LOG once, when it is first used: every test of it
// runs in a process of its own, and sets (or clears) the variable before its first use of the log.

#include "common/DebugLog.h"

#include "common/AppPathes.h"
#include "support/OwnProcess.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Null removes the variable altogether, so the log finds it unset rather than empty. The 1 passed
// to setenv replaces a value that the process may have inherited.
void SetLogVariable(const char* value) {
    if (value)
        setenv("ZANVEL_QUILLMATE_LOG", value, 1);
    else
        unsetenv("ZANVEL_QUILLMATE_LOG");
}

QString LogFolder() { return CAppPathes::instance().LogFolder; }

// QDir gives an empty list for a folder that does not exist, so the tests check the size, or use
// value(0), before they take a name.
QStringList LogFiles() { return QDir(LogFolder()).entryList(QDir::Files, QDir::Name); }

// The name is joined on without a separator, so this relies on LogFolder ending in one.
QString ReadLogFile(const QString& name) { return QString::fromUtf8(test::ReadBytes(LogFolder() + name)); }

// Lower-case digits, padded with zeros on the left: 0x1234 becomes "00001234". An unsigned of 32
// bits has at most eight hex digits, so nothing is longer than the field.
QString Hex8(unsigned value) { return QString::number(value, 16).rightJustified(8, u'0'); }

// One entry: header, optional call stack line, message, empty line.
QString EntryPattern(const QString& level, const QString& message, bool withStack) {
    // The pid is this process's own, so an entry from another process does not match; date, time
    // and thread id are checked for their shape only. A fitting header is "[ERROR! 10-05-06,
    // 12:34:56, pid: 0x00001234, tid: 0x0000abcd]" when the pid is 0x1234.
    const QString header = QStringLiteral(R"(\[%1! \d\d-\d\d-\d\d, \d\d:\d\d:\d\d, pid: 0x%2, tid: 0x[0-9a-f]{8}\])")
                               .arg(level, Hex8(unsigned(getpid())));
    // One or more hex numbers of at least eight digits, each followed by a comma and a blank, the
    // last one too: "{7f0012345678, 0040a1b2, }".
    const QString stack = withStack ? QStringLiteral(R"(\r\n\{([0-9a-f]{8,}, )+\})") : QString();
    // The message is escaped because it is plain text: unescaped, the brackets in "failed: x (7)"
    // would form a group and the dot in "trade.buyer_nick" would match any character.
    return header + stack + QStringLiteral(R"(\r\n)") + QRegularExpression::escape(message) +
           QStringLiteral(R"(\r\n\r\n)");
}

// The pattern must cover the text from its first to its last character. A stray byte, a half entry
// or one entry too many therefore fails the test, where a plain match would find the right entry
// somewhere inside.
bool WholeMatch(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// ---- configuration text ----

struct OptionsCase {
    const char* text;
    int32_t level;
    bool mirror;
    bool oneFile;
};

class DebugLogOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(DebugLogOptionsTest, ReadsTheEnvironmentText) {
    const OptionsCase& c = GetParam();
    const SDebugLogOptions options = SDebugLogOptions::FromEnvironmentText(QString::fromUtf8(c.text));
    EXPECT_EQ(options.Level, c.level);
    EXPECT_EQ(options.MirrorToDebugger, c.mirror);
    EXPECT_EQ(options.OneFile, c.oneFile);
    // No row of the table changes this: the configuration text has no say in whether a debugger is
    // present.
    EXPECT_FALSE(options.DebuggerPresent);
}

// The rows show that both "/" and "-" open an item, and that "=", ":" or a blank may stand between
// key and value. The level is not cut to 3: "-LEVEL:4" gives 4, and a number too large for 32 bits
// stops at INT32_MAX instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Table, DebugLogOptionsTest,
    testing::Values(OptionsCase{"", 0, false, false}, OptionsCase{"/LEVEL=3", 3, false, false},
                    OptionsCase{"-LEVEL:2", 2, false, false}, OptionsCase{"/LEVEL 1", 1, false, false},
                    OptionsCase{"LEVEL=3", 0, false, false},     // no option mark: nothing
                    OptionsCase{"/level=3", 0, false, false},    // keys are case-sensitive
                    OptionsCase{"/LEVEL=-1", 0, false, false},   // the "-" starts a new item
                    OptionsCase{"/LEVEL=abc", 0, false, false},  // not a number
                    OptionsCase{"/LEVEL=3x", 3, false, false},   // leading digits count
                    OptionsCase{"/LEVEL=+3", 0, false, false},   // a sign is not a digit
                    OptionsCase{"/LEVEL", 0, false, false},      // no value counts as 0
                    OptionsCase{"/LEVEL=99999999999", INT32_MAX, false, false},
                    OptionsCase{"/LEVEL=1 /LEVEL=3", 3, false, false},  // the later item wins
                    OptionsCase{"/LEVEL=3,/ONEFILE=1", 3, false, true},
                    OptionsCase{"/LEVEL=3 /ONEFILE=1", 3, false, true}, OptionsCase{"/ONEFILE=0", 0, false, false},
                    OptionsCase{"/DBGSTR", 0, false, false},  // a key alone does not switch on
                    OptionsCase{"/DBGSTR=1", 0, true, false}, OptionsCase{"-LEVEL:4 -DBGSTR 1", 4, true, false},
                    OptionsCase{"junk /LEVEL=2", 2, false, false}));  // text before the first mark is ignored

TEST(KeyValueParserTest, KeepsKeysAndValuesAsGiven) {
    CKeyValueParser parser;
    // Parsed from left to right this gives A with "1", B without a value and c with "x". The bare
    // marks at the end, "//" and "-=", have no key and must not leave an entry under the empty
    // name.
    parser.Parse(QStringLiteral("ignored /A=1 2 3 -B /c:x // -="));
    EXPECT_TRUE(parser.Has(QStringLiteral("A")));
    EXPECT_EQ(parser.Get(QStringLiteral("A")), QStringLiteral("1"));  // further runs are dropped
    EXPECT_TRUE(parser.Has(QStringLiteral("B")));
    // A key without a value reads the same as a missing key, so only Has() can tell the two apart.
    EXPECT_EQ(parser.Get(QStringLiteral("B")), QString());
    EXPECT_EQ(parser.Get(QStringLiteral("c")), QStringLiteral("x"));
    EXPECT_FALSE(parser.Has(QStringLiteral("C")));
    EXPECT_FALSE(parser.Has(QStringLiteral("ignored")));
    EXPECT_FALSE(parser.Has(QString()));
    EXPECT_EQ(parser.Get(QStringLiteral("missing")), QString());
}

TEST(KeyValueParserTest, WithoutOverlapItemsAreRunsBetweenItemSeparators) {
    CKeyValueParser parser(QStringLiteral(";"), QStringLiteral("="), QStringLiteral("/"));
    // With ";" between items the first item needs no mark before it: "a=1" counts from the start
    // of the text. The empty run in ";;" does not stop the parser from reaching "c", which is
    // present without a value.
    parser.Parse(QStringLiteral("a=1;b=two;;c"));
    EXPECT_EQ(parser.Get(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(parser.Get(QStringLiteral("b")), QStringLiteral("two"));
    EXPECT_TRUE(parser.Has(QStringLiteral("c")));
}

// ---- writing ----

TEST(DebugLogTest, WithoutTheVariableNothingIsWritten) {
    // The guard comes before any use of the log: in a shared process such a use would settle the
    // options for the tests that follow.
    if (!test::InOwnProcess())
        return;
    SetLogVariable(nullptr);
    // Capturing starts before the first use of the log, so that output made while it sets itself
    // up would be caught as well.
    testing::internal::CaptureStderr();
    CDebugLog::instance().Error(QStringLiteral("error %d"), {1});
    CDebugLog::instance().Normal(QStringLiteral("normal"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CDebugLog::instance().Options().Level, 0);
    // A log that is switched off does not even create its folder.
    EXPECT_FALSE(QFileInfo::exists(LogFolder()));
}

TEST(DebugLogTest, LevelThreeWritesBothKindsIntoAFileOfThisRun) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("/LEVEL=3");
    CDebugLog::instance().Normal(QStringLiteral("the tid:%s of trade.buyer_nick is empty."), {QStringLiteral("42")});
    CDebugLog::instance().Error(QStringLiteral("failed: %s (%d)"), {QStringLiteral("x"), 7});

    const QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 1);
    // The name is twelve digits, a dash and the pid in eight hex digits, so with pid 0x1234 it
    // ends in "-00001234.log".
    EXPECT_TRUE(WholeMatch(QStringLiteral(R"(\d{12}-%1\.log)").arg(Hex8(unsigned(getpid()))), files[0]))
        << files[0].toStdString();
    const QString text = ReadLogFile(files[0]);
    // The two patterns are joined in writing order and must fill the file, which also shows that a
    // normal entry has no call stack line and an error entry has one.
    EXPECT_TRUE(WholeMatch(
        EntryPattern(QStringLiteral("NORMAL"), QStringLiteral("the tid:42 of trade.buyer_nick is empty."), false) +
            EntryPattern(QStringLiteral("ERROR"), QStringLiteral("failed: x (7)"), true),
        text))
        << text.toStdString();
}

TEST(DebugLogTest, LevelOneWritesErrorsOnly) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("-LEVEL:1");
    CDebugLog::instance().Normal(QStringLiteral("not written"));
    EXPECT_FALSE(QFileInfo::exists(LogFolder()));  // nothing passed the filter yet: no file
    CDebugLog::instance().Error(QStringLiteral("written"));
    const QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(
        WholeMatch(EntryPattern(QStringLiteral("ERROR"), QStringLiteral("written"), true), ReadLogFile(files[0])));
}

TEST(DebugLogTest, OneFileAppendsToQuillmateLog) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("/LEVEL=3 /ONEFILE=1");
    QDir().mkpath(LogFolder());
    // The old content has to be there before the first entry, as otherwise appending and
    // overwriting would leave the same file.
    test::WriteBytes(LogFolder() + QStringLiteral("Quillmate.log"), "earlier run\r\n");
    CDebugLog::instance().Normal(QStringLiteral("this run"));
    // The whole list is compared, so a file with a name for this run beside Quillmate.log would
    // fail here.
    EXPECT_EQ(LogFiles(), QStringList{QStringLiteral("Quillmate.log")});
    EXPECT_TRUE(WholeMatch(QStringLiteral(R"(earlier run\r\n)") +
                               EntryPattern(QStringLiteral("NORMAL"), QStringLiteral("this run"), false),
                           ReadLogFile(QStringLiteral("Quillmate.log"))));
}

TEST(DebugLogTest, MirrorGetsTheEntryEvenWhenTheFileCannotBeOpened) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("/LEVEL=3 /DBGSTR=1");
    // A plain file where the log folder belongs: the folder and the file cannot be made.
    test::WriteBytes(CAppPathes::instance().RootFolder + QStringLiteral("Log"), "in the way");
    testing::internal::CaptureStderr();
    CDebugLog::instance().Normal(QStringLiteral("first"));
    CDebugLog::instance().Normal(QStringLiteral("second"));
    const QString mirrored = QString::fromStdString(testing::internal::GetCapturedStderr());
    // Both entries must arrive: the failure to open the file on the first one must not silence the
    // mirror for the second. The mirror uses the same layout as the file, line ends included.
    EXPECT_TRUE(WholeMatch(EntryPattern(QStringLiteral("NORMAL"), QStringLiteral("first"), false) +
                               EntryPattern(QStringLiteral("NORMAL"), QStringLiteral("second"), false),
                           mirrored))
        << mirrored.toStdString();
}

TEST(DebugLogTest, TextWithoutAnEightBitFormDoesNotStopLaterEntries) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("/LEVEL=3");
    CDebugLog::instance().Normal(QStringLiteral("宝贝 %s"), {QString(QChar(0xD800))});  // a lone surrogate
    CDebugLog::instance().Normal(QStringLiteral("after"));
    const QString text = ReadLogFile(LogFiles().value(0));
    // What is written in place of the surrogate is left open; only the text before it and the
    // entry after it are fixed.
    EXPECT_TRUE(text.contains(QStringLiteral("宝贝 ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("]\r\nafter\r\n\r\n")));
}

TEST(DebugLogTest, AMessageWhosePlaceholdersDoNotFitIsWrittenAsItStands) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("/LEVEL=3");
    // "%d" gets a text and "%s" gets nothing. The format text is kept whole, not filled in
    // halfway.
    CDebugLog::instance().Normal(QStringLiteral("count %d of %s"), {QStringLiteral("not a number")});
    EXPECT_TRUE(ReadLogFile(LogFiles().value(0)).endsWith(QStringLiteral("]\r\ncount %d of %s\r\n\r\n")));
}

TEST(DebugLogTest, EntriesFromManyThreadsStayWhole) {
    if (!test::InOwnProcess())
        return;
    SetLogVariable("/LEVEL=3");
    constexpr int kThreads = 8;
    constexpr int kEntries = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i) {
                // Each thread writes 10 errors and 90 normal entries, so entries with and without
                // a call stack line are mixed. The threads also race for the first use of the log,
                // which must still open one file only.
                if (i % 10 == 0)
                    CDebugLog::instance().Error(QStringLiteral("thread %d entry %d"), {t, i});
                else
                    CDebugLog::instance().Normal(QStringLiteral("thread %d entry %d"), {t, i});
            }
        });
    }
    // The file is read only after every thread has ended; a thread object that is still joinable
    // would also end the program when destroyed.
    for (std::thread& thread : threads)
        thread.join();

    const QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 1);  // opened once
    // 800 entries, each closed by an empty line, split into 801 parts, the last of them empty.
    QStringList entries = ReadLogFile(files[0]).split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(entries.takeLast(), QString());  // the text ends with a whole entry
    EXPECT_EQ(entries.size(), kThreads * kEntries);
    // Text of one entry inside another breaks this pattern. One digit is enough for the thread
    // number, which runs from 0 to 7.
    const QString entry =
        QStringLiteral(R"(\[(NORMAL|ERROR)! [^\]]*\](\r\n\{([0-9a-f]{8,}, )+\})?\r\nthread \d entry \d+)");
    for (const QString& text : entries)
        ASSERT_TRUE(WholeMatch(entry, text)) << text.toStdString();
}

}  // namespace
