/*
 * Carries the results of a finished print job into the trade store. The number of pages started is
 * first cut down to a count of groups, and the company, merge and waybill number steps all work on
 * that same leading part of the list. Both write-backs open an immediate transaction before their
 * first store call and commit after their last. ReadTemplateCompany supplies the company that a
 * waybill job may carry.
 */
#include "printing/PrintWriteBack.h"

#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"

#include <algorithm>

namespace {

// Clamps at both ends, so the result can be used as a loop bound: with 3 groups, 5 pages started
// give 3, and -1 gives 0 instead of a huge unsigned number.
size_t PrintedGroups(const TradeGrouping& groups, int pagesStarted) {
    return std::min(groups.size(), size_t(std::max(0, pagesStarted)));
}

void MergePrintedGroups(CTradeDB& store, const TradeGrouping& groups, size_t printed) {
    for (size_t g = 0; g < printed; ++g) {
        // A group of one trade has nothing to be merged with and is passed over.
        if (groups[g].size() > 1)
            store.MergeTrades(groups[g], false);
    }
}

}  // namespace

bool ReadTemplateCompany(const QString& templateName, STemplateCompany& company) {
    if (!IsUsableTemplateName(templateName))
        return false;
    CTemplateConfiguration config;
    if (!LoadSettingsFile(TemplateSettingsPath(templateName), config))
        return false;
    company.Code = config.Info.LogisticsCode;
    company.Name = config.Info.LogisticsCompany;
    return true;
}

void WriteBackPrintedWaybills(CTradeDB& store, const SWaybillWriteBack& job) {
    const size_t printed = PrintedGroups(job.Groups, job.PagesStarted);
    // The write lock from the start: the merges below read the largest merge number.
    CStoreTransaction transaction(store.GetConnection(), CStoreTransaction::ELock::Immediate);
    if (job.Company) {
        CTradeInfo company;
        company.company_code = job.Company->Code;
        company.company_name = job.Company->Name;
        const QStringList columns{QStringLiteral("company_code"), QStringLiteral("company_name")};
        for (size_t g = 0; g < printed; ++g) {
            for (const int64_t rowId : job.Groups[g])
                store.UpdateTradeFields(rowId, company, columns);
        }
    }
    if (job.Merged)
        MergePrintedGroups(store, job.Groups, printed);
    else
        store.MergeTrades(job.TradeIds, true);
    if (!job.Numbers.isEmpty()) {
        const QStringList columns{QStringLiteral("out_sid")};
        CTradeInfo number;
        // Numbers and groups are paired by index, and the shorter of the two ends the loop: with 3
        // printed groups and 2 numbers the third group gets none. All trades of a group share its
        // number.
        for (size_t g = 0; g < printed && g < size_t(job.Numbers.size()); ++g) {
            number.out_sid = job.Numbers[qsizetype(g)];
            for (const int64_t rowId : job.Groups[g])
                store.UpdateTradeFields(rowId, number, columns);
        }
    }
    transaction.Commit();
}

void MarkPrintedNoteGroups(CTradeDB& store, const TradeGrouping& groups, int pagesStarted) {
    CStoreTransaction transaction(store.GetConnection(), CStoreTransaction::ELock::Immediate);
    MergePrintedGroups(store, groups, PrintedGroups(groups, pagesStarted));
    transaction.Commit();
}
