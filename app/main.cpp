// QuillmateGUI: the seller's workbench.

#include "common/AppPathes.h"
#include "common/Startup.h"
#include "common/XException.h"
#include "database/DatabaseCfg.h"

#include <cstdio>

int main() {
    InitFoundation();
    InitDatabaseCfg();
    try {
        CAppPathes::instance().MakeSureAppFolders();
    } catch (const CXException& e) {
        std::fprintf(stderr, "%s: %s %s\n", qPrintable(e.Code), qPrintable(e.Desc), qPrintable(e.ExtraDesc));
        return 1;
    }
    SaveFoundationAtExit();
    return 0;
}
