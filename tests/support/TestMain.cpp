// The main of the suites below the widgets: every test process gets its own temporary data root before
// anything asks for the application folders, and a QCoreApplication so that timers and queued calls work
// as in the program. These suites link no widget module. Built with QUILLMATE_TEST_GUI (the suites of
// code that draws, quillmate_tests(... GUI)), it makes a QGuiApplication, for fonts and paint devices.

#include "support/LeftoverReset.h"
#include "support/TestDeadline.h"
#include "support/TestRoot.h"

#include "common/AppPathes.h"

#include <QCoreApplication>
#ifdef QUILLMATE_TEST_GUI
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifdef QUILLMATE_TEST_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    test::InstallTestDeadline(nullptr);
    CAppPathes::SetDataRoot(test::ProcessDataRoot());
    test::InstallLeftoverReset();
    return RUN_ALL_TESTS();
}
