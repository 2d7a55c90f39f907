// The reason a window or a run names for a failed store step: a damaged store and a full disk in their own
// words, which tell the seller what to do, whatever code and description the failure carries; any other
// failure by its description, or its code when it has none. A failed step's own text gains the fault's
// words on a line of its own, and nothing for any other reason.

#include "common/StoreFault.h"
#include "common/XException.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

CXException StoreFailure(const QString& code, const QString& desc, const QString& extraDesc) {
    CXException failure(QStringLiteral("database/UserDBGoods.cpp"), 42);
    failure.Code = code;
    failure.Desc = desc;
    failure.ExtraDesc = extraDesc;
    return failure;
}

TEST(StoreFault, AFailedStepNamesADamagedStoreAndAFullDiskInTheirOwnWordsAndAnyOtherByItsDescription) {
    const QString damaged = QString::fromUtf16(kDamagedStoreText);
    const QString full = QString::fromUtf16(kStoreDiskFullText);
    struct SCase {
        const char* what;
        CXException failure;
        EStoreFault fault;
        QString reason;
    };
    const SCase cases[] = {
        {"damaged", StoreFailure(QStringLiteral("DBERR_EXECSQL"), QStringLiteral("执行SQL语句失败"), damaged),
         EStoreFault::Damaged, damaged},
        {"damaged, no description", StoreFailure(QStringLiteral("DBERR_STEP"), QString(), damaged),
         EStoreFault::Damaged, damaged},
        {"disk full", StoreFailure(QStringLiteral("DBERR_EXECSQL"), QStringLiteral("执行SQL语句失败"), full),
         EStoreFault::DiskFull, full},
        {"other",
         StoreFailure(QStringLiteral("DBERR_EXECSQL"), QStringLiteral("执行SQL语句失败"),
                      QStringLiteral("sqlite errcode: 19")),
         EStoreFault::None, QStringLiteral("执行SQL语句失败")},
        {"other, no description", StoreFailure(QStringLiteral("DBERR_STEP"), QString(), QStringLiteral("constraint")),
         EStoreFault::None, QStringLiteral("DBERR_STEP")},
        // The fault's words are the whole extra description, not a part of it.
        {"fault words inside", StoreFailure(QStringLiteral("DBERR_STEP"), QStringLiteral("失败"), damaged + u'.'),
         EStoreFault::None, QStringLiteral("失败")},
    };
    const QString step = QStringLiteral("宝贝没有保存");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StoreFaultOf(c.failure), c.fault);
        const QString reason = StoreFailureReason(c.failure);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(StoreFaultOfText(reason), c.fault);
        EXPECT_EQ(WithStoreFaultText(step, reason),
                  c.fault == EStoreFault::None ? step : step + u'\n' + StoreFaultText(c.fault));
        EXPECT_FALSE(reason.contains(QStringLiteral("UserDBGoods.cpp"))) << "a source path reached the seller";
    }
    EXPECT_TRUE(damaged.contains(QStringLiteral("Mendora")));
    EXPECT_EQ(StoreFaultOfText(QString()), EStoreFault::None);
    EXPECT_EQ(WithStoreFaultText(step, QString()), step);
}

}  // namespace
