#pragma once
// Each printing test starts in the state a process of its own starts in: ctest runs every test so, and the
// tests are written for it. They write templates into the process's template folders, leave a Print.ini,
// change the print settings in memory, make the print engine (which keeps its print date and layout) and
// install a screen resolution. Run whole in one process, the next test would find all of this; so after
// every test it is taken away and the settings are read again as a fresh process reads them. A test of
// the settings' first reading in a process runs in a process of its own (support/OwnProcess.h).

#include "common/AppPathes.h"
#include "printing/LayoutUnits.h"
#include "printing/PrintConfiguration.h"
#include "printing/PrintEngine.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace test {

class CFreshPrintState : public testing::EmptyTestEventListener {
    // After the test's fixture is gone, so that no dialog or engine of the test still reads the files.
    void OnTestEnd(const testing::TestInfo&) override {
        CPrintEngine::FreeInstance();
        const CAppPathes& pathes = CAppPathes::instance();
        for (const QString& folder : {pathes.TemplateConfigFolder, pathes.SystemTemplatesFolder})
            test::RemoveFolder(folder);
        QFile::remove(GetPrintIniPath());
        CAutoLoadConfigIni<CPrintConfiguration>::instance().LoadFromFile(GetPrintIniPath());
        InstallScreenDpi({});
    }
};

// Appends the listener to the test program's; once per program, from a file of its own.
inline bool AppendFreshPrintState() {
    testing::UnitTest::GetInstance()->listeners().Append(new CFreshPrintState);
    return true;
}

}  // namespace test
