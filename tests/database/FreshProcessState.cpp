// Each test of the stores starts in the state a process of its own starts in: ctest runs every test so,
// and the tests are written for it. They leave store files in the data root, turn the page scrambler on or
// off, change the process-wide database configuration (the scrambler probe flips its Encrypted value, and
// some tests put broken statements into it) and give SQLite's connections extra functions. Run whole in
// one process, the next test would find all of this; so after every test the data root is emptied and the
// rest is put back as a fresh process has it. What a test needs from a process that has never run
// another (the configuration's first reading of Database.ini) runs in a process of its own
// (support/OwnProcess.h).

#include "database/DatabaseCfg.h"
#include "dbcommon/DbFailureLog.h"
#include "dbcommon/PageCodec.h"
#include "support/OwnFolder.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

class CFreshProcessState : public testing::EmptyTestEventListener {
    // After the test's fixture is gone, so that no store of the test is open any more.
    void OnTestEnd(const testing::TestInfo&) override {
        // The test process's own temporary root, which the main made the data root. The failure log's
        // writers, once a failure opened them, stay open for the rest of the process: their file is
        // emptied in place, where a removed one would take their later entries out of sight.
        const QString failureLog = QDir::cleanPath(QFileInfo(GetDbFailureLogPath()).absoluteFilePath());
        ownfolder::EmptyFolder(test::ProcessDataRoot(), [&](const QString& path, const struct stat&) {
            return QDir::cleanPath(path) == failureLog ? ownfolder::EFileChoice::Truncate
                                                       : ownfolder::EFileChoice::Remove;
        });
        SetPageCodec(nullptr);
        // Read as at the first use in a process: with the data root empty there is no Database.ini, and
        // the built-in texts with Encrypted 1 are in force.
        CAutoLoadConfigIni<CDatabaseCfg>::instance().LoadFromFile(GetDatabaseIniPath());
        sqlite3_reset_auto_extension();
    }
};

[[maybe_unused]] testing::TestEventListener* const g_freshProcessState = [] {
    auto* listener = new CFreshProcessState;
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();

}  // namespace
