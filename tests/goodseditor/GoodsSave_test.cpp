/*
 * Checks how an edited goods page reaches the store in two steps: PrepareGoodsSave reads the
 * stored row, builds the record to be stored and collects the check report, and CommitGoodsSave
 * then writes rows and picture files. The tests store goods through the fixture, derive page
 * values with PageFor, change them, and read the store or the picture folder back. The page values
 * go in and out: a successful commit updates their pictures, so a test can edit the same values
 * and save again. Several tests change the store between the two steps, because the commit has to
 * cope with whatever the store holds by then.
 */
#include "goodseditor/GoodsSave.h"

#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/TextFormat.h"
#include "tests/database/DamagedStorePages.h"
#include "tests/goodseditor/EditorStoreFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using test::TestNick;

class GoodsSaveTest : public test::EditorStoreTest {
protected:
    // Prepares and commits as the editor does after a Yes; the failure text when either step fails.
    QString Save(SBasicPageValues& values) {
        // The report in prepared.Errors is not looked at here, so a page with complaints is still
        // committed, as after the seller's Yes.
        SPreparedGoodsSave prepared;
        QString failure;
        if (!PrepareGoodsSave(values, prepared, failure))
            return failure;
        // The return value is dropped because the failure text carries the outcome: callers
        // compare the result with an empty string to see that the save went through.
        CommitGoodsSave(values, failure);
        return failure;
    }

    // A missing row is noted with EXPECT and a default record is returned. ASSERT cannot be used
    // here, since it returns without a value and this function has to return a record.
    SGoodsRecord Stored(const QString& clientId) {
        SGoodsRecord record;
        int64_t rowId = 0;
        EXPECT_TRUE(store->GetGoodsByClientId(clientId, record, rowId));
        return record;
    }

    // A goods without picture rows gives an empty vector, which the tests use to see that a row
    // has gone.
    std::vector<SPicUnit> StoredPictures(const QString& clientId) {
        std::vector<SPicUnit> pictures;
        store->GetPicUnitProperty(clientId, pictures);
        return pictures;
    }

    // A picture just chosen on the page: Name holds the full path of the local file and the status
    // is 0. The commit turns such an entry into a stored one, with the content's MD5 as Name and
    // status 2.
    static SPicUnit NewLocal(const QString& path) {
        SPicUnit picture;
        picture.Name = path;
        picture.ImgStatus = 0;
        return picture;
    }
};

// The second goods is there to show that the save touches one row only. The fields compared with
// the first record were either not edited by this test or left open on the page.
TEST_F(GoodsSaveTest, SaveWritesWhatThePageSetsOverTheStoredRowAndLeavesTheOtherGoods) {
    const SGoodsRecord first = StoreGoods(1);
    const SGoodsRecord second = StoreGoods(2);
    const QStringList before = Rows();
    SBasicPageValues values = PageFor(first);
    // The blanks around the title are meant to be trimmed: the stored title and the one expected
    // below have none.
    values.Title = QStringLiteral(" 新标题 ");
    values.PriceText = QStringLiteral("35.50");
    values.Duration = -1;  // differing between the goods: no selection
    values.PostPageId = -1;
    values.Payer = 2;

    SPreparedGoodsSave prepared;
    QString failure;
    // A complaint in the report does not make this step fail. It returns true with the picture
    // complaint in prepared.Errors, and false is kept for cases where the save cannot go on.
    ASSERT_TRUE(PrepareGoodsSave(values, prepared, failure)) << failure.toStdString();
    // The checks saw the row as it will be stored: it has no picture yet.
    EXPECT_EQ(prepared.Errors,
              FormatText(CMainLanguage::BuiltIn().Messages.Err_BscEdt_PictureNotBeFound, QString(), {1}));
    ASSERT_TRUE(CommitGoodsSave(values, failure)) << failure.toStdString();

    const SGoodsRecord saved = Stored(first.ClientId);
    EXPECT_EQ(saved.Title, QStringLiteral("新标题"));
    EXPECT_DOUBLE_EQ(saved.Price, 35.5);
    EXPECT_EQ(saved.UploadStatus, 200);
    // Kept: the marketplace's ids, the upload mark, the group, what other tabs edit, what the page left open.
    EXPECT_EQ(saved.ServerId, first.ServerId);
    EXPECT_EQ(saved.NumberId, first.NumberId);
    EXPECT_EQ(saved.SyncStatus, first.SyncStatus);
    EXPECT_EQ(saved.GoodsGroupId, first.GoodsGroupId);
    EXPECT_EQ(saved.otherInfo, first.otherInfo);
    EXPECT_EQ(saved.Description, first.Description);
    EXPECT_EQ(saved.Properties_alias, first.Properties_alias);
    // The page held -1 for this field and the next one. The stored value has to survive, so -1
    // must be skipped and not written as a number.
    EXPECT_EQ(saved.Duration, first.Duration);
    EXPECT_EQ(saved.PostPageId, first.PostPageId);
    EXPECT_EQ(saved.LastModifyTime, first.LastModifyTime);
    EXPECT_EQ(saved.Rebate, first.Rebate);
    const QStringList after = Rows();
    // This must stop the test on a mismatch, because the next line indexes the list.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1], before[1]);  // the second goods
    EXPECT_EQ(Stored(second.ClientId).Title, second.Title);
}

// The commit has to lay the page's edits over the row as it is at that moment. Writing back the
// record read during the checks would wipe the ids and the time that the upload stored in between.
TEST_F(GoodsSaveTest, WhatAnUploadStoredWhileTheSellerReadTheReportIsKept) {
    const SGoodsRecord goods = StoreGoods(1);
    SBasicPageValues values = PageFor(goods);
    values.Title = QStringLiteral("改过的标题");
    SPreparedGoodsSave prepared;
    QString failure;
    ASSERT_TRUE(PrepareGoodsSave(values, prepared, failure));
    // The upload's two writes: the ids the moment the item was added, then its outcome.
    SGoodsRecord uploaded;
    int64_t rowId = 0;
    // This read is only needed for the row id, by which the two upload writes find their row.
    ASSERT_TRUE(store->GetGoodsByClientId(goods.ClientId, uploaded, rowId));
    store->SetAddedGoodsIds(rowId, QStringLiteral("S900"), 900);
    store->SetGoodsUploaded(rowId, QStringLiteral("2026-01-02 03:04:05"));
    ASSERT_TRUE(CommitGoodsSave(values, failure)) << failure.toStdString();
    const SGoodsRecord saved = Stored(goods.ClientId);
    EXPECT_EQ(saved.Title, QStringLiteral("改过的标题"));
    // The next upload updates item 900 instead of adding a second one.
    EXPECT_EQ(saved.ServerId, QStringLiteral("S900"));
    EXPECT_EQ(saved.NumberId, 900);
    EXPECT_EQ(saved.LastModifyTime, QStringLiteral("2026-01-02 03:04:05"));
}

// A description without visible text gives way to the one of the applied relation, while the
// seller's own text wins over it. With neither, an empty description is stored, even where the
// page held an empty paragraph.
TEST_F(GoodsSaveTest, AnEmptyDescriptionTakesTheAppliedRelationsDescription) {
    const QString relation = QStringLiteral("<p>星河 H1 降噪耳机，主动降噪，续航三十小时</p>");
    struct Case {
        const char* name;
        QString description;
        std::optional<QString> relationDescription;  // none: the property editor is not shown
        QString stored;
    };
    // An empty relation description and a missing property editor are separate cases with the same
    // outcome, an empty stored text. In the last case the control byte between the words becomes a
    // space, so the taken text is cleaned on its way to the store.
    const Case cases[] = {
        {"empty", QString(), relation, relation},
        {"empty paragraph", QStringLiteral("<P>&nbsp;</P>"), relation, relation},
        {"own text kept", QStringLiteral("<p>自己写的描述，十个字节以上</p>"), relation,
         QStringLiteral("<p>自己写的描述，十个字节以上</p>")},
        {"no relation", QStringLiteral("<P>&nbsp;</P>"), QString(), QString()},
        {"no property editor", QString(), std::nullopt, QString()},
        {"control bytes replaced", QString(), QStringLiteral("<p>降噪\x01耳机，主动降噪，续航三十小时</p>"),
         QStringLiteral("<p>降噪 耳机，主动降噪，续航三十小时</p>")},
    };
    const QString& tooShortLine = CMainLanguage::BuiltIn().Messages.DescrpTooShort;
    // Drops everything up to the first space of the message, so that the search does not depend on
    // how the report begins the line. Without a space indexOf gives -1, mid starts at 0 and the
    // whole line is kept.
    const QString tooShort = tooShortLine.mid(tooShortLine.indexOf(u' ') + 1).trimmed();
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a goods of its own, so a description stored by one case cannot satisfy
        // the next.
        const SGoodsRecord goods = StoreGoods(++seed);
        SBasicPageValues values = PageFor(goods);
        values.Description = c.description;
        if (c.relationDescription) {
            // The properties are copied from the stored goods, so the relation's description is
            // the only thing the editor adds.
            SPropertyEditorValues editor;
            editor.Properties = goods.PropertiesBytes();
            editor.InputPropIds = goods.InputPropIds;
            editor.InputPropStr = goods.InputPropStr;
            editor.RelationDescription = *c.relationDescription;
            values.PropertyEditor = editor;
        }
        SPreparedGoodsSave prepared;
        QString failure;
        ASSERT_TRUE(PrepareGoodsSave(values, prepared, failure)) << failure.toStdString();
        // The checks see the description that is stored: a taken one is long enough.
        EXPECT_EQ(prepared.Record.Description, c.stored);
        // The complaint is expected exactly when nothing is stored. The empty page description of
        // the first case therefore raises none, since the relation's text has already taken its
        // place.
        EXPECT_EQ(prepared.Errors.contains(tooShort), c.stored.isEmpty()) << prepared.Errors.toStdString();
        ASSERT_TRUE(CommitGoodsSave(values, failure)) << failure.toStdString();
        EXPECT_EQ(Stored(goods.ClientId).Description, c.stored);
    }
}

TEST_F(GoodsSaveTest, NewPicturesAreCopiedOncePerContentUnderTheirMd5AndNameTheirRows) {
    const SGoodsRecord goods = StoreGoods(1);
    // The length is given explicitly: three leading bytes and the eight characters of the text
    // make 11.
    const QByteArray content("\xFF\xD8\xFF picture", 11);
    const QString a = ChosenFile(QStringLiteral("a.jpg"), content);
    const QString b = ChosenFile(QStringLiteral("b.jpg"), content);
    // One hash serves for both files, because a.jpg and b.jpg hold the same bytes.
    const QString md5 = GetFileMD5(a);
    SBasicPageValues values = PageFor(goods);
    values.Pictures = std::map<int32_t, SPicUnit>{{0, NewLocal(a)}, {1, NewLocal(b)}};
    ASSERT_EQ(Save(values), QString());

    // Two rows but a single file: the file is named after its content, so the second copy falls on
    // the first.
    EXPECT_EQ(PictureFolderFiles(), QStringList{md5 + QStringLiteral(".zvi")});
    const std::vector<SPicUnit> rows = StoredPictures(goods.ClientId);
    ASSERT_EQ(rows.size(), 2u);
    for (const SPicUnit& row : rows) {
        EXPECT_EQ(row.Name, md5);
        EXPECT_EQ(row.ImgStatus, 2);
        EXPECT_EQ(row.PicClientId.size(), 32);
    }
    // The rows share a file but not an identity, so each picture can later be cleared or uploaded
    // by itself.
    EXPECT_NE(rows[0].PicClientId, rows[1].PicClientId);
    // The page now names the stored picture in place of the local path. A further save of the same
    // values then starts from what is in the store.
    EXPECT_EQ(values.Pictures->at(0).Name, md5);
    EXPECT_EQ(values.LoadedPictureNames, (std::map<int32_t, QString>{{0, md5}, {1, md5}}));
}

// A picture file is shared by the goods whose rows name it. The test follows one file through its
// users: it must outlive the first goods' row and a row kept with a clear mark, and go with the
// last row.
TEST_F(GoodsSaveTest, AClearedPictureKeepsAFileAnotherGoodsUsesAndAnUploadedOneStaysMarked) {
    const SGoodsRecord first = StoreGoods(1);
    const SGoodsRecord second = StoreGoods(2);
    const QString path = ChosenFile(QStringLiteral("shared.jpg"), QByteArray("\x89PNG shared", 10));
    SBasicPageValues one = PageFor(first);
    one.Pictures = std::map<int32_t, SPicUnit>{{0, NewLocal(path)}};
    ASSERT_EQ(Save(one), QString());
    SBasicPageValues two = PageFor(second);
    two.Pictures = std::map<int32_t, SPicUnit>{{0, NewLocal(path)}};
    ASSERT_EQ(Save(two), QString());
    // After the first save Name is the MD5, from which the path in the picture folder is made.
    // Both goods chose the same source, so this is the file of the second one too.
    const QString file = GetGoodsPictureFile(TestNick(), one.Pictures->at(0).Name);
    ASSERT_TRUE(QFileInfo::exists(file));

    // Cleared on the first goods, never uploaded: its row goes, the file stays for the second.
    one.Pictures->at(0).ImgStatus = 3;
    ASSERT_EQ(Save(one), QString());
    EXPECT_TRUE(StoredPictures(first.ClientId).empty());
    // The entry leaves the page together with its row.
    EXPECT_TRUE(one.Pictures->empty());
    EXPECT_TRUE(QFileInfo::exists(file));

    // Cleared on the second after an upload: the row stays marked for the next upload, and so the file.
    two.Pictures->at(0).ImgStatus = 3;
    two.Pictures->at(0).PicServerId = QStringLiteral("P1");
    ASSERT_EQ(Save(two), QString());
    const std::vector<SPicUnit> rows = StoredPictures(second.ClientId);
    // Status 3 with a server id keeps the row, and the entry stays on the page as well: the code
    // further down reaches it with at(0), which would throw if it had gone.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ImgStatus, 3);
    EXPECT_TRUE(QFileInfo::exists(file));

    // Without a server id the last row goes and with it the file.
    two.Pictures->at(0).PicServerId.clear();
    ASSERT_EQ(Save(two), QString());
    EXPECT_TRUE(StoredPictures(second.ClientId).empty());
    // No row names the file any more, so it is deleted within the same save.
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Hiding the video tab does not remove a video by itself. It comes off when the page also holds a
// category other than the stored one.
TEST_F(GoodsSaveTest, AVideoIsStoredAndOneTheChosenCategoryDoesNotAllowIsRemoved) {
    const SGoodsRecord goods = StoreGoods(1);
    SVideoUnit video;
    video.VideoId = 77;
    video.VideoPreviewName = QStringLiteral("preview");
    video.VideoStatus = 0;
    SBasicPageValues values = PageFor(goods);
    values.Videos = std::map<int32_t, SVideoUnit>{{0, video}};
    ASSERT_EQ(Save(values), QString());
    std::vector<SVideoUnit> rows;
    store->GetVideoUnits(goods.ClientId, rows);
    ASSERT_EQ(rows.size(), 1u);
    // A new video follows the same path as a new picture: status 0 on the page becomes 2 in the
    // store, and the row gets a client id of 32 characters.
    EXPECT_EQ(rows[0].VideoStatus, 2);
    EXPECT_EQ(rows[0].VideoClientId.size(), 32);

    // The goods' own category without the video tab keeps the video the goods holds.
    values.VideoTabShown = false;
    ASSERT_EQ(Save(values), QString());
    // Emptied before each read, so that rows from the read before cannot pass for the current
    // ones.
    rows.clear();
    store->GetVideoUnits(goods.ClientId, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].VideoStatus, 2);

    // A category the seller chose without it takes it off.
    values.CategoryId = goods.CategoryId + 1;
    ASSERT_EQ(Save(values), QString());
    rows.clear();
    store->GetVideoUnits(goods.ClientId, rows);
    EXPECT_TRUE(rows.empty());
}

// Whatever stops the commit, the rows, the picture folder and the page must be as they were before
// it. Each case also holds one good new picture, so a file copied before the failure has to be
// taken back.
TEST_F(GoodsSaveTest, AFailingSaveNamesItsCauseAndWritesNothing) {
    const QString missing = test::ProcessDataRoot() + QStringLiteral("/chosen/missing.jpg");
    struct Case {
        const char* name;
        // Runs between the two steps, so the checks pass and the failure belongs to the commit
        // alone. It may change the page, the store or both.
        std::function<void(GoodsSaveTest&, SBasicPageValues&, const SGoodsRecord&)> between;  // after the checks
        // Empty when the exact wording is not fixed. The test then only asks for some text.
        QString failure;
    };
    const auto& messages = CMainLanguage::BuiltIn().Messages;
    const Case cases[] = {
        {"missing file",
         [&](GoodsSaveTest&, SBasicPageValues& v, const SGoodsRecord&) { (*v.Pictures)[2] = NewLocal(missing); },
         FormatText(messages.EditSaveFileMissing, QString(), {missing})},
        {"goods deleted meanwhile",
         [](GoodsSaveTest& t, SBasicPageValues&, const SGoodsRecord& g) {
             // The row is deleted through a second connection, closed before the commit runs, just
             // as if something else had changed the store file.
             sqlite3xx::SQLite3Database db = test::OpenStoreFile();
             db.Exec(QStringLiteral("DELETE FROM Goods WHERE ClientId = '%1'").arg(g.ClientId));
             db.Close();
             (void)t;
         },
         FormatText(messages.EditSaveGoodsDeleted, QString(), {QStringLiteral("新标题")})},
        {"store error after the picture rows",
         [](GoodsSaveTest&, SBasicPageValues& v, const SGoodsRecord&) {
             sqlite3xx::SQLite3Database db = test::OpenStoreFile();
             // In SQLite, ABORT undoes the failing statement but not the earlier ones of the same
             // transaction. Picture rows already written therefore go only if the commit rolls the
             // whole save back.
             db.Exec(
                 QStringLiteral("CREATE TRIGGER RefuseVideo BEFORE INSERT ON VideoUnit BEGIN "
                                "SELECT RAISE(ABORT, 'refused'); END"));
             db.Close();
             SVideoUnit video;
             video.VideoId = 5;
             video.VideoStatus = 0;
             v.Videos = std::map<int32_t, SVideoUnit>{{0, video}};
         },
         QString()},
    };
    const QString& tooShortLine = CMainLanguage::BuiltIn().Messages.DescrpTooShort;
    const QString tooShort = tooShortLine.mid(tooShortLine.indexOf(u' ') + 1).trimmed();
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SGoodsRecord goods = StoreGoods(++seed);
        SBasicPageValues values = PageFor(goods);
        values.Title = QStringLiteral("新标题");
        values.Pictures = std::map<int32_t, SPicUnit>{
            {0, NewLocal(ChosenFile(QStringLiteral("new.jpg"), QByteArray("\xFF\xD8\xFF new", 7)))}};
        SPreparedGoodsSave prepared;
        QString failure;
        ASSERT_TRUE(PrepareGoodsSave(values, prepared, failure));
        c.between(*this, values, goods);
        // Taken after the case's own change, so a row deleted there is not counted as a change
        // made by the commit.
        const QStringList before = Rows();
        // The commit takes the page values by reference and could alter them, so a copy is needed
        // to compare with.
        const SBasicPageValues edits = values;
        EXPECT_FALSE(CommitGoodsSave(values, failure));
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure);
        }
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_EQ(Rows(), before);
        EXPECT_TRUE(PictureFolderFiles().isEmpty());
        // The page keeps its edits for another try.
        EXPECT_EQ(values.Pictures->at(0).Name, edits.Pictures->at(0).Name);
        EXPECT_EQ(values.Pictures->at(0).ImgStatus, 0);
    }
}

// No goods is stored, so the client id finds no row and the first step already fails. The name in
// the message comes from the page's title, as there is no record to take it from.
TEST_F(GoodsSaveTest, AGoodsGoneBeforeTheChecksEndsSaveWithItsName) {
    SBasicPageValues values;
    values.ClientId = QStringLiteral("00000000000000000000000000000000");
    values.Title = QStringLiteral("不存在");
    SPreparedGoodsSave prepared;
    QString failure;
    EXPECT_FALSE(PrepareGoodsSave(values, prepared, failure));
    EXPECT_EQ(failure, FormatText(CMainLanguage::BuiltIn().Messages.EditSaveGoodsDeleted, QString(),
                                  {QStringLiteral("不存在")}));
}

// A goods whose row lies on a damaged page: the save names the damaged store in the seller's words, which
// name the repair, never the store's developer description, whether the read before the checks or the
// write after them meets the page; the goods on sound pages save as before.
TEST_F(GoodsSaveTest, ASaveThatMeetsADamagedPageNamesTheDamagedStore) {
    // Sixty goods are needed to spread the table over several leaf pages, so that damage to one
    // page hits some goods and spares others.
    std::vector<SBasicPageValues> pages;
    for (int seed = 1; seed <= 60; ++seed) {
        SGoodsRecord goods = StoreGoods(seed);
        pages.push_back(PageFor(goods));
        pages.back().Title = QStringLiteral("新标题 %1").arg(seed);
    }
    const std::vector<int64_t> leaves = test::StorePagesOf(*store, QStringLiteral("Goods"), QStringLiteral("leaf"));
    // With at least three leaves, the middle one chosen below has neighbours on both sides that
    // stay sound.
    ASSERT_GE(leaves.size(), 3u);
    // The size is asked while the store is still open, since the page is damaged after it has been
    // closed.
    const int64_t pageSize = test::StorePageBytes(*store);
    // Read before the damage: the commit then meets it.
    std::vector<SPreparedGoodsSave> prepared(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        QString failure;
        ASSERT_TRUE(PrepareGoodsSave(pages[i], prepared[i], failure)) << failure.toStdString();
    }
    // The member was given a pointer to the store, so it has to go first. The store is then
    // closed, and the damage is met when the reopened store reads the file.
    member.reset();
    store.reset();
    // For three leaves this is index 1, the middle one.
    test::FlipBitInStorePage(leaves[leaves.size() / 2], pageSize);
    store = test::OpenStore();
    member = std::make_unique<test::LoggedInWorkspaceMember>(store.get());

    const QString expected = FormatText(CMainLanguage::BuiltIn().Messages.EditSaveStoreFailed, QString(),
                                        {QString::fromUtf16(kDamagedStoreText)});
    int refusedByCommit = 0;
    int refusedByCheck = 0;
    for (SBasicPageValues& values : pages) {
        SCOPED_TRACE(values.ClientId.toStdString());
        // The commit may change the page values, so the check after a refusal works on an
        // untouched copy.
        SBasicPageValues again = values;
        QString failure;
        if (!CommitGoodsSave(values, failure)) {
            ++refusedByCommit;
            EXPECT_EQ(failure, expected);
            SPreparedGoodsSave checks;
            QString readFailure;
            EXPECT_FALSE(PrepareGoodsSave(again, checks, readFailure));
            EXPECT_EQ(readFailure, expected);
            refusedByCheck += readFailure == expected ? 1 : 0;
        }
    }
    // The two bounds keep the test meaningful: with no refusal the damage was never met, and with
    // sixty refusals the sound pages would have been lost too.
    EXPECT_GT(refusedByCommit, 0) << "no goods sat on the damaged page";
    EXPECT_LT(refusedByCommit, int(pages.size())) << "the goods on sound pages were refused too";
    // Every goods that the commit refused must be refused by the read before the checks as well,
    // with the same text.
    EXPECT_EQ(refusedByCheck, refusedByCommit);
}

}  // namespace
