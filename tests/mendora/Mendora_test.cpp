// The second program as the main program starts it: without arguments, and it ends by itself.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(Mendora, StartsWithoutArgumentsAndClosesCleanly) {
    QProcess mendora;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    mendora.setProcessEnvironment(environment);
    mendora.start(QStringLiteral(QUILLMATE_MENDORA_PATH), {});
    ASSERT_TRUE(mendora.waitForStarted(10000)) << mendora.errorString().toStdString();
    if (!mendora.waitForFinished(30000)) {
        mendora.kill();
        mendora.waitForFinished(5000);
        FAIL() << "Mendora did not close";
    }
    EXPECT_EQ(mendora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(mendora.exitCode(), 0) << mendora.readAllStandardError().toStdString();
}

}  // namespace
