#pragma once
// A stand-in of the main window's face for features (app/widgets/WorkspaceHost.h): the groups and the
// selection the test sets, and what the feature asked of the views written into a log ("busy 1",
// "reload list", "clear tree", "load tree", "reload views"). A test may make the tree's clearing fail.

#include "app/widgets/WorkspaceHost.h"
#include "common/XException.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace test {

class CRecordingWorkspaceHost : public IWorkspaceHost {
public:
    QWidget* GetParentWindow() override { return window; }
    IGoodsGroup* GetSelectedGroup() override { return selected; }
    IGoodsGroup* GetShownGroup() override { return shown; }
    std::vector<int32_t> GetSelectedPositions() override { return positions; }
    void SetGoodsListBusy(bool busy) override { log << QStringLiteral("busy %1").arg(int(busy)); }
    void ReloadGoodsList() override { log << QStringLiteral("reload list"); }
    void ClearGroupTree() override {
        log << QStringLiteral("clear tree");
        if (failTreeClear)
            CXException(QStringLiteral("RecordingWorkspaceHost"), __LINE__)
                .Throw(QStringLiteral("APPERR_TEST"), QString(), QStringLiteral("tree rebuild failed"));
    }
    void LoadGroupTree() override { log << QStringLiteral("load tree"); }
    void ReloadViews() override { log << QStringLiteral("reload views"); }

    QWidget* window = nullptr;
    IGoodsGroup* selected = nullptr;
    IGoodsGroup* shown = nullptr;
    std::vector<int32_t> positions;
    bool failTreeClear = false;
    QStringList log;
};

}  // namespace test
