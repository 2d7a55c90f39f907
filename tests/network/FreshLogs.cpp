// The logs below the data root (Communicator.log, JSONConverter.log, ZopNotifyLog.log) are what many tests
// read back, and a test reads only the lines it caused, or finds no log where it switched logging off:
// ctest runs every test in a process of its own, where there is none yet. Run whole in one process, the
// next test would find the earlier tests' lines, so after every test, once its controllers, converters
// and communicators have closed their logs, the logs go.

#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class CFreshLogs : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        const QDir root(test::ProcessDataRoot());
        for (const QFileInfo& log : root.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden))
            QFile::remove(log.absoluteFilePath());
    }
};

[[maybe_unused]] testing::TestEventListener* const g_freshLogs = [] {
    auto* listener = new CFreshLogs;
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();

}  // namespace
