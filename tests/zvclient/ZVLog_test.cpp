#include "zvclient/ZVLog.h"

#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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
