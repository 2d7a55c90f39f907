/*
 * Turns a set of trade rows into a list of refusals and questions, empty when the command may go
 * on. Where a command tests the tab or an empty selection, it does so first and returns before the
 * store is queried. The functions keep no state and show nothing themselves; the texts come from
 * the catalogue passed in.
 */
#include "TradeManager/TradeCommandChecks.h"

#include "app/core/TradeGrouping.h"
#include "common/MainLanguage.h"
#include "database/TradeDB.h"

namespace {

STradeCommandStep Refusal(const QString& text) { return {false, text}; }
STradeCommandStep Question(const QString& text) { return {true, text}; }

}  // namespace

TradeCommandSteps CheckPrintCommand(CTradeDB& store, const std::vector<int64_t>& checked,
                                    const CMainLanguage& catalogue) {
    if (checked.empty())
        return {Refusal(catalogue.Messages.NoOrderInCurStatus)};
    // Tested ahead of the merge groups: one virtual trade refuses the whole command, so the seller
    // is not asked a question first.
    if (const int32_t virtualTrades = store.GetVistualTradesCount(checked); virtualTrades > 0)
        return {Refusal(FormatMessageText(catalogue, &SMessageTexts::HasVirtualTrades, {virtualTrades}))};
    if (HasPartlySelectedMergeGroup(store, checked))
        return {Question(catalogue.Strings.MergeConflictPrint)};
    return {};
}

TradeCommandSteps CheckConsignCommand(CTradeDB& store, ETradeTab currentTab, const std::vector<int64_t>& checked,
                                      const CMainLanguage& catalogue) {
    // The tab is tested first, so an empty selection on the wrong tab gets the tab message.
    if (currentTab != TradeTabToBeShipped)
        return {Refusal(catalogue.Messages.CurrentIsNotWaitForSendGoodsPage)};
    if (checked.empty())
        return {Refusal(catalogue.Messages.NoOrderInWaitForSendGoodsStatus)};
    TradeCommandSteps steps;
    // Does not return here, unlike the print check: a cut group together with two cash-on-delivery
    // trades gives the question, then the refusal with the count 2.
    if (HasPartlySelectedMergeGroup(store, checked))
        steps.push_back(Question(catalogue.Strings.MergeConflictSend));
    if (const int32_t cod = store.GetCodTradesCount(checked); cod > 0)
        steps.push_back(Refusal(FormatMessageText(catalogue, &SMessageTexts::codAndDistributionNotDelivery, {cod})));
    return steps;
}

TradeCommandSteps CheckRateCommand(ETradeTab currentTab, const std::vector<int64_t>& checked,
                                   const CMainLanguage& catalogue) {
    if (currentTab != TradeTabToBeRated)
        return {Refusal(catalogue.Messages.CurrentIsNotWaitForRatePage)};
    if (checked.empty())
        return {Refusal(catalogue.Messages.NoOrderInWaitForRateStatus)};
    return {};
}

TradeCommandSteps CheckBatchEditCommand(CTradeDB& store, const std::vector<int64_t>& selected,
                                        const CMainLanguage& catalogue) {
    if (HasPartlySelectedMergeGroup(store, selected))
        return {Question(catalogue.Strings.MergeConflict)};
    return {};
}
