// Every test process gets its own temporary data root before anything asks for the application folders,
// and an offscreen QApplication so that widgets, timers and queued calls work as in the program.

#include "support/TestRoot.h"

#include "common/AppPathes.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    CAppPathes::SetDataRoot(test::ProcessDataRoot());
    return RUN_ALL_TESTS();
}
