/*
 * Compares a run's row ids with the goods in the host's shown group, and asks for an OK only when
 * some of them are missing there.
 */
#include "goodssync/widgets/TickedGoods.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/WorkspaceHost.h"
#include "common/widgets/UiServices.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

int32_t CountGoodsOutsideView(const std::vector<int64_t>& rowIds, IWorkspaceHost* host) {
    IGoodsGroup* shown = host != nullptr ? host->GetShownGroup() : nullptr;
    if (shown == nullptr)
        return int32_t(rowIds.size());
    // A negative count is clamped to 0, as it would turn into a huge size_t. A count of 3 gives
    // positions 0, 1 and 2.
    std::vector<int32_t> positions(size_t(std::max(shown->GetGoodsCount(), 0)));
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<int64_t> listed;
    shown->GetRowIdsAtPositions(positions, listed);
    const std::unordered_set<int64_t> inView(listed.begin(), listed.end());
    int32_t outside = 0;
    // A row id that occurs twice counts twice, in step with rowIds.size() in the question.
    for (const int64_t rowId : rowIds)
        outside += inView.count(rowId) == 0 ? 1 : 0;
    return outside;
}

bool ConfirmGoodsOutsideView(const std::vector<int64_t>& rowIds, IWorkspaceHost* host, QString SMessageTexts::*text,
                             const QString& caption) {
    const int32_t outside = CountGoodsOutsideView(rowIds, host);
    // An empty rowIds also ends here, with true and no question.
    if (outside == 0)
        return true;
    const QString question = FormatMessageText(text, {int32_t(rowIds.size()), outside});
    return ShowMessageBox(host != nullptr ? host->GetParentWindow() : nullptr, question, caption, EMsgButtons::OkCancel,
                          EMsgIcon::Question) == EMsgAnswer::Ok;
}
