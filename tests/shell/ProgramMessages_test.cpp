// The program's messages: every one in the log file, only warnings and worse on the terminal.

#include "shell/ProgramMessages.h"

#include "support/TestRoot.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <vector>

namespace {

Q_LOGGING_CATEGORY(kBrowserCategory, "quillmate.test.browser")

TEST(ProgramMessages, TheLogGetsEveryMessageAndTheTerminalOnlyWarningsAndWorse) {
    // The test makes no Log folder itself, so opening the file further down also depends on
    // InstallProgramMessages having created it.
    const QString log = test::NewTempFolder() + QStringLiteral("/Log/Messages.log");
    std::vector<std::pair<QtMsgType, QString>> terminal;
    InstallProgramMessages(log, [&terminal](QtMsgType type, const QMessageLogContext&, const QString& text) {
        terminal.emplace_back(type, text);
    });
    // Covers the early return of a failed ASSERT_TRUE. Declared after `terminal`, it runs before
    // that vector is destroyed, which the installed handler refers to. On the normal path
    // RemoveProgramMessages runs twice, so a second call must be harmless.
    const auto removed = qScopeGuard([] { RemoveProgramMessages(); });
    const struct {
        QtMsgType type;
        const char* text;
        bool onTerminal;
    } cases[] = {
        {QtDebugMsg, "a debug line", false},
        {QtInfoMsg, "an informational line", false},
        {QtWarningMsg, "a warning", true},
        {QtCriticalMsg, "a critical line", true},
    };
    for (const auto& c : cases) {
        switch (c.type) {
        case QtDebugMsg:
            qDebug("%s", c.text);
            break;
        case QtInfoMsg:
            // Logged through a named category so that the log line can be checked for the category
            // in brackets before the text.
            qCInfo(kBrowserCategory, "%s", c.text);
            break;
        case QtWarningMsg:
            qWarning("%s", c.text);
            break;
        default:
            qCritical("%s", c.text);
            break;
        }
    }
    // Ends the logging before the file is read back, so that the test reads a finished log.
    RemoveProgramMessages();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    std::vector<std::pair<QtMsgType, QString>> expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.text))) << c.text;
        if (c.onTerminal)
            expected.emplace_back(c.type, QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(written.contains(QStringLiteral("[quillmate.test.browser] an informational line")))
        << written.toStdString();
    // Compares type, text and order: exactly the warning and then the critical line, with the bare
    // text and nothing added in front.
    EXPECT_EQ(terminal, expected);
}

}  // namespace
