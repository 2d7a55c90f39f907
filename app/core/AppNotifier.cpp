#include "app/core/AppNotifier.h"

CAppNotifier& CAppNotifier::Instance() {
    static CAppNotifier* notifier = new CAppNotifier;  // lives as long as the process, like the UI thread
    return *notifier;
}

void NotifyAllGoodsChanged(QObject* sender) { emit CAppNotifier::Instance().goodsChanged(sender); }
