// The message logs: UTF-16LE files of time-stamped lines below the data root.

#include "common/MsgLog.h"

#include "common/AppPathes.h"
#include "support/TestRoot.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>
#include <thread>
#include <vector>

namespace {

QString RootPath(const QString& name) { return CAppPathes::instance().RootFolder + name; }

QByteArray Bytes(const QString& name) { return test::ReadBytes(RootPath(name)); }

// The lines after the byte-order mark, each without its CR LF; fails when the file does not start with
// the mark or does not end with a line end.
QStringList Lines(const QString& name) {
    const QByteArray bytes = Bytes(name);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QByteArray body = bytes.mid(2);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString());
    return lines;
}

bool IsLine(const QString& line, const QString& message) {
    static const QRegularExpression time(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ->)"));
    const QRegularExpressionMatch m = time.match(line);
    return m.hasMatch() && line.mid(m.capturedLength()) == message;
}

TEST(MsgLogTest, ANewFileGetsTheMarkOnceAndLinesAsTheyCome) {
    {
        CMsgLog log(QStringLiteral("Communicator.log"));
        EXPECT_TRUE(log.Write(QStringLiteral("SendData 宝贝 😀")));
        EXPECT_TRUE(log.Write(QString()));
    }
    {
        CMsgLog again(QStringLiteral("Communicator.log"));  // exists now: no second mark
        EXPECT_TRUE(again.Write(QStringLiteral("two\nlines")));
    }
    const QByteArray bytes = Bytes(QStringLiteral("Communicator.log"));
    EXPECT_EQ(bytes.count("\xFF\xFE"), 1);
    // UTF-16LE: low byte first.
    EXPECT_TRUE(bytes.contains(QByteArray("S\0e\0n\0d\0", 8)));

    const QStringList lines = Lines(QStringLiteral("Communicator.log"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(IsLine(lines[0], QStringLiteral("SendData 宝贝 😀"))) << lines[0].toStdString();
    EXPECT_TRUE(IsLine(lines[1], QString()));                     // an empty message: time, " ->" and the line end
    EXPECT_TRUE(IsLine(lines[2], QStringLiteral("two\nlines")));  // written as it comes
}

TEST(MsgLogTest, AnExistingFileIsAppendedToWithoutCutting) {
    test::WriteBytes(RootPath(QStringLiteral("ZopNotifyLog.log")), QByteArray("\xFF\xFEo\0l\0d\0\r\0\n\0", 12));
    CMsgLog log(QStringLiteral("ZopNotifyLog.log"));
    EXPECT_TRUE(log.Write(QStringLiteral("new")));
    const QStringList lines = Lines(QStringLiteral("ZopNotifyLog.log"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("old"));
    EXPECT_TRUE(IsLine(lines[1], QStringLiteral("new")));
}

TEST(MsgLogTest, LinesFromSeveralThreadsDoNotInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    {
        CMsgLog log(QStringLiteral("JSONConverter.log"));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i)
                    log.Write(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, u'x')));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    const QStringList lines = Lines(QStringLiteral("JSONConverter.log"));
    ASSERT_EQ(lines.size(), kThreads * kLines);
    static const QRegularExpression line(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ->thread \d line \d+ x{40}$)"));
    for (const QString& text : lines)
        ASSERT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST(MsgLogTest, AFailedWriteReturnsFalseInsteadOfRaising) {
    // A place where no file can be made (its folder is a plain file; this holds even for root).
    test::WriteBytes(RootPath(QStringLiteral("blocker")), "not a folder");
    CMsgLog unopened(QStringLiteral("blocker/Communicator.log"));
    EXPECT_FALSE(unopened.Write(QStringLiteral("lost")));

    // A second holder of a file that is already held: another running copy of the program.
    CMsgLog holder(QStringLiteral("Communicator.log"));
    CMsgLog second(QStringLiteral("Communicator.log"));
    EXPECT_TRUE(holder.Write(QStringLiteral("kept")));
    EXPECT_FALSE(second.Write(QStringLiteral("lost")));

    // A file that opens but cannot take the line: the disk is full.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        ASSERT_EQ(symlink("/dev/full", RootPath(QStringLiteral("full.log")).toLocal8Bit().constData()), 0);
        CMsgLog full(QStringLiteral("full.log"));
        bool result = true;
        EXPECT_NO_THROW(result = full.Write(QStringLiteral("no room")));
        EXPECT_FALSE(result);
    }
}

}  // namespace
