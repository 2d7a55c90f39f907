// The built-in SQL texts (Database.ini's content) that write a state as a number write the state their
// statement means, by the enumerations of database/StateCodes.h: the texts keep their numbers, since a
// seller's Database.ini may override them text by text, and the code names them.
#include "database/StateCodes.h"
#include "database/DatabaseCfg.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

// Every number a text sets or compares the field with ("ImgStatus=2", "ImgStatus = 3").
std::set<int> NumbersOf(const QString& text, const QString& field) {
    std::set<int> numbers;
    QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*(\\d+)").arg(field));
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text))
        numbers.insert(match.captured(1).toInt());
    return numbers;
}

}  // namespace

TEST(StateCodes, TheBuiltInStatementsWriteTheStatesTheyMean) {
    struct SCase {
        EDbText Text;
        const char16_t* Field;
        int Expected;
    };
    const SCase cases[] = {
        {EDbText::GoodsSqls_SetUploadErrorResult, u"UploadStatus", GoodsUploadFailed},
        {EDbText::GoodsSqls_SetGoodsUploaded, u"UploadStatus", GoodsInStep},
        {EDbText::GoodsSqls_ChangePic4MoveGoods, u"ImgStatus", ImgToUpload},
        {EDbText::GoodsSqls_ChangeVideo4MoveGoods, u"VideoStatus", VideoToUpload},
        {EDbText::PicUnitSqls_DeleteOnLineSkuPic, u"ImgStatus", ImgToDelete},
    };
    for (const SCase& c : cases) {
        const QString text = CDatabaseCfg::BuiltIn().Text(c.Text);
        EXPECT_EQ(NumbersOf(text, QString::fromUtf16(c.Field)), std::set<int>{c.Expected}) << text.toStdString();
    }
}

TEST(StateCodes, ANewRecordHoldsTheStateOfANewRow) {
    EXPECT_EQ(SGoodsRecord{}.UploadStatus, 0) << "no state until read or written";
    EXPECT_EQ(SPicUnit{}.ImgStatus, ImgToUpload);
    EXPECT_EQ(SVideoUnit{}.VideoStatus, VideoToUpload);
}

TEST(StateCodes, NoBuiltInTextWritesAStateTheEnumerationsDoNotName) {
    const std::set<int> uploadStates = {GoodsInStep, GoodsChanged, GoodsUploadFailed, GoodsUploadFailedToRetry};
    const std::set<int> storedUnitStates = {ImgUploaded, ImgToUpload, ImgToDelete};
    for (int i = 0; i < kDbTextCount; ++i) {
        const QString text = CDatabaseCfg::BuiltIn().Text(EDbText(i));
        for (int n : NumbersOf(text, QStringLiteral("UploadStatus")))
            EXPECT_TRUE(uploadStates.count(n)) << n << " in " << text.toStdString();
        for (const char* field : {"ImgStatus", "VideoStatus"})
            for (int n : NumbersOf(text, QString::fromLatin1(field)))
                EXPECT_TRUE(storedUnitStates.count(n)) << n << " in " << text.toStdString();
    }
}
