// The goods upload run against the stand-in marketplace: goods taken from the shop, made new and marked
// for upload, published through the worker frame; what the store and the marketplace hold afterwards.

#include "SyncFixture.h"

#include "app/core/UserCenter.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/WebKissTexts.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "database/StateCodes.h"
#include "goodssync/UploadRun.h"
#include "support/TestRoot.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace live {

namespace {

constexpr uint32_t kStockKind = 2;
constexpr uint32_t kErrorKind = 4;
constexpr uint32_t kDustbinKind = 5;

class UploadRunTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(12);
        MakeErrorGroupAndDustbin();
    }

    int64_t NewGoods(const QString& title, int item = 0) { return AddGoodsToUpload(title, item); }
    void SetDescription(int64_t rowId, const QString& description) {
        SGoodsRecord goods = StoredGoods(rowId);
        goods.Description = description;
        Store().UpdateAGoods(goods);
    }
    // A PNG of one colour in the member's picture folder (or the folder given); its file address.
    QString PictureFile(const QString& name, QColor colour, const QString& folder = QString()) {
        const QString dir =
            folder.isEmpty() ? QFileInfo(GetGoodsPictureFile(kSeller, QStringLiteral("x"))).path() : folder;
        QDir().mkpath(dir);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir + u'/' + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

    // The run over the goods marked for upload, as the dialog starts it.
    std::unique_ptr<CUploadRun> MakeRun() {
        std::vector<int64_t> rowIds;
        user->GetToUploadGoods(rowIds);
        std::vector<SGoodsUploadStruct> records;
        user->GetGoodsUploadStruct(rowIds, records);
        auto run = std::make_unique<CUploadRun>(*user, *webKiss, records);
        run->ShowResult = [this, progress = run.get()](int32_t position, const QString& text) {
            shown.emplace_back(position, text);
            statuses << progress->Progress().Status;
        };
        run->AskUploadDuplicates = [this](const QString& question) {
            questions << question;
            return uploadDuplicates;
        };
        return run;
    }
    bool Upload(CUploadRun& run, const std::vector<int32_t>& positions = {}) {
        return RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space, positions); });
    }
    // Stores the seller's change of a goods, marked as changed and for upload, and uploads that goods alone,
    // which must go up.
    void UploadChanged(int64_t rowId, SGoodsRecord record) {
        record.UploadStatus = GoodsChanged;
        Store().UpdateAGoods(record);
        Store().SetGoodsSyncStatus({rowId}, 1);
        user->ReloadGoodsGroups();
        auto run = MakeRun();
        ASSERT_TRUE(Upload(*run));
        ASSERT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << run->RowTexts()[0].toStdString();
    }
    int ItemsTitled(const QString& title) {
        QString code;
        int count = 0;
        for (const ZopItemIdRecord& entry : ListShop(code))
            count += MarketItem(entry.num_iid).title == title;
        return count;
    }
    QString GroupKindOf(int64_t rowId) {
        const QString group = GroupOf(rowId);
        for (uint32_t kind : {kStockKind, kErrorKind, kDustbinKind, 6u, 7u})
            if (Store().GetSpecialGroupId(kind) == group)
                return QString::number(kind);
        return group;
    }

    SUploadSpace space{0, 0, 100 << 20, 100 << 20};
    bool uploadDuplicates = true;
    QStringList questions;
    std::vector<std::pair<int32_t, QString>> shown;
    QStringList statuses;  // the run's status as the dialog would read it while each outcome is shown
};

TEST_F(UploadRunTest, NewGoodsArePublishedWithTheirDescriptionPicturesMovedAndStayInStep) {
    const QString first = PictureFile(QStringLiteral("desc1.png"), Qt::red);
    const QString second = PictureFile(QStringLiteral("desc2.png"), Qt::blue);
    const int64_t a = NewGoods(QStringLiteral("上传 测试 甲"), 0);
    const int64_t b = NewGoods(QStringLiteral("上传 测试 乙"), 1);
    SetDescription(a, QStringLiteral("<p>图</p><img src=\"%1\"><img src=\"%2\">").arg(first, second));

    auto run = MakeRun();
    ASSERT_EQ(run->Records().size(), 2u);
    ASSERT_TRUE(Upload(*run));

    EXPECT_EQ(run->Uploaded(), 2);
    EXPECT_EQ(run->Failed(), 0);
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowUploaded, UploadRowUploaded}));
    const auto catalogue = GetMainLanguage();
    EXPECT_EQ(run->RowTexts()[0], catalogue->Strings.Succeed);
    EXPECT_EQ(run->EndMessage(), FormatStringText(&SStringTexts::UploadSucceedMsg, {2, 0}));
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_GT(run->UploadedPictureBytes(), 0u);
    // While an outcome is shown the status names the last step of that goods: its last description
    // picture, or the goods itself with the counts its outcome made. At the end: the counts of the run.
    EXPECT_EQ(statuses, QStringList({FormatStringText(&SStringTexts::ProgressUploadGoodsPic, {1, 2}),
                                     FormatStringText(&SStringTexts::ProgressUploadingGoods, {2, 2, 2, 0})}));
    EXPECT_EQ(run->Progress().Status, FormatStringText(&SStringTexts::ProgressUploadingGoods, {2, 2, 2, 0}));
    EXPECT_EQ(run->Progress().Current, 2);

    for (int64_t rowId : {a, b}) {
        const SGoodsRecord goods = StoredGoods(rowId);
        EXPECT_FALSE(goods.ServerId.isEmpty());
        EXPECT_GT(goods.NumberId, 0);
        EXPECT_EQ(goods.UploadStatus, 100);
        EXPECT_EQ(goods.SyncStatus, 0);
        EXPECT_FALSE(goods.Description.contains(QStringLiteral("file:"), Qt::CaseInsensitive));
        EXPECT_EQ(ItemsTitled(goods.Title), 1);
    }
    const SGoodsRecord withPictures = StoredGoods(a);
    EXPECT_EQ(withPictures.Description.count(QStringLiteral("<img")), 2);
    EXPECT_EQ(MarketItem(withPictures.NumberId).desc, withPictures.Description);
    std::map<QString, QString> unique;
    Store().GetUniqueGoodsMd5ByServerId(unique);
    EXPECT_EQ(unique.count(withPictures.ServerId), 1u);

    // Marked again and published again: an update of the same item, which is no duplicate of itself.
    Store().SetGoodsSyncStatus({a}, 1);
    shown.clear();
    auto again = MakeRun();
    ASSERT_TRUE(Upload(*again));
    EXPECT_EQ(again->Uploaded(), 1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ItemsTitled(withPictures.Title), 1);
    EXPECT_EQ(StoredGoods(a).ServerId, withPictures.ServerId);
}

TEST_F(UploadRunTest, ADescriptionThatWouldKeepLocalPicturesIsNotPublished) {
    const QString outside = test::NewTempFolder();
    struct Case {
        const char* name;
        QString description;
        SUploadSpace space;
        QString file;  // the row's message names it
    };
    const QString foreign = PictureFile(QStringLiteral("foreign.png"), Qt::green, outside);
    const QString missing = QUrl::fromLocalFile(QFileInfo(GetGoodsPictureFile(kSeller, QStringLiteral("x"))).path() +
                                                QStringLiteral("/missing.png"))
                                .toString(QUrl::FullyEncoded);
    const QString own = PictureFile(QStringLiteral("own.png"), Qt::yellow);
    const std::vector<Case> cases = {
        {"a file outside the member's folders", QStringLiteral("<img src=\"%1\">").arg(foreign), space,
         QStringLiteral("foreign.png")},
        {"a missing file", QStringLiteral("<img src=\"%1\">").arg(missing), space, QStringLiteral("missing.png")},
        {"no picture space", QStringLiteral("<img src=\"%1\">").arg(own), SUploadSpace{}, QStringLiteral("own.png")},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString title = QStringLiteral("本地 图片 %1").arg(index);
        const int64_t rowId = NewGoods(title, index++);
        SetDescription(rowId, c.description);
        space = c.space;
        shown.clear();
        auto run = MakeRun();
        ASSERT_TRUE(Upload(*run)) << c.name;
        EXPECT_EQ(run->Failed(), 1) << c.name;
        EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowFailed}) << c.name;
        EXPECT_EQ(ItemsTitled(title), 0) << c.name;
        const SGoodsRecord goods = StoredGoods(rowId);
        EXPECT_EQ(goods.UploadStatus, 300) << c.name;
        EXPECT_TRUE(goods.UploadFailedMsg.contains(c.file)) << c.name;
        EXPECT_EQ(GroupKindOf(rowId), QString::number(kErrorKind)) << c.name;
        EXPECT_TRUE(run->RowTexts()[0].contains(c.file)) << c.name;
        EXPECT_EQ(goods.SyncStatus, 0) << c.name;
    }
}

TEST_F(UploadRunTest, DuplicatesAnsweredNoSkipOnlyTheLaterCopies) {
    const int64_t a = NewGoods(QStringLiteral("重复 宝贝"), 0);
    const int64_t b = NewGoods(QStringLiteral("重复 宝贝"), 0);
    const int64_t c = NewGoods(QStringLiteral("不重复 宝贝"), 1);
    // The pictures' names count in the digest: the copy gets those of the first.
    SGoodsRecord copy = StoredGoods(b);
    const SGoodsRecord original = StoredGoods(a);
    ASSERT_EQ(Store().GetPicNames(original.ClientId), Store().GetPicNames(copy.ClientId));
    uploadDuplicates = false;
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("(2) ")));
    EXPECT_EQ(run->Uploaded(), 2);
    EXPECT_EQ(run->Failed(), 1);
    EXPECT_EQ(run->RowStates()[1], UploadRowWaiting);
    const QString skipped = GetMainLanguage()->Strings.UpLoadRepeatErrorMsg;
    EXPECT_EQ(run->RowTexts()[1], skipped);
    EXPECT_EQ(StoredGoods(b).UploadFailedMsg, skipped);
    EXPECT_EQ(StoredGoods(b).UploadStatus, 300);
    EXPECT_EQ(GroupKindOf(b), QString::number(kErrorKind));
    EXPECT_EQ(ItemsTitled(QStringLiteral("重复 宝贝")), 1);
    EXPECT_EQ(StoredGoods(c).UploadStatus, 100);
}

TEST_F(UploadRunTest, OutcomesFollowTheRowIdsWhenARowWasDeletedMeanwhile) {
    const int64_t a = NewGoods(QStringLiteral("删除 之前 甲"), 0);
    const int64_t b = NewGoods(QStringLiteral("删除 之前 乙"), 1);
    const int64_t c = NewGoods(QStringLiteral("删除 之前 丙"), 2);
    auto run = MakeRun();
    Store().DeleteGoods({b});
    ASSERT_TRUE(Upload(*run));
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowUploaded, UploadRowFailed, UploadRowUploaded}));
    EXPECT_EQ(run->RowTexts()[1], GetMainLanguage()->Strings.UpLoadGoodsRowGone);
    EXPECT_EQ(ItemsTitled(StoredGoods(a).Title), 1);
    EXPECT_EQ(ItemsTitled(StoredGoods(c).Title), 1);
    EXPECT_EQ(ItemsTitled(QStringLiteral("删除 之前 乙")), 0);
}

TEST_F(UploadRunTest, MarketplaceRefusalsAndSessions) {
    // Over plain HTTP an expired session reaches the run (the product server renews it by itself).
    UseNetworkType("2");
    const int64_t a = NewGoods(QStringLiteral("拒绝 甲"), 0);
    const int64_t b = NewGoods(QStringLiteral("拒绝 乙"), 1);
    const int64_t c = NewGoods(QStringLiteral("拒绝 丙"), 2);
    // The first add is refused; the sessions end after the second, so that the third meets an expired
    // session, which is renewed and the add repeated once.
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.vip.add"},
              {"code", 15},
              {"msg", "Remote service error"},
              {"sub_code", "isv.item-add-service-error:TITLE_FORBIDDEN"},
              {"count", 1}});
    AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.item.vip.add"}, {"after", 2}, {"count", 1}});
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    EXPECT_EQ(run->RowStates()[0], UploadRowFailed);
    EXPECT_EQ(StoredGoods(a).UploadStatus, 300);
    EXPECT_TRUE(StoredGoods(a).ServerId.isEmpty());
    EXPECT_EQ(GroupKindOf(a), QString::number(kErrorKind));
    EXPECT_EQ(run->Failed(), 1);
    EXPECT_EQ(ItemsTitled(QStringLiteral("拒绝 甲")), 0);
    EXPECT_EQ(ItemsTitled(QStringLiteral("拒绝 乙")), 1);
    EXPECT_EQ(ItemsTitled(QStringLiteral("拒绝 丙")), 1);
    EXPECT_EQ(validations, 2);  // the run's own check and the renewal
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowFailed, UploadRowUploaded, UploadRowUploaded}));
    EXPECT_EQ(StoredGoods(b).UploadStatus, 100);
    EXPECT_EQ(StoredGoods(c).UploadStatus, 100);
}

// The stand-in's expired-session answer for `count` adds from the `after`-th on (1: the first). The transport
// renews the session and sends once by itself, so two answers in a row reach the run as one session error.
nlohmann::json ExpiredAddAnswers(int after, int count) {
    return {{"kind", "error_answer"},
            {"method", "zanvel.item.vip.add"},
            {"code", 27},
            {"msg", "Invalid session"},
            {"after", after},
            {"count", count}};
}

// At the first goods as at a later one.
TEST_F(UploadRunTest, ASessionExpiringDuringTheRunIsRenewedAndThatGoodsSentAgainOnce) {
    for (const int after : {1, 2}) {
        SCOPED_TRACE(after);
        std::vector<QString> titles;
        std::vector<int64_t> rows;
        for (int i = 0; i < 3; ++i) {
            titles.push_back(QStringLiteral("会话 续期 %1 %2").arg(after).arg(i));
            rows.push_back(NewGoods(titles.back(), i));
        }
        AddFault(ExpiredAddAnswers(after, 2));
        Sandbox().ClearRequests();
        validations = 0;
        shown.clear();
        auto run = MakeRun();
        ASSERT_TRUE(Upload(*run));
        EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowUploaded, UploadRowUploaded, UploadRowUploaded}));
        EXPECT_EQ(run->Failed(), 0);
        EXPECT_EQ(run->EndMessage(), FormatStringText(&SStringTexts::UploadSucceedMsg, {3, 0}));
        EXPECT_EQ(validations, 2);  // the run's own check and the one renewal
        // Two refused attempts of the goods, then each goods added once.
        EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 5u);
        for (size_t i = 0; i < titles.size(); ++i) {
            EXPECT_EQ(ItemsTitled(titles[i]), 1) << i;
            EXPECT_EQ(StoredGoods(rows[i]).UploadStatus, 100) << i;
        }
        // The result list shows one result for the repeated goods.
        EXPECT_EQ(
            std::count_if(shown.begin(), shown.end(), [&](const auto& entry) { return entry.first == after - 1; }), 1);
    }
}

TEST_F(UploadRunTest, ASecondSessionErrorEndsTheRunAsALostSessionAndTheRestIsLeftToUpload) {
    const std::vector<QString> titles = {QStringLiteral("会话 丢失 甲"), QStringLiteral("会话 丢失 乙"),
                                         QStringLiteral("会话 丢失 丙")};
    std::vector<int64_t> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(NewGoods(titles[size_t(i)], i));
    AddFault(ExpiredAddAnswers(2, 4));
    validations = 0;
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    EXPECT_EQ(run->EndMessage(), GetMainLanguage()->Strings.UploadFailMsg + QStringLiteral("Invalid session"));
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 5u);
    // The goods the run did not finish keep no result and stay marked for upload, not failed.
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowUploaded, UploadRowWaiting, UploadRowWaiting}));
    EXPECT_EQ(run->Uploaded(), 1);
    EXPECT_EQ(run->Failed(), 0);
    EXPECT_TRUE(run->RowTexts()[1].isEmpty());
    EXPECT_TRUE(run->RowTexts()[2].isEmpty());
    std::vector<int64_t> marked;
    user->GetToUploadGoods(marked);
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<int64_t>{rows[1], rows[2]}));
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_NE(StoredGoods(rows[i]).UploadStatus, 300) << i;
        EXPECT_TRUE(StoredGoods(rows[i]).ServerId.isEmpty()) << i;
        EXPECT_EQ(ItemsTitled(titles[i]), 0) << i;
    }

    // The next run publishes the two left, and nothing reaches the marketplace twice.
    auto again = MakeRun();
    ASSERT_TRUE(Upload(*again));
    EXPECT_EQ(again->RowStates(), (std::vector<int32_t>{UploadRowUploaded, UploadRowUploaded}));
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 7u);
    for (const QString& title : titles)
        EXPECT_EQ(ItemsTitled(title), 1) << title.toStdString();
}

TEST_F(UploadRunTest, ACancelledRunEndsWithoutAMessage) {
    NewGoods(QStringLiteral("取消 上传"), 0);
    auto run = MakeRun();
    run->Cancel = true;
    ASSERT_TRUE(Upload(*run));
    EXPECT_TRUE(run->EndMessage().isEmpty());
    EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowWaiting});
    EXPECT_TRUE(MethodRequests("zanvel.item.vip.add").empty());
}

TEST_F(UploadRunTest, TheSpaceRunningOutAtTheSecondPictureHoldsBackThatGoodsAndTheLaterOnes) {
    const QString first = PictureFile(QStringLiteral("full1.png"), Qt::red);
    const QString second = PictureFile(QStringLiteral("full2.png"), Qt::blue);
    const QString third = PictureFile(QStringLiteral("full3.png"), Qt::green);
    const int64_t a = NewGoods(QStringLiteral("空间 不足 甲"), 0);
    const int64_t b = NewGoods(QStringLiteral("空间 不足 乙"), 1);
    const int64_t c = NewGoods(QStringLiteral("空间 不足 丙"), 2);
    SetDescription(a, QStringLiteral("<img src=\"%1\"><img src=\"%2\">").arg(first, second));
    SetDescription(b, QStringLiteral("<img src=\"%1\">").arg(third));
    // Room for one picture only.
    const uint64_t one = GetFileSize64(LocalPathOfFileUrl(first));
    space.Left = one + one / 2;
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));

    EXPECT_TRUE(run->SpaceFull());
    const size_t uploads = MethodRequests("zanvel.picture.upload").size();
    EXPECT_EQ(uploads, 1u);
    // The first picture is moved and stored; the goods keeps a local one and is not published.
    const SGoodsRecord held = StoredGoods(a);
    EXPECT_EQ(held.Description.count(QStringLiteral("file:///")), 1);
    EXPECT_EQ(held.UploadStatus, 300);
    EXPECT_TRUE(held.ServerId.isEmpty());
    EXPECT_TRUE(run->RowTexts()[0].contains(FormatStringText(&SStringTexts::UpLoadGoodsPicUploadFailed, {1})));
    // The next goods with a local picture does not try.
    EXPECT_TRUE(run->RowTexts()[1].contains(GetMainLanguage()->Strings.UpLoadGoodsSpaceLack));
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowFailed, UploadRowFailed, UploadRowUploaded}));
    EXPECT_EQ(ItemsTitled(QStringLiteral("空间 不足 甲")), 0);
    EXPECT_EQ(ItemsTitled(QStringLiteral("空间 不足 乙")), 0);
    EXPECT_EQ(StoredGoods(c).UploadStatus, 100);
}

// The same with the marketplace's own count: the dialog found room, but the space refuses the second
// picture. Nothing is published with a local picture, and the space holds the first picture once.
TEST_F(UploadRunTest, TheMarketplaceRefusingTheSecondPictureHoldsBackThatGoods) {
    const QString first = PictureFile(QStringLiteral("quota1.png"), Qt::red);
    const QString second = PictureFile(QStringLiteral("quota2.png"), Qt::blue);
    const int64_t a = NewGoods(QStringLiteral("额度 用完 甲"), 0);
    const int64_t b = NewGoods(QStringLiteral("额度 用完 乙"), 1);
    SetDescription(a, QStringLiteral("<img src=\"%1\"><img src=\"%2\">").arg(first, second));
    const int64_t one = int64_t(GetFileSize64(LocalPathOfFileUrl(first)));
    Sandbox().ControlPost("/__control/picture-space", {{"nick", "demoseller"}, {"left", one + one / 2}});
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));

    EXPECT_TRUE(run->SpaceFull());
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 2u);
    const nlohmann::json left = Sandbox().ControlPost("/__control/picture-space", {{"nick", "demoseller"}});
    EXPECT_EQ(left["left_num"], one / 2) << "the first picture is in the space once";
    const SGoodsRecord held = StoredGoods(a);
    EXPECT_EQ(held.Description.count(QStringLiteral("file:///")), 1);
    EXPECT_TRUE(held.ServerId.isEmpty());
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowFailed, UploadRowUploaded}));
    EXPECT_EQ(ItemsTitled(QStringLiteral("额度 用完 甲")), 0);
    EXPECT_EQ(ItemsTitled(QStringLiteral("额度 用完 乙")), 1);
    EXPECT_EQ(StoredGoods(b).UploadStatus, 100);
}

TEST_F(UploadRunTest, BadGoodsFailWithTheirReasonAndTheRunGoesOn) {
    const int64_t unreadable = NewGoods(QStringLiteral("坏 描述"), 0);
    const int64_t noPicture = NewGoods(QStringLiteral("无 主图"), 1);
    const int64_t notPicture = NewGoods(QStringLiteral("假 图片"), 2);
    const int64_t fine = NewGoods(QStringLiteral("好 宝贝"), 3);
    QString deep;
    for (int i = 0; i <= CDescPictureHtml::kMaxNesting; ++i)
        deep += QStringLiteral("<div>");
    SetDescription(unreadable, deep + QStringLiteral("x"));
    {
        const QString clientId = StoredGoods(noPicture).ClientId;
        std::vector<SPicUnit> pictures;
        Store().GetPicUnitProperty(clientId, pictures);
        for (const SPicUnit& picture : pictures)
            Store().DeletePicUnit(picture);
        QString url, name;
        int32_t kind = 0;
        Store().GetMainPicUrl(clientId, url, name, kind);
        ASSERT_TRUE(url.isEmpty() && name.isEmpty()) << "the goods has no main picture left";
    }
    // Text named like a picture in the member's own folder: its first bytes refuse it.
    const QString fake =
        QFileInfo(GetGoodsPictureFile(kSeller, QStringLiteral("x"))).path() + QStringLiteral("/notes.png");
    QDir().mkpath(QFileInfo(fake).path());
    {
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text, not a picture");
    }
    SetDescription(notPicture,
                   QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(fake).toString(QUrl::FullyEncoded)));
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    EXPECT_EQ(run->RowStates(),
              (std::vector<int32_t>{UploadRowFailed, UploadRowFailed, UploadRowFailed, UploadRowUploaded}));
    EXPECT_EQ(run->RowTexts()[0], GetMainLanguage()->Strings.UpLoadGoodsBadDesc);
    EXPECT_TRUE(run->RowTexts()[1].contains(ItemMustImageText())) << run->RowTexts()[1].toStdString();
    EXPECT_TRUE(run->RowTexts()[2].contains(QStringLiteral("notes.png"))) << run->RowTexts()[2].toStdString();
    for (int64_t rowId : {unreadable, noPicture, notPicture}) {
        const SGoodsRecord goods = StoredGoods(rowId);
        EXPECT_EQ(goods.UploadStatus, 300) << goods.Title.toStdString();
        EXPECT_FALSE(goods.UploadFailedMsg.isEmpty()) << goods.Title.toStdString();
        EXPECT_EQ(GroupKindOf(rowId), QString::number(kErrorKind)) << goods.Title.toStdString();
        EXPECT_EQ(ItemsTitled(goods.Title), 0) << goods.Title.toStdString();
    }
    EXPECT_EQ(run->Failed(), 3);
    // Only the sound goods was sent, and the refused file never left the machine.
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
    EXPECT_TRUE(MethodRequests("zanvel.picture.upload").empty());
    EXPECT_EQ(StoredGoods(fine).UploadStatus, 100);
}

TEST_F(UploadRunTest, AnAddWhoseAnswerWasLostIsNeverSentTwice) {
    const int64_t rowId = NewGoods(QStringLiteral("丢失 应答"), 0);
    // The add makes the item but its answer is lost, and the look-up that follows cannot read the list.
    AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}});
    AddFault({{"kind", "error_answer"}, {"method", "zanvel.items.onsale.get"}, {"code", 7}, {"msg", "busy"}});
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowFailed});
    EXPECT_EQ(run->Failed(), 1);
    EXPECT_EQ(ItemsTitled(QStringLiteral("丢失 应答")), 1);

    // The next run finds the item and takes it.
    Store().SetGoodsSyncStatus({rowId}, 1);
    const size_t adds = MethodRequests("zanvel.item.vip.add").size();
    auto again = MakeRun();
    ASSERT_TRUE(Upload(*again));
    EXPECT_EQ(again->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << again->RowTexts()[0].toStdString();
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), adds);
    EXPECT_EQ(ItemsTitled(QStringLiteral("丢失 应答")), 1);
    EXPECT_GT(StoredGoods(rowId).NumberId, 0);
}

// The add of a goods with a description picture made the item, but its answer was lost and the look-up
// could not read the list. The next run, against a space with room for one copy of the picture, takes
// over the item made by the first: no second add, and the space holds the picture once.
TEST_F(UploadRunTest, ALostAddIsTakenOverByTheNextRunAndItsPictureCountedOnce) {
    const QString picture = PictureFile(QStringLiteral("adopt.png"), Qt::darkCyan);
    const QString title = QStringLiteral("丢失 应答 图片");
    const int64_t rowId = NewGoods(title, 0);
    SetDescription(rowId, QStringLiteral("<p>说明</p><img src=\"%1\">").arg(picture));
    const int64_t size = int64_t(GetFileSize64(LocalPathOfFileUrl(picture)));
    Sandbox().ControlPost("/__control/picture-space", {{"nick", "demoseller"}, {"left", size + size / 2}});
    space.Left = uint64_t(size + size / 2);
    AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}, {"count", 1}});
    AddFault(
        {{"kind", "error_answer"}, {"method", "zanvel.items.onsale.get"}, {"code", 7}, {"msg", "busy"}, {"count", 1}});
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowFailed});
    EXPECT_EQ(ItemsTitled(title), 1);
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 1u);
    EXPECT_EQ(SpaceLeft(), size / 2);

    Store().SetGoodsSyncStatus({rowId}, 1);
    auto again = MakeRun();
    ASSERT_TRUE(Upload(*again));
    EXPECT_EQ(again->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << again->RowTexts()[0].toStdString();
    EXPECT_EQ(MethodRequests("zanvel.item.vip.add").size(), 1u);
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 1u);
    EXPECT_EQ(SpaceLeft(), size / 2) << "the picture is in the space once";
    EXPECT_EQ(ItemsTitled(title), 1);
    const SGoodsRecord goods = StoredGoods(rowId);
    EXPECT_GT(goods.NumberId, 0);
    EXPECT_EQ(goods.UploadStatus, 100);
    EXPECT_FALSE(goods.Description.contains(QStringLiteral("file:"), Qt::CaseInsensitive));
    // The item on the marketplace shows the picture at its space address.
    const QString host = QString::fromStdString(Sandbox().BaseUrl()) + QStringLiteral("/imgextra/");
    EXPECT_TRUE(goods.Description.contains(host)) << goods.Description.toStdString();
}

// A description picture whose upload answer was lost may be in the space already: it is sent once, its
// goods is not published, and a later goods showing the same picture does not send it again.
TEST_F(UploadRunTest, ADescriptionPictureWhoseAnswerWasLostIsNeverSentAgain) {
    const QString picture = PictureFile(QStringLiteral("lost.png"), Qt::magenta);
    const QString same = PictureFile(QStringLiteral("lost-copy.png"), Qt::magenta);
    const int64_t a = NewGoods(QStringLiteral("丢失 图片 甲"), 0);
    const int64_t b = NewGoods(QStringLiteral("丢失 图片 乙"), 1);
    SetDescription(a, QStringLiteral("<img src=\"%1\">").arg(picture));
    SetDescription(b, QStringLiteral("<img src=\"%1\">").arg(same));
    const int64_t left = SpaceLeft();
    AddFault({{"kind", "hold_answer"}, {"method", "zanvel.picture.upload"}, {"close", true}, {"count", 1}});
    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));

    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 1u);
    EXPECT_EQ(left - SpaceLeft(), int64_t(GetFileSize64(LocalPathOfFileUrl(picture))));
    EXPECT_EQ(run->RowStates(), (std::vector<int32_t>{UploadRowFailed, UploadRowFailed}));
    const QString failed = FormatStringText(&SStringTexts::UpLoadGoodsPicUploadFailed, {1});
    for (size_t row = 0; row < 2; ++row) {
        EXPECT_TRUE(run->RowTexts()[row].contains(failed)) << run->RowTexts()[row].toStdString();
        const SGoodsRecord goods = StoredGoods(row == 0 ? a : b);
        EXPECT_EQ(goods.UploadStatus, 300);
        EXPECT_TRUE(goods.Description.contains(QStringLiteral("file:///")));
        EXPECT_EQ(ItemsTitled(goods.Title), 0);
    }
}

TEST_F(UploadRunTest, RefusalsByTheirCodes) {
    // The stand-in's network.ini names the codes of its refusals as the two settings.
    const auto network = GetNetworkCfg();
    ASSERT_TRUE(network->AuctionWSServer.RetOldGoods.endsWith(QStringLiteral(":RET_OLD_GOODS")));
    ASSERT_TRUE(network->AuctionWSServer.RetGoodsDeleted.endsWith(QStringLiteral(":RET_GOODS_DELETED")));
    const QString skuKeys = QStringLiteral("传入sku的properties的key组合不匹配");
    struct Case {
        const char* name;
        nlohmann::json fault;
        int32_t state;
        uint32_t group;
        QString text;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"still has bids",
         {{"kind", "refuse_item"}, {"reason", "old_goods"}},
         UploadRowRefused,
         kErrorKind,
         QStringLiteral("宝贝已有出价，不能修改"),
         true},
        {"deleted on the marketplace",
         {{"kind", "refuse_item"}, {"reason", "goods_deleted"}},
         UploadRowFailed,
         kDustbinKind,
         QStringLiteral("宝贝已被删除"),
         false},
        {"SKU keys",
         {{"kind", "error_answer"},
          {"method", "zanvel.item.vip.add"},
          {"code", 15},
          {"sub_code", "isv.item-add-service-error:SKU"},
          {"msg", skuKeys.toStdString()}},
         UploadRowFailed,
         kErrorKind,
         skuKeys + QStringLiteral("子错误: 不支持自定义销售属性的宝贝编辑sku"),
         false},
    };
    int item = 0;
    for (const Case& c : cases) {
        const int64_t rowId = NewGoods(QStringLiteral("拒绝 代码 %1").arg(item), item);
        ++item;
        nlohmann::json fault = c.fault;
        fault["count"] = 1;
        AddFault(fault);
        auto run = MakeRun();
        ASSERT_TRUE(Upload(*run)) << c.name;
        EXPECT_EQ(run->RowStates(), std::vector<int32_t>{c.state}) << c.name;
        EXPECT_EQ(run->RowTexts()[0], c.text) << c.name;
        EXPECT_EQ(run->Refused(), c.refused) << c.name;
        EXPECT_EQ(GroupKindOf(rowId), QString::number(c.group)) << c.name;
        const SGoodsRecord goods = StoredGoods(rowId);
        EXPECT_EQ(goods.SyncStatus, 0) << c.name;
        EXPECT_EQ(goods.UploadStatus, 300) << c.name;
        EXPECT_EQ(goods.UploadFailedMsg, c.text) << c.name;
    }
}

}  // namespace

}  // namespace live

namespace live {

namespace {

// What of a picture row comes back from the marketplace: its kind, place, property and content (its file
// is named by the digest of its content).
using PictureKey = std::tuple<int32_t, int32_t, QString, QString>;

std::vector<PictureKey> PictureKeys(const std::vector<SPicUnit>& pictures) {
    std::vector<PictureKey> keys;
    for (const SPicUnit& p : pictures)
        if (p.ImgStatus != 3)
            keys.emplace_back(p.Type, p.PicIndex, p.Properties, p.Name);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::map<QString, std::pair<int32_t, double>> SkuKeys(const std::vector<SSkuUnit>& skus) {
    std::map<QString, std::pair<int32_t, double>> keys;
    for (const SSkuUnit& sku : skus)
        keys[sku.Properties] = {sku.Quantity, sku.Price};
    return keys;
}

std::set<int64_t> VideoIds(const std::vector<SVideoUnit>& videos) {
    std::set<int64_t> ids;
    for (const SVideoUnit& video : videos)
        if (video.VideoStatus != VideoToDelete)
            ids.insert(video.VideoId);
    return ids;
}

// A goods edited here (title, price, SKU quantities, its main and property pictures, a video and a
// description with two pictures of the member's folder) is published and then downloaded again into a
// new row: what comes back is what was sent, and the description's pictures sit at their addresses in
// the picture space.
TEST_F(UploadRunTest, AnUploadedGoodsDownloadsBackAsItWasEdited) {
    // The member may show five main and five property pictures, as its login tells.
    SUserInfo info = user->GetUserInfo();
    info.PicCount = 5;
    info.SkuPicCount = 5;
    user->SetUserInfo(info);
    // A shop item with SKUs, pictures and a video.
    UseShop(60);
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    int chosen = -1;
    for (int i = 0; i < int(shop.size()) && chosen < 0; ++i) {
        const SDownloaded d = Download(QString(), shop[size_t(i)].num_iid);
        if (!d.skus.empty() && !d.videos.empty() && !d.pictures.empty())
            chosen = i;
    }
    ASSERT_GE(chosen, 0) << "the generated shop has an item with SKUs, pictures and a video";
    const QString first = PictureFile(QStringLiteral("back1.png"), Qt::red);
    const QString second = PictureFile(QStringLiteral("back2.png"), Qt::blue);
    const int64_t rowId = NewGoods(QStringLiteral("往返 宝贝 编辑后"), chosen);

    SGoodsRecord edited = StoredGoods(rowId);
    edited.Price = 123.45;
    edited.Description = QStringLiteral("<p>往返</p><img src=\"%1\"><p>中</p><img src=\"%2\">").arg(first, second);
    std::vector<SSkuUnit> skus;
    Store().GetSkuUnitsByGoodsId(edited.ClientId, skus);
    ASSERT_FALSE(skus.empty());
    int32_t quantity = 0;
    for (SSkuUnit& sku : skus) {
        sku.Quantity += 7;
        quantity += sku.Quantity;
        Store().UpdateOrInsertSkuUnit(sku);
    }
    edited.Quantity = quantity;
    Store().UpdateAGoods(edited);

    auto run = MakeRun();
    ASSERT_TRUE(Upload(*run));
    ASSERT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << run->RowTexts()[0].toStdString();
    const SGoodsRecord sent = StoredGoods(rowId);
    ASSERT_GT(sent.NumberId, 0);
    std::vector<SPicUnit> sentPictures;
    Store().GetPicUnitProperty(sent.ClientId, sentPictures);
    std::vector<SSkuUnit> sentSkus;
    Store().GetSkuUnitsByGoodsId(sent.ClientId, sentSkus);
    std::vector<SVideoUnit> sentVideos;
    Store().GetVideoUnits(sent.ClientId, sentVideos);

    SDownloaded back = Download(QString(), sent.NumberId);
    ASSERT_EQ(back.code, QStringLiteral("1000")) << back.message.toStdString();
    const int64_t backRow = StoreDownloaded(back, Store().GetSpecialGroupId(kStockKind));
    const SGoodsRecord stored = StoredGoods(backRow);
    EXPECT_NE(backRow, rowId);
    EXPECT_EQ(stored.Title, QStringLiteral("往返 宝贝 编辑后"));
    EXPECT_DOUBLE_EQ(stored.Price, 123.45);
    EXPECT_EQ(stored.Quantity, quantity);
    EXPECT_EQ(stored.CategoryId, sent.CategoryId);
    EXPECT_EQ(stored.ServerId, sent.ServerId);
    EXPECT_EQ(stored.Description, sent.Description);
    EXPECT_EQ(SkuKeys(back.skus), SkuKeys(sentSkus));
    EXPECT_EQ(PictureKeys(back.pictures), PictureKeys(sentPictures));
    EXPECT_EQ(VideoIds(back.videos), VideoIds(sentVideos));

    // The description's two pictures were moved into the space and are served from there as they were.
    EXPECT_FALSE(sent.Description.contains(QStringLiteral("file:"), Qt::CaseInsensitive));
    const QString host = QString::fromStdString(Sandbox().BaseUrl()) + QStringLiteral("/imgextra/");
    EXPECT_EQ(sent.Description.count(host), 2) << sent.Description.toStdString();
    EXPECT_EQ(MethodRequests("zanvel.picture.upload").size(), 2u);
}

// What meets the check of a description picture's copy that the picture map already knows.
enum class EUploadCopyCheck { Refused, SessionEnded, Deleted, HostFailing, HostSlow, HostSaysGone };

struct SUploadCopyCase {
    const char* name;
    EUploadCopyCheck check;
    bool addressOnly;  // the map knows the copy only by its address, as rows of older versions do
    bool sentAgain;    // the answer said the copy is gone: the picture goes up afresh with its goods
};

// A size chart shown by two goods: the second takes the first one's copy in the space once it is checked.
// A check refused or left without an answer says nothing of the copy, which the space may still hold: the
// goods waits with a text that says so, the space keeps one copy and the map its row, and the next run,
// whose check is answered, takes the copy. Only "deleted" (or the address answering 404) sends it again.
TEST_F(UploadRunTest, ACopyWhoseCheckGotNoAnswerHoldsItsGoodsBackAndIsNeverSentTwice) {
    const SUploadCopyCase cases[] = {
        {"the check refused", EUploadCopyCheck::Refused, false, false},
        {"the session ended", EUploadCopyCheck::SessionEnded, false, false},
        {"the copy deleted", EUploadCopyCheck::Deleted, false, true},
        {"the address answering 503", EUploadCopyCheck::HostFailing, true, false},
        {"the address timing out", EUploadCopyCheck::HostSlow, true, false},
        {"the address answering 404", EUploadCopyCheck::HostSaysGone, true, true},
    };
    const auto uploads = [] { return MethodRequests("zanvel.picture.upload").size(); };
    CPicturesDB& map = *user->GetPicturesDB();
    int n = 0;
    for (const SUploadCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = PictureFile(QStringLiteral("chart%1.png").arg(n), QColor::fromHsv(40 * n, 200, 200));
        const QString fileName = QFileInfo(LocalPathOfFileUrl(picture)).fileName();
        const QString md5 = GetFileMD5(LocalPathOfFileUrl(picture));
        const int64_t first = NewGoods(QStringLiteral("尺码表 甲 %1").arg(n), 2 * n);
        const QString title = QStringLiteral("尺码表 乙 %1").arg(n);
        const int secondItem = 2 * n + 1;
        ++n;
        SetDescription(first, QStringLiteral("<img src=\"%1\">").arg(picture));
        auto put = MakeRun();
        ASSERT_TRUE(Upload(*put));
        ASSERT_EQ(put->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << put->RowTexts()[0].toStdString();
        SPictureRecord copy;
        ASSERT_TRUE(map.GetPicFromMd5(md5, copy));
        ASSERT_GT(copy.picture_id, 0);
        if (c.addressOnly) {
            copy.picture_id = 0;
            map.InsertPic(copy);
        }
        const int64_t second = NewGoods(title, secondItem);
        SetDescription(second, QStringLiteral("<p>尺码</p><img src=\"%1\">").arg(picture));
        const size_t uploadsBefore = uploads();
        const int64_t left = SpaceLeft();
        const QString spacePath = copy.newpath.mid(copy.newpath.indexOf(QStringLiteral("/imgextra/")) + 10);
        const CNetworkCfg settings = *GetNetworkCfg();
        switch (c.check) {
        case EUploadCopyCheck::Refused:
            AddFault({{"kind", "error_answer"},
                      {"method", "zanvel.picture.get"},
                      {"code", 7},
                      {"msg", "App Call Limited"},
                      {"count", -1}});
            break;
        case EUploadCopyCheck::SessionEnded:
            AddFault({{"kind", "error_answer"},
                      {"method", "zanvel.picture.get"},
                      {"code", 27},
                      {"msg", "Invalid session"},
                      {"count", -1}});
            break;
        case EUploadCopyCheck::Deleted: {
            QString code, message;
            GetWebKissPictures()->DeleteSpacePictures(QString::number(copy.picture_id), code, message);
            ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
            break;
        }
        case EUploadCopyCheck::HostFailing:
            AddFault({{"kind", "http_status"}, {"status", 503}, {"path", "/imgextra/"}, {"count", -1}});
            break;
        case EUploadCopyCheck::HostSlow: {
            // The picture host answers long after the client's time-outs.
            auto* quick = new CNetworkCfg(settings);
            quick->HttpOption.ConnectTimeout = 300;
            quick->HttpOption.SendTimeout = 300;
            quick->HttpOption.RecvTimeout = 300;
            CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(quick);
            AddFault({{"kind", "delay"}, {"ms", 2500}, {"path", "/imgextra/"}, {"count", 1}});
            break;
        }
        case EUploadCopyCheck::HostSaysGone:
            AddFault({{"kind", "missing_picture"}, {"picture", spacePath.toStdString()}, {"count", 1}});
            break;
        }
        auto run = MakeRun();
        ASSERT_TRUE(Upload(*run));
        Sandbox().ClearFaults();
        CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(new CNetworkCfg(settings));

        SPictureRecord row;
        if (c.sentAgain) {
            EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << run->RowTexts()[0].toStdString();
            EXPECT_EQ(uploads(), uploadsBefore + 1);
            ASSERT_TRUE(map.GetPicFromMd5(md5, row));
            EXPECT_NE(row.newpath, copy.newpath);
            EXPECT_TRUE(StoredGoods(second).Description.contains(row.newpath));
            EXPECT_EQ(ItemsTitled(title), 1);
            continue;
        }
        EXPECT_EQ(run->RowStates(), std::vector<int32_t>{UploadRowFailed});
        EXPECT_TRUE(run->RowTexts()[0].contains(FormatMessageText(&SMessageTexts::SpaceCopyUnchecked, {fileName})))
            << run->RowTexts()[0].toStdString();
        EXPECT_EQ(uploads(), uploadsBefore);
        EXPECT_EQ(SpaceLeft(), left);
        ASSERT_TRUE(map.GetPicFromMd5(md5, row));
        EXPECT_EQ(row.picture_id, copy.picture_id);
        EXPECT_EQ(row.newpath, copy.newpath);
        const SGoodsRecord held = StoredGoods(second);
        EXPECT_TRUE(held.Description.contains(picture)) << held.Description.toStdString();
        EXPECT_EQ(held.UploadStatus, 300);
        EXPECT_EQ(ItemsTitled(title), 0);

        // Marked again, as the seller does with a goods that failed.
        Store().SetGoodsSyncStatus({second}, 1);
        auto again = MakeRun();
        if (again->Records().size() != 1u) {
            ADD_FAILURE() << "the goods is no longer to upload";
            continue;
        }
        ASSERT_TRUE(Upload(*again));
        EXPECT_EQ(again->RowStates(), std::vector<int32_t>{UploadRowUploaded}) << again->RowTexts()[0].toStdString();
        EXPECT_EQ(uploads(), uploadsBefore);
        EXPECT_EQ(SpaceLeft(), left);
        EXPECT_TRUE(StoredGoods(second).Description.contains(copy.newpath));
        EXPECT_EQ(ItemsTitled(title), 1);
    }
}

// The name the SKUs give the value of `pair` ("pid:vid"): the value of its "pid:vid:property:value" entry.
QString SkuValueName(const std::vector<QString>& names, const QString& pair) {
    for (const QString& list : names)
        for (const QString& entry : list.split(u';'))
            if (entry.startsWith(pair + u':'))
                return entry.section(u':', 3);
    return QString();
}

std::vector<QString> LocalSkuNames(CUserDB& store, const QString& clientId) {
    std::vector<SSkuUnit> skus;
    store.GetSkuUnitsByGoodsId(clientId, skus);
    std::vector<QString> names;
    for (const SSkuUnit& sku : skus)
        names.push_back(sku.Properties_name);
    return names;
}

std::vector<QString> MarketSkuNames(const ZopItem& item) {
    std::vector<QString> names;
    for (const ZopItemSku& sku : item.skus)
        names.push_back(sku.properties_name);
    return names;
}

// The alias text with the entry of `pair` (replaced or added) naming it `name`.
QString WithAlias(const QString& aliases, const QString& pair, const QString& name) {
    QStringList entries;
    for (const QString& entry : aliases.split(u';', Qt::SkipEmptyParts))
        if (!entry.startsWith(pair + u':'))
            entries << entry;
    entries << pair + u':' + name;
    return entries.join(u';');
}

// A downloaded goods of the shop whose SKUs name a value of `pid`, the seller's own (`own`) or the
// marketplace's: its row, item and that value's pair.
struct SGoodsWithValue {
    int64_t rowId = 0;
    int64_t numIid = 0;
    QString pair;
};

std::vector<SGoodsWithValue> GoodsWithValues(CUserDB& store, const std::vector<ZopItemIdRecord>& shop, bool own,
                                             size_t wanted) {
    std::vector<SGoodsWithValue> found;
    for (const ZopItemIdRecord& listed : shop) {
        if (found.size() == wanted)
            break;
        std::vector<int64_t> rows;
        store.GetRowIdByNumberID(listed.num_iid, rows);
        if (rows.size() != 1)
            continue;
        std::vector<SGoodsRecord> records;
        store.GetGoodsDetailsInfo(rows, records);
        if (records.size() != 1)
            continue;
        std::vector<SSkuUnit> skus;
        store.GetSkuUnitsByGoodsId(records.front().ClientId, skus);
        for (const SSkuUnit& sku : skus)
            for (const QString& pair : sku.Properties.split(u';'))
                if (pair.startsWith(u"1627207:") && pair.contains(u":-") == own &&
                    !SkuValueName({sku.Properties_name}, pair).isEmpty() &&
                    (found.empty() || found.back().rowId != rows.front()))
                    found.push_back({rows.front(), listed.num_iid, pair});
    }
    return found;
}

// After an upload the local copy is what the marketplace holds: the marketplace names a value of its own
// by the alias the seller gave it, and the goods' SKUs show that name right after the upload, with the
// item's modification time. When the item could not be read back, the copy keeps no time and the next
// download fetches it, where the name shows; an item changed on the marketplace later is fetched again.
TEST_F(UploadRunTest, AfterAnUploadTheLocalCopyIsWhatTheMarketplaceHoldsAndTheNextDownloadShowsWhatDiffers) {
    UseShop(40);
    std::unique_ptr<CDownloadRun> download = SyncTest::MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    QString code;
    const std::vector<ZopItemIdRecord> shop = ListShop(code);
    const std::vector<SGoodsWithValue> goods = GoodsWithValues(Store(), shop, false, 2);
    ASSERT_EQ(goods.size(), 2u) << "two goods whose SKUs name a colour of the marketplace";
    const QString alias = QStringLiteral("店主改名红");
    const auto renameAndUpload = [&](const SGoodsWithValue& g) {
        SGoodsRecord record = StoredGoods(g.rowId);
        ASSERT_NE(SkuValueName(LocalSkuNames(Store(), record.ClientId), g.pair), alias);
        record.Properties_alias = WithAlias(record.Properties_alias, g.pair, alias);
        UploadChanged(g.rowId, record);
    };

    // Read back: the SKUs' names and the time are the marketplace's at once.
    Sandbox().ClearRequests();
    ASSERT_NO_FATAL_FAILURE(renameAndUpload(goods[0]));
    EXPECT_EQ(MethodRequests("zanvel.item.get").size(), 1u) << "one look-up, never a resend";
    EXPECT_EQ(MethodRequests("zanvel.item.vip.update").size(), 1u);
    const ZopItem first = MarketItem(goods[0].numIid);
    ASSERT_EQ(SkuValueName(MarketSkuNames(first), goods[0].pair), alias) << "the marketplace names it by its alias";
    const SGoodsRecord firstCopy = StoredGoods(goods[0].rowId);
    EXPECT_EQ(SkuValueName(LocalSkuNames(Store(), firstCopy.ClientId), goods[0].pair), alias);
    EXPECT_EQ(LocalSkuNames(Store(), firstCopy.ClientId), MarketSkuNames(first));
    EXPECT_EQ(firstCopy.LastModifyTime, first.modified);
    EXPECT_EQ(firstCopy.UploadStatus, int32_t(GoodsInStep));

    // Not read back: the copy keeps what was sent and no time.
    AddFault({{"kind", "error_answer"},
              {"method", "zanvel.item.get"},
              {"code", 530},
              {"sub_msg", "商品暂时不能读取"},
              {"count", 1}});
    ASSERT_NO_FATAL_FAILURE(renameAndUpload(goods[1]));
    const SGoodsRecord secondCopy = StoredGoods(goods[1].rowId);
    EXPECT_TRUE(secondCopy.LastModifyTime.isEmpty()) << secondCopy.LastModifyTime.toStdString();
    EXPECT_NE(SkuValueName(LocalSkuNames(Store(), secondCopy.ClientId), goods[1].pair), alias);

    // The next download fetches that goods alone, and its copy shows the marketplace's names.
    Sandbox().ClearRequests();
    download = SyncTest::MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    const std::vector<nlohmann::json> fetched = MethodRequests("zanvel.item.get");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]["params"].value("num_iid", std::string()), std::to_string(goods[1].numIid));
    EXPECT_EQ(SkuValueName(LocalSkuNames(Store(), secondCopy.ClientId), goods[1].pair), alias);
    EXPECT_EQ(StoredGoods(goods[1].rowId).LastModifyTime, MarketItem(goods[1].numIid).modified);

    // Changed on the marketplace after the upload: the next download shows it.
    const QString later = QDateTime::fromString(first.modified, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              .addSecs(60)
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ChangeItem(goods[0].numIid, {{"title", "市场上改过的标题"}, {"modified", later.toStdString()}});
    download = SyncTest::MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    EXPECT_EQ(StoredGoods(goods[0].rowId).Title, QStringLiteral("市场上改过的标题"));
}

// The seller renames a value of their own that the item's alias also names (the marketplace names a
// value by its alias first): the upload sends the new name in both, so the old alias never wins, and the
// local copy read back holds the new name.
TEST_F(UploadRunTest, ASellerValueRenamedLocallyIsNamedSoOnTheMarketplaceAlsoWhereAnAliasNamedIt) {
    UseShop(40);
    std::unique_ptr<CDownloadRun> download = SyncTest::MakeRun();
    ASSERT_TRUE(RunDownload(*download));
    QString code;
    const std::vector<SGoodsWithValue> goods = GoodsWithValues(Store(), ListShop(code), true, 1);
    ASSERT_EQ(goods.size(), 1u) << "a goods whose SKUs name a colour of the seller's own";
    const SGoodsWithValue& g = goods.front();
    SGoodsRecord record = StoredGoods(g.rowId);
    std::vector<SSkuUnit> skus;
    Store().GetSkuUnitsByGoodsId(record.ClientId, skus);
    const QString oldName = SkuValueName(LocalSkuNames(Store(), record.ClientId), g.pair);
    const QString newName = QStringLiteral("改名后的天蓝");
    // The alias names the value by its old name, as a marketplace that keeps the seller's values by their
    // aliases gives it.
    record.Properties_alias = WithAlias(record.Properties_alias, g.pair, oldName);
    for (SSkuUnit& sku : skus) {
        QStringList entries = sku.Properties_name.split(u';');
        for (QString& entry : entries)
            if (entry.startsWith(g.pair + u':'))
                entry = entry.section(u':', 0, 2) + u':' + newName;
        sku.Properties_name = entries.join(u';');
    }
    Store().ReplaceSkuUnits(record.ClientId, skus);
    ASSERT_NO_FATAL_FAILURE(UploadChanged(g.rowId, record));

    const ZopItem market = MarketItem(g.numIid);
    EXPECT_EQ(SkuValueName(MarketSkuNames(market), g.pair), newName);
    EXPECT_TRUE(market.property_alias.split(u';').contains(g.pair + u':' + newName))
        << market.property_alias.toStdString();
    const SGoodsRecord copy = StoredGoods(g.rowId);
    EXPECT_EQ(SkuValueName(LocalSkuNames(Store(), copy.ClientId), g.pair), newName);
    EXPECT_EQ(copy.Properties_alias, market.property_alias);
}

}  // namespace

}  // namespace live
