#include "TradeManager/TradeBatchEditSave.h"

#include "database/StoreTransaction.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"

#include <QStringList>

void SaveTradeBatchEdit(CTradeDB& store, const STradeBatchEdit& edit) {
    const QStringList columns{QStringLiteral("company_name"), QStringLiteral("company_code"),
                              QStringLiteral("out_sid")};
    // The merges read the largest stored number: the write lock is taken before that read.
    CStoreTransaction transaction(store.GetConnection(), CStoreTransaction::ELock::Immediate);
    if (!edit.merged) {
        store.MergeTrades(edit.rowIds, true);
    } else {
        // A trade alone in its group keeps the group it had.
        for (const TradeGroup& group : edit.grouping)
            if (group.size() > 1)
                store.MergeTrades(group, false);
    }
    for (size_t i = 0; i < edit.rowIds.size() && i < edit.trades.size(); ++i)
        store.UpdateTradeFields(edit.rowIds[i], edit.trades[i], columns);
    transaction.Commit();
}
