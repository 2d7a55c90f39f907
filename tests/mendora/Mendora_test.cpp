// The second program as the main program starts it: without arguments, beside the main program, and it
// stays with its window until the seller closes it.

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(Mendora, StartsWithoutArgumentsAndKeepsItsWindowOpen) {
    QProcess mendora;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    mendora.setProcessEnvironment(environment);
    mendora.start(QStringLiteral(QUILLMATE_MENDORA_PATH), {});
    ASSERT_TRUE(mendora.waitForStarted(10000)) << mendora.errorString().toStdString();
    EXPECT_FALSE(mendora.waitForFinished(2000)) << mendora.readAllStandardError().toStdString();
    mendora.kill();
    mendora.waitForFinished(5000);
}

// The main program starts it from its own folder (StartMendora).
TEST(Mendora, IsBuiltBesideTheMainProgram) {
    EXPECT_EQ(QFileInfo(QStringLiteral(QUILLMATE_MENDORA_PATH)).absolutePath(),
              QFileInfo(QStringLiteral(QUILLMATE_GUI_PATH)).absolutePath());
}

}  // namespace
