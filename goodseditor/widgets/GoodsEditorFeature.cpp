/*
 * Puts the modal goods editor behind the features' editGoods callback; the callback keeps a
 * reference to host, which must outlive it.
 */
#include "goodseditor/widgets/GoodsEditorFeature.h"

#include "app/widgets/MainFrameFeatures.h"
#include "app/widgets/WorkspaceHost.h"
#include "goodseditor/widgets/EditGoodsDlg.h"

void InstallGoodsEditor(SMainFrameFeatures& features, IWorkspaceHost& host) {
    features.editGoods = [&host](IGoodsGroup* group, const std::vector<int32_t>& positions) {
        return CEditGoodsDlg::EditGoods(group, positions, host.GetParentWindow());
    };
}
