/*
 * Registers a callback that converts the page's current sort each time it is called.
 */
#include "TradeManager/OrderSortLink.h"

#include "printing/PrintEngine.h"

SOrderSort PrintOrderSortOf(SOrderListSort sort) {
    SOrderSort print;
    // Any other column leaves Key at the default SOrderSort gives it.
    if (sort.Column >= order_column::kTitle && sort.Column <= order_column::kTradeInfo)
        print.Key = sort.Column - 1;
    print.Direction = sort.Ascending ? 1 : 0;
    return print;
}

void InstallOrderSortSource() {
    CPrintEngine::SetOrderSortSource([] { return PrintOrderSortOf(GetOrderListSort()); });
}
