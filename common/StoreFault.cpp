/*
 * Recognises a fault by comparing a failure's extra description with two fixed texts, and turns
 * the answer back into words to show. The fault tests all end in StoreFaultOfText; the functions
 * that build a message ask it directly or through StoreFaultOf, and fall back to the words they
 * were given when it answers None.
 */
#include "common/StoreFault.h"

// The text is also the fault's identifier: it is compared whole, so a raiser whose wording differs
// by one character gets None.
const char16_t kDamagedStoreText[] =
    u"数据库文件已损坏（有页面无法读取或校验和不符），程序不能再使用它。"
    u"请关闭程序后运行 Mendora（菜单 文件 → 数据库文件修复）修复该数据库。";
const char16_t kStoreDiskFullText[] =
    u"磁盘已满，这次的更改没有写入数据库，之前保存的数据都还在。请清理磁盘空间后再试。";

EStoreFault StoreFaultOfText(const QString& reason) {
    if (reason == QStringView(kDamagedStoreText))
        return EStoreFault::Damaged;
    if (reason == QStringView(kStoreDiskFullText))
        return EStoreFault::DiskFull;
    return EStoreFault::None;
}

EStoreFault StoreFaultOf(const CXException& failure) { return StoreFaultOfText(failure.ExtraDesc); }

EStoreFault StoreFaultOf(const std::exception_ptr& failure) {
    if (!failure)
        return EStoreFault::None;
    try {
        // An exception_ptr does not show its type, so it is rethrown here and caught at once; the
        // catch-all keeps any other type from leaving the function.
        std::rethrow_exception(failure);
    } catch (const CXException& e) {
        return StoreFaultOf(e);
    } catch (...) {
        return EStoreFault::None;
    }
}

QString StoreFaultText(EStoreFault fault) {
    switch (fault) {
    case EStoreFault::Damaged:
        return QString::fromUtf16(kDamagedStoreText);
    case EStoreFault::DiskFull:
        return QString::fromUtf16(kStoreDiskFullText);
    case EStoreFault::None:
        break;
    }
    return QString();
}

bool IsMissingSchemaFailure(const CXException& failure) {
    // Both halves must hold: "no such table: x" under a DBERR_ code gives true, the same text
    // under a DISKERR_ code gives false.
    return failure.Code.startsWith(QStringLiteral("DBERR_")) &&
           (failure.ExtraDesc.startsWith(QStringLiteral("no such table: ")) ||
            failure.ExtraDesc.startsWith(QStringLiteral("no such column: ")));
}

QString StoreFailureReason(const CXException& failure) {
    if (const EStoreFault fault = StoreFaultOf(failure); fault != EStoreFault::None)
        return StoreFaultText(fault);
    return failure.Desc.isEmpty() ? failure.Code : failure.Desc;
}

QString StoreFaultStopText(const CXException& failure) {
    const EStoreFault fault = StoreFaultOf(failure);
    if (fault == EStoreFault::None)
        return failure.Desc.isEmpty() ? failure.Code : failure.Desc;
    // The access layer's description is a developer's; a file's names what the seller must look at.
    if (failure.Code.startsWith(QStringLiteral("DISKERR_")) && !failure.Desc.isEmpty())
        return failure.Desc + u'\n' + StoreFaultText(fault);
    return StoreFaultText(fault);
}

QString WithStoreFaultText(const QString& text, const QString& reason) {
    const EStoreFault fault = StoreFaultOfText(reason);
    return fault == EStoreFault::None ? text : text + u'\n' + StoreFaultText(fault);
}
