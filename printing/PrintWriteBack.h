#pragma once
// What a finished print job writes back to the trade store: the waybill template's company, the merge
// numbers of the merged groups and the generated waybill numbers of the printed pages. Only the groups
// the job started count (the first `pagesStarted`, in page order); each write-back is one transaction,
// so a failure leaves no trade half written. UI thread, on the store's connection of the calling thread.

#include "app/core/TradeGrouping.h"

#include <QString>
#include <QStringList>

class CTradeDB;

// The logistics company a waybill template prints for.
struct STemplateCompany {
    QString Code;
    QString Name;
};
// The company of the named template in the template folder; false when its file cannot be read.
bool ReadTemplateCompany(const QString& templateName, STemplateCompany& company);

struct SWaybillWriteBack {
    bool Merged = false;
    TradeGrouping Groups;           // the print groups, in page order
    std::vector<int64_t> TradeIds;  // every trade of the dialog, printed or not
    int PagesStarted = 0;
    // Null: the template could not be read, and the printed trades keep their company.
    const STemplateCompany* Company = nullptr;
    // One number per group; empty: no numbers were generated and no waybill number is written.
    QStringList Numbers;
};

// Companies, merge numbers (merged: each printed group of two or more gets a new common number;
// one by one: the numbers of all the dialog's trades are cleared) and waybill numbers, in one
// transaction.
void WriteBackPrintedWaybills(CTradeDB& store, const SWaybillWriteBack& job);

// Delivery notes printed merged: each of the first `pagesStarted` groups of two or more trades gets a new
// common merge number, in one transaction.
void MarkPrintedNoteGroups(CTradeDB& store, const TradeGrouping& groups, int pagesStarted);
