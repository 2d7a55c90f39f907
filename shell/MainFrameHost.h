#pragma once
// The main window's face for the features (IWorkspaceHost, app/widgets/WorkspaceHost.h), over the window
// and its panes (shell/MainFramePanes.h). The window owns it and makes its features with it.
//
// UI thread only.

#include "app/widgets/WorkspaceHost.h"

#include <functional>

class IMainFramePanes;

class CMainFrameHost : public IWorkspaceHost {
public:
    // `panes` is read at each call: the window makes its panes after its features.
    CMainFrameHost(QWidget* window, std::function<IMainFramePanes*()> panes);

    QWidget* GetParentWindow() override { return m_window; }
    IGoodsGroup* GetSelectedGroup() override;
    IGoodsGroup* GetShownGroup() override;
    std::vector<int32_t> GetSelectedPositions() override;
    void SetGoodsListBusy(bool busy) override;
    void ReloadGoodsList() override;
    void ClearGroupTree() override;
    void LoadGroupTree() override;
    void ReloadViews() override;

private:
    QWidget* m_window;
    std::function<IMainFramePanes*()> m_panes;
};
