// The runtime folder Qt asks for as the application object starts: without one of the session's, the
// program names its own private folder, which Qt takes without a word on the seller's terminal; a folder
// the session names stays, and a folder that is not this user's private one is never taken.

#include "shell/RuntimeFolder.h"

#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr char kRuntimeVariable[] = "XDG_RUNTIME_DIR";

// Puts the variable back as it was when the scope ends.
class CRuntimeVariableScope {
public:
    CRuntimeVariableScope() : m_was(qEnvironmentVariableIsSet(kRuntimeVariable)), m_value(qgetenv(kRuntimeVariable)) {}
    ~CRuntimeVariableScope() {
        if (m_was)
            qputenv(kRuntimeVariable, m_value);
        else
            qunsetenv(kRuntimeVariable);
    }

private:
    bool m_was;
    QByteArray m_value;
};

// The messages Qt gives while it lives.
QStringList& CaughtMessages() {
    static QStringList messages;
    return messages;
}

class CMessagesCaught {
public:
    CMessagesCaught() {
        CaughtMessages().clear();
        m_before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { CaughtMessages() << text; });
    }
    ~CMessagesCaught() { qInstallMessageHandler(m_before); }

private:
    QtMessageHandler m_before = nullptr;
};

mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

TEST(RuntimeFolder, WithoutTheSessionsFolderTheProgramsOwnPrivateOneIsNamedAndQtTakesItQuietly) {
    const CRuntimeVariableScope scope;
    qunsetenv(kRuntimeVariable);
    const QString folder = test::NewTempFolder() + QStringLiteral("runtime");
    ASSERT_TRUE(PrepareRuntimeFolder(folder));
    EXPECT_EQ(qgetenv(kRuntimeVariable), QFile::encodeName(folder));
    EXPECT_EQ(ModeOf(folder), mode_t(0700));
    {
        const CMessagesCaught caught;
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), folder);
        EXPECT_TRUE(CaughtMessages().isEmpty()) << CaughtMessages().join(u'\n').toStdString();
    }
    // The next start finds its own folder there and takes it again.
    qunsetenv(kRuntimeVariable);
    EXPECT_TRUE(PrepareRuntimeFolder(folder));
    EXPECT_EQ(qgetenv(kRuntimeVariable), QFile::encodeName(folder));
}

TEST(RuntimeFolder, TheSessionsFolderStaysAndAFolderOthersCanEnterOrALinkIsNeverTaken) {
    const CRuntimeVariableScope scope;
    const QString base = test::NewTempFolder();
    qputenv(kRuntimeVariable, "/run/user/given");
    EXPECT_FALSE(PrepareRuntimeFolder(base + QStringLiteral("unused")));
    EXPECT_EQ(qgetenv(kRuntimeVariable), QByteArray("/run/user/given"));
    EXPECT_FALSE(QDir(base + QStringLiteral("unused")).exists());

    const QString open = base + QStringLiteral("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString linked = base + QStringLiteral("linked");
    const QString target = base + QStringLiteral("target");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(target, linked));
    for (const QString& folder : {open, linked}) {
        qunsetenv(kRuntimeVariable);
        EXPECT_FALSE(PrepareRuntimeFolder(folder)) << folder.toStdString();
        EXPECT_FALSE(qEnvironmentVariableIsSet(kRuntimeVariable)) << folder.toStdString();
    }
}

}  // namespace
