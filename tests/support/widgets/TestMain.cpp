// The main of the suites that test widgets: every test process gets its own temporary data root before
// anything asks for the application folders, and an offscreen QApplication so that widgets, timers and
// queued calls work as in the program; every test has a deadline (support/TestDeadline.h).

#include "support/LeftoverReset.h"
#include "support/TestDeadline.h"
#include "support/TestRoot.h"
#include "support/widgets/ShownWindows.h"

#include "common/AppPathes.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Also when CTest lists the tests at build time, outside any test environment. A test that runs the
    // program again as a child on a real X server gives the child its platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // A window nobody answers fails its test by name instead of hanging the program.
    test::InstallTestDeadline(&test::CloseModalWindows);
    CAppPathes::SetDataRoot(test::ProcessDataRoot());
    test::InstallLeftoverReset();
    return RUN_ALL_TESTS();
}
