// A store page whose bytes changed on the disk (its seal fails) met by the store's reads: a read that
// failed is an error in the seller's words, never an answer. The goods a download asks for are never "not
// there" because their row could not be read, and a version that could not be read is no "no version".

#include "common/ExceptionReport.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/UserDB.h"
#include "tests/database/DamagedStorePages.h"
#include "tests/database/GoodsStoreFixture.h"

#include <gtest/gtest.h>

#include <exception>
#include <vector>

TEST(StoreFaults, TheLocalRowOfAGoodsOnADamagedPageIsNeverTakenForNone) {
    auto store = test::OpenStore();
    const QString stock = store->GetSpecialGroupId(2);
    std::vector<int64_t> numberIds;
    for (int i = 0; i < 60; ++i) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("受损页上的宝贝 %1").arg(i);
        goods.Description = QStringLiteral("<p>描述 %1</p>").arg(i).repeated(40);
        goods.NumberId = 7000000000LL + i;
        goods.ServerId = QString::number(goods.NumberId);
        store->InsertGoods(stock, goods);
        numberIds.push_back(goods.NumberId);
    }
    const std::vector<int64_t> leaves = test::StorePagesOf(*store, QStringLiteral("Goods"), QStringLiteral("leaf"));
    ASSERT_GE(leaves.size(), 3u);
    const int64_t pageSize = test::StorePageBytes(*store);
    store.reset();
    test::FlipBitInStorePage(leaves[leaves.size() / 2], pageSize);
    store = test::OpenStore();

    int raised = 0;
    for (const int64_t numberId : numberIds) {
        SCOPED_TRACE(numberId);
        SGoodsDownloadInfo info;
        try {
            EXPECT_TRUE(store->GetGoodsDownloadInfo(QString::number(numberId), numberId, info))
                << "a goods of the store was answered as not there";
        } catch (const CXException& failure) {
            ++raised;
            EXPECT_EQ(StoreFaultOf(failure), EStoreFault::Damaged);
            EXPECT_EQ(ExceptionMessageText(std::current_exception()), QString::fromUtf16(kDamagedStoreText));
            EXPECT_EQ(FormatExceptionReport(failure), QString::fromUtf16(kDamagedStoreText));
        }
    }
    EXPECT_GT(raised, 0) << "no goods sat on the damaged page";
}

TEST(StoreFaults, AVersionThatCannotBeReadStopsTheOpeningInsteadOfSkippingTheUpgrades) {
    int64_t page = 0;
    int64_t pageSize = 0;
    {
        auto store = test::OpenStore();
        const std::vector<int64_t> leaves =
            test::StorePagesOf(*store, QStringLiteral("KeyValues"), QStringLiteral("leaf"));
        ASSERT_EQ(leaves.size(), 1u);
        page = leaves.front();
        pageSize = test::StorePageBytes(*store);
    }
    test::FlipBitInStorePage(page, pageSize);
    try {
        test::OpenStore();
        ADD_FAILURE() << "the store opened without its version";
    } catch (const CXException& failure) {
        EXPECT_EQ(StoreFaultOf(failure), EStoreFault::Damaged) << failure.ExtraDesc.toStdString();
    }
}
