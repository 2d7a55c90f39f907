#pragma once
// The application's one notifier: the messages that reach the main window from anywhere (tool panel, goods
// views, workers, the login dialog, the notification handler) as typed signals. It lives on the UI thread;
// the main window connects to it. Emitting a signal from a worker queues it to the UI thread by itself, so
// any thread may emit; only the UI thread connects.
//
// Each signal is named after the message it replaces; its arguments are that message's parameters.

#include "app/core/GoodsPosition.h"

#include <QObject>
#include <QString>

#include <cstdint>

class CAppNotifier : public QObject {
    Q_OBJECT
public:
    // The process's notifier, made on first use; call it first from the UI thread.
    static CAppNotifier& Instance();

signals:
    void newGoodsMenu();
    void previewGoods();
    void uploadGoods();
    void downloadGoods();
    void updateDataMenu();
    void deleteGoods();
    void startImClient();
    void findGoods();
    // The shop-category groups under OnlineSelling are rebuilt and the detail pane drops its cached lists.
    void reloadGroupView();
    // The built-in group of a position (GoodsPositionAll is never sent) changed: kWholeGroupTree for the
    // group and all its children, else the shop category whose goods came (the whole 64-bit id).
    void updateGroupTree(EGoodsPosition position, int64_t shopCategory);
    void refreshDetail();
    // True: the goods list shows empty cells and ignores cache hints; false: it reloads its row count.
    void goodsListBusy(bool busy);
    void pictureMove();
    void webEntryMenu();
    void openNewProductPage();
    void searchDiagnosis();
    void openTradeManager();
    void setStatusText(const QString& text);
    // Goods of the member's store changed (an editor saved, a download or upload wrote them): every open
    // goods editor other than `sender` reloads its goods. `sender` only names whom to skip; it may be
    // null and is never dereferenced.
    void goodsChanged(QObject* sender);

private:
    CAppNotifier() = default;
};

// Tells every open goods editor but the sender that goods changed (CAppNotifier::goodsChanged).
void NotifyAllGoodsChanged(QObject* sender);
