/*
 * Passes the features' requests on to the window's panes, fetched afresh through m_panes by each
 * method here. While there are no panes yet, queries answer null or an empty vector and commands
 * do nothing. The panes pointer is used within one call and not kept, so panes made later are
 * picked up by the next request.
 */
#include "shell/MainFrameHost.h"

#include "app/core/UserCenter.h"
#include "shell/MainFramePanes.h"

CMainFrameHost::CMainFrameHost(QWidget* window, std::function<IMainFramePanes*()> panes)
    : m_window(window), m_panes(std::move(panes)) {}

IGoodsGroup* CMainFrameHost::GetSelectedGroup() {
    IMainFramePanes* panes = m_panes();
    return panes ? panes->GetSelectedGroup() : nullptr;
}

IGoodsGroup* CMainFrameHost::GetShownGroup() {
    IMainFramePanes* panes = m_panes();
    return panes ? panes->GetCurrentGroup() : nullptr;
}

std::vector<int32_t> CMainFrameHost::GetSelectedPositions() {
    IMainFramePanes* panes = m_panes();
    return panes ? panes->GetSelectedPositions() : std::vector<int32_t>();
}

void CMainFrameHost::SetGoodsListBusy(bool busy) {
    if (IMainFramePanes* panes = m_panes())
        panes->SetGoodsListBusy(busy);
}

void CMainFrameHost::ReloadGoodsList() {
    if (IMainFramePanes* panes = m_panes()) {
        panes->ResetGoodsCount();
        panes->RepaintGroupTree();
    }
}

void CMainFrameHost::ClearGroupTree() {
    if (IMainFramePanes* panes = m_panes())
        panes->ClearGroupTree();
}

void CMainFrameHost::LoadGroupTree() {
    IMainFramePanes* panes = m_panes();
    if (!panes)
        return;
    // The user is looked up at each load. With no user center or nobody logged in, null goes to
    // FillGroupTree.
    IUserCenter* center = GetUserCenter();
    panes->FillGroupTree(center ? center->GetLoginedUser() : nullptr);
}

void CMainFrameHost::ReloadViews() {
    if (IMainFramePanes* panes = m_panes()) {
        panes->ClearTreeCaches();
        panes->ResetGoodsCount();
        panes->DropCachedList();
    }
}
