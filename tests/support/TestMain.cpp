// The main of the suites below the widgets: every test process gets its own temporary data root before
// anything asks for the application folders, and a QCoreApplication so that timers and queued calls work
// as in the program. These suites link no widget module.

#include "support/TestRoot.h"

#include "common/AppPathes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    CAppPathes::SetDataRoot(test::ProcessDataRoot());
    return RUN_ALL_TESTS();
}
