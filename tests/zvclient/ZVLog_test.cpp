#include "zvclient/ZVLog.h"

#include "support/OwnProcess.h"
#include "zvclient/ZVTestDoubles.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

TEST(ZVLog, InfoLinesEndWithTheWriterAndAreCutAtOneThousand) {
    zvtest::CLogCapture log;
    int object = 0;
    ZV_LOG_INFO(&object, "CTest::Short: value=" << 5);
    ZV_LOG_INFO(&object, "CTest::Long: " << std::string(1200, 'i'));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" Info: CTest::Short: value=5 this=0x"), std::string::npos);
    EXPECT_EQ(lines[0].back(), '\n');
    EXPECT_EQ(lines[1].size(), 1000u + 1) << "1000 characters and the line end";
}

TEST(ZVLog, WarningLinesAreCutAfterOneThousandAndOne) {
    zvtest::CLogCapture log;
    ZV_LOG_WARNING("CTest::Long: " << std::string(1200, 'w'));
    ZV_LOG_ERROR("CTest::Short: rate=100% done");
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1001u);
    EXPECT_NE(lines[1].find(" Error: CTest::Short: rate=100% done\n"), std::string::npos) << "a % stays single";
    EXPECT_EQ(lines[1].find("this="), std::string::npos);
}

TEST(ZVLog, LinesStartWithTheUtcTimeAndTheThread) {
    zvtest::CLogCapture log;
    ZV_LOG_ERROR("CTest::Stamp:");
    const std::string line = log.Lines().at(0);
    EXPECT_EQ(line.substr(19, 5), " tid=");
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[10], ' ');
}

// Half past midnight local time in a zone east of UTC is still the previous day in UTC.
TEST(ZVLog, TimeStampsAreUtc) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 10;
    local.tm_hour = 0;
    local.tm_min = 30;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    EXPECT_EQ(TimeStampToStr(int64_t(when)), "2024-03-09 16:30:00");
}

TEST(ZVLog, ClientLogFileNameCarriesDateAndProcess) {
    const std::string name = zvlog::ClientLogFileName("ZVQClient");
    EXPECT_EQ(name.rfind("ZVQClient-", 0), 0u);
    EXPECT_NE(name.find("-" + std::to_string(getpid()) + ".log"), std::string::npos);
    EXPECT_EQ(name.size(), std::string("ZVQClient-").size() + 8 + 1 + std::to_string(getpid()).size() + 4);
}

// Without a client log file of its own, every line is one of the process's messages, at its level and under
// the client's category: the program decides where they go (its message log, the terminal only warnings), so
// that nothing of the client reaches standard error by itself. In a process of its own: the client log file,
// once opened, stays open for the process.
TEST(ZVLog, WithoutALogFileLinesAreTheProcessMessagesAtTheirLevel) {
    if (!test::InOwnProcess())
        return;
    ASSERT_FALSE(zvlog::IsLogFileOpen());
    struct SMessage {
        QtMsgType type;
        QString category;
        QString text;
    };
    static std::vector<SMessage> messages;
    static std::mutex lock;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            std::lock_guard<std::mutex> guard(lock);
            messages.push_back({type, QString::fromUtf8(context.category), text});
        });
    int object = 0;
    ZV_LOG_INFO(&object, "CTest::Told: value=" << 1);
    ZV_LOG_WARNING("CTest::Warned: value=" << 2);
    ZV_LOG_ERROR("CTest::Failed: rate=100% done");
    qInstallMessageHandler(previous);

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(messages.size(), 3u);
    const QtMsgType types[] = {QtInfoMsg, QtWarningMsg, QtCriticalMsg};
    const char* parts[] = {" Info: CTest::Told: value=1 this=0x", " Warning: CTest::Warned: value=2",
                           " Error: CTest::Failed: rate=100% done"};
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(parts[i]);
        EXPECT_EQ(messages[i].type, types[i]);
        EXPECT_EQ(messages[i].category, QStringLiteral("zvclient"));
        EXPECT_TRUE(messages[i].text.contains(QString::fromLatin1(parts[i]))) << messages[i].text.toStdString();
        EXPECT_FALSE(messages[i].text.endsWith(QLatin1Char('\n'))) << "one message is one line";
    }
}
