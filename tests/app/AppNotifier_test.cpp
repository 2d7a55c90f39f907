/*
 * Checks that the goodsChanged signal carries the object given to NotifyAllGoodsChanged, with two
 * listeners that reload unless they are that object.
 */
#include "app/core/AppNotifier.h"

#include <QObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AppNotifier, GoodsChangedNamesTheSenderSoThatItsListenersCanSkipIt) {
    QObject saver;
    QObject other;
    std::vector<QObject*> reloaded;
    // Each open editor reloads unless it sent the notice itself.
    for (QObject* editor : {&saver, &other}) {
        // The editor is also the connection's context, so the lambda, which refers to a local
        // vector, is disconnected from the shared notifier when the test's objects are destroyed.
        QObject::connect(&CAppNotifier::Instance(), &CAppNotifier::goodsChanged, editor,
                         [&reloaded, editor](QObject* sender) {
                             if (sender != editor)
                                 reloaded.push_back(editor);
                         });
    }
    NotifyAllGoodsChanged(&saver);
    EXPECT_EQ(reloaded, std::vector<QObject*>{&other});
    reloaded.clear();
    NotifyAllGoodsChanged(nullptr);
    EXPECT_EQ(reloaded, (std::vector<QObject*>{&saver, &other}));
}

}  // namespace
