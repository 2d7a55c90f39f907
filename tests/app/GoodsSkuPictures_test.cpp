// Pictures of chosen values: set, shown and saved with real files in the member's picture folder.

#include "app/core/GoodsSkuRecord.h"

#include "common/AppPathes.h"
#include "common/Md5.h"
#include "tests/app/SkuModelFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using test::kColour;
using test::kShoes;
using test::kSize;

namespace {

// The tests store rows and files first, load the model, change it and save, then compare three
// things: the rows, the files in the picture folder, and the model's two maps. ValuePictures holds
// the edited state and StoredValuePictures what the store has. In ImgStatus, 0 is a local file not
// yet taken in, 1 a picture stored beforehand, 2 one written by a save, 3 a deletion and 4 a
// picture given by name and address.
class GoodsSkuPictures : public test::SkuModelTest {
protected:
    // The base version has to be called explicitly, because this override replaces it and the
    // store would otherwise not be set up.
    void SetUp() override {
        SkuModelTest::SetUp();
        folder = test::NewTempFolder();
    }

    // A local picture the seller chooses; returns its path.
    QString LocalFile(const QString& name, const QByteArray& bytes) {
        // The file lies outside the member's picture folder, so it can only get there if the save
        // copies it.
        const QString path = folder + u'/' + name;
        test::WriteBytes(path, bytes);
        return path;
    }
    // Gives the path for a picture name in the test member's folder. The tests use it both to
    // create files and to state where the model should find them.
    static QString PictureFile(const QString& name) { return GetGoodsPictureFile(test::TestNick(), name); }
    static void PutPictureFile(const QString& name) { test::WriteBytes(PictureFile(name), "stored picture"); }

    // A stored value picture of the goods with its file in the picture folder.
    SPicUnit StoreValuePicture(const QString& id, const QString& pair, const QString& name,
                               const QString& serverId = QString(), const QString& goodsId = Goods().ClientId) {
        // Writes the row and its file together, as a finished earlier save would have left them.
        // An empty serverId means that the picture was not uploaded, which decides what a later
        // deletion does with the row. The rows have to be stored before Loaded is called, since
        // the model reads them there.
        SPicUnit picture;
        picture.GoodsId = goodsId;
        picture.PicClientId = id;
        picture.PicServerId = serverId;
        picture.Type = 1;
        picture.Properties = pair;
        picture.Name = name;
        picture.ImgStatus = 1;
        store->UpdateOrInsertPicUnit(picture);
        PutPictureFile(name);
        return picture;
    }

    std::map<QString, SPicUnit> StoredRows(const QString& goodsId = Goods().ClientId) {
        std::vector<SPicUnit> pictures;
        store->GetPicUnitProperty(goodsId, pictures);
        // Keyed by the pair text such as "1:11". emplace keeps the first row of a pair, so the
        // size of the result counts pairs and not rows.
        std::map<QString, SPicUnit> byPair;
        for (const SPicUnit& picture : pictures)
            byPair.emplace(picture.Properties, picture);
        return byPair;
    }

    // The seller's own files, kept apart from the member's picture folder.
    QString folder;
};

TEST_F(GoodsSkuPictures, PicturesAreSetAndShownByTheirState) {
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("red"), QStringLiteral("S1"));
    StoreValuePicture(QStringLiteral("P2"), QStringLiteral("1:13"), QStringLiteral("green"));
    SGoodsSkuRecord model = Loaded(Goods());

    // The starting text shows whether the call writes to path at all: a value without a picture
    // leaves it alone.
    QString path = QStringLiteral("unchanged");
    model.GetValuePicturePath(kColour, 12, path);
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    model.GetValuePicturePath(kColour, 13, path);
    EXPECT_EQ(path, PictureFile(QStringLiteral("green")));

    // A chosen file on a stored picture: the row's identities stay.
    model.SetValuePicture(kColour, 11, QStringLiteral("/home/seller/红.jpg"));
    const SPicUnit& chosen = model.ValuePictures.at({kColour, 11});
    // With status 0 the name is the full local path, and that is what the picture path returns.
    // Keeping both ids lets a later save update row P1 instead of adding a second one.
    EXPECT_EQ(chosen.ImgStatus, 0);
    EXPECT_EQ(chosen.Name, QStringLiteral("/home/seller/红.jpg"));
    EXPECT_EQ(chosen.PicClientId, QStringLiteral("P1"));
    EXPECT_EQ(chosen.PicServerId, QStringLiteral("S1"));
    model.GetValuePicturePath(kColour, 11, path);
    EXPECT_EQ(path, QStringLiteral("/home/seller/红.jpg"));

    model.SetValuePictureUrl(kColour, 12, QStringLiteral("blue"),
                             QStringLiteral("https://img.zanvel.example/i1/b.jpg"));
    const SPicUnit& named = model.ValuePictures.at({kColour, 12});
    // With status 4 the name refers to a picture in the member's folder, so the path is formed
    // from it. There was no record for colour 12, and the checks below cover the fields a new one
    // has to receive.
    EXPECT_EQ(named.ImgStatus, 4);
    EXPECT_EQ(named.Type, 1);
    EXPECT_EQ(named.PicIndex, 0);
    EXPECT_EQ(named.Properties, QStringLiteral("1:12"));
    EXPECT_EQ(named.GoodsId, Goods().ClientId);
    model.GetValuePicturePath(kColour, 12, path);
    EXPECT_EQ(path, PictureFile(QStringLiteral("blue")));
    // Without an address the name is handled like a local file and comes back unchanged, not as a
    // path in the picture folder.
    model.SetValuePictureUrl(kSize, 21, QStringLiteral("small"), QString());
    model.GetValuePicturePath(kSize, 21, path);
    EXPECT_EQ(path, QStringLiteral("small"));

    // An empty path or name marks an existing picture deleted and creates none.
    model.SetValuePicture(kColour, 11, QString());
    model.SetValuePictureUrl(kColour, 12, QString(), QStringLiteral("ignored"));
    model.SetValuePicture(kSize, 22, QString());
    EXPECT_EQ(model.ValuePictures.at({kColour, 11}).ImgStatus, 3);
    EXPECT_EQ(model.ValuePictures.at({kColour, 12}).ImgStatus, 3);
    // Looked up with count because at() would throw for a missing entry.
    EXPECT_EQ(model.ValuePictures.count({kSize, 22}), 0u);
    // path still holds "small" from above, so the empty result is really written. A deleted
    // picture thus differs from one that never existed, which leaves path untouched.
    model.GetValuePicturePath(kColour, 11, path);
    EXPECT_EQ(path, QString());
}

TEST_F(GoodsSkuPictures, AChosenFileIsCopiedUnderItsDigestAndReplacesTheStoredPicture) {
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("oldred"));
    // Another goods uses the same file name for the same pair. This row is what keeps the file
    // "shared" in the folder after colour 12 of this goods moves away from it.
    StoreValuePicture(QStringLiteral("P9"), QStringLiteral("1:11"), QStringLiteral("shared"), QString(),
                      QStringLiteral("OTHERGOODS"));
    StoreValuePicture(QStringLiteral("P2"), QStringLiteral("1:12"), QStringLiteral("shared"));
    const QByteArray red("red picture bytes");
    const QString digest = Md5Hex(red);
    SGoodsSkuRecord model = Loaded(Goods());
    // Three different values, two of them with a stored picture, get the same bytes. They share
    // one digest and so one file, but each keeps a row of its own.
    model.SetValuePicture(kColour, 11, LocalFile(QStringLiteral("红.jpg"), red));
    model.SetValuePicture(kColour, 12, LocalFile(QStringLiteral("same.jpg"), red));
    model.SetValuePicture(kColour, 13, LocalFile(QStringLiteral("绿.jpg"), red));
    // The content differs from the chosen bytes on purpose, so that a copy over the existing file
    // would be noticed.
    test::WriteBytes(PictureFile(digest), "already there");  // never overwritten

    model.SaveValuePictures();

    EXPECT_EQ(test::ReadBytes(PictureFile(digest)), QByteArray("already there"));
    const std::map<QString, SPicUnit> rows = StoredRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& [pair, row] : rows) {
        EXPECT_EQ(row.Name, digest) << pair.toStdString();
        EXPECT_EQ(row.ImgStatus, 2) << pair.toStdString();
        EXPECT_EQ(row.Type, 1) << pair.toStdString();
    }
    // The existing row is updated under its old id, while colour 13, which had none, receives a
    // new id of 32 characters.
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).PicClientId, QStringLiteral("P1"));
    EXPECT_EQ(rows.at(QStringLiteral("1:13")).PicClientId.size(), 32);
    // The replaced file goes when no goods names it; one another goods still shows stays.
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("oldred"))));
    EXPECT_TRUE(QFile::exists(PictureFile(QStringLiteral("shared"))));
    // After a successful save the model's picture of the store matches the rows again, so a
    // further save starts from the right state.
    EXPECT_EQ(model.StoredValuePictures.size(), 3u);
    EXPECT_EQ(model.StoredValuePictures.at({kColour, 13}).Name, digest);
    EXPECT_EQ(model.ValuePictures.at({kColour, 13}).ImgStatus, 2);
}

TEST_F(GoodsSkuPictures, APictureGivenByNameIsStoredAndKeepsTheEarlierFile) {
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("oldred"));
    SGoodsSkuRecord model = Loaded(Goods());
    // No file named "space" is created here: a picture given by name is saved without its file
    // having to be present, and its address is stored with the row.
    model.SetValuePictureUrl(kColour, 11, QStringLiteral("space"),
                             QStringLiteral("https://img.zanvel.example/i2/s.jpg"));
    model.SetValuePictureUrl(kColour, 12, QStringLiteral("blue"),
                             QStringLiteral("https://img.zanvel.example/i2/b.jpg"));
    model.SaveValuePictures();

    const std::map<QString, SPicUnit> rows = StoredRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).Name, QStringLiteral("space"));
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).Url, QStringLiteral("https://img.zanvel.example/i2/s.jpg"));
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).ImgStatus, 2);
    EXPECT_EQ(rows.at(QStringLiteral("1:12")).PicClientId.size(), 32);
    // Differs from a chosen local file, which lets the replaced file go once no row names it.
    EXPECT_TRUE(QFile::exists(PictureFile(QStringLiteral("oldred"))));
}

// The two pictures differ in their server id. P1 has one, so its row stays with status 3 to carry
// the deletion further; P2 has none, so both its row and its file go at once.
TEST_F(GoodsSkuPictures, DeletedPicturesStayForTheMarketplaceOnlyWhenUploaded) {
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("uploaded"), QStringLiteral("S1"));
    StoreValuePicture(QStringLiteral("P2"), QStringLiteral("1:12"), QStringLiteral("local"));
    SGoodsSkuRecord model = Loaded(Goods());
    model.SetValuePicture(kColour, 11, QString());
    model.SetValuePicture(kColour, 12, QString());
    model.SaveValuePictures();

    const std::map<QString, SPicUnit> rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).ImgStatus, 3);
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).Name, QStringLiteral("uploaded"));
    EXPECT_TRUE(QFile::exists(PictureFile(QStringLiteral("uploaded"))));  // its row still names it
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("local"))));
}

TEST_F(GoodsSkuPictures, PicturesOfTheEarlierCategoryAreRemovedOnSave) {
    AddCategory(kShoes, QString());
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("uploaded"), QStringLiteral("S1"));
    StoreValuePicture(QStringLiteral("P2"), QStringLiteral("1:12"), QStringLiteral("local"));
    // Loaded with another category, the model drops the pictures of colours that category does not
    // have. The rows are still in the store, and the save removes them by comparing.
    SGoodsSkuRecord model = Loaded(Goods(), kShoes);
    ASSERT_TRUE(model.ValuePictures.empty());
    model.SaveValuePictures();

    // The uploaded one stays as a deletion for the marketplace, without its file; the other is gone.
    const std::map<QString, SPicUnit> rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).ImgStatus, 3);
    // The name is emptied here, unlike for a picture the seller deletes, so no row names the file
    // any longer and it can be removed.
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).Name, QString());
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("uploaded"))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("local"))));
    // The save puts the pending deletion back into the edited map, which was empty after loading,
    // so both maps again describe the one remaining row.
    ASSERT_EQ(model.ValuePictures.size(), 1u);
    EXPECT_EQ(model.ValuePictures.at({kColour, 11}).ImgStatus, 3);
    EXPECT_EQ(model.StoredValuePictures.size(), 1u);
}

TEST_F(GoodsSkuPictures, AFileThatCannotBeTakenInIsTriedAgainAndTheEarlierPictureStays) {
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("oldred"));
    const QByteArray blue("blue picture bytes");
    // A folder with the digest as its name makes the copy fail although the source can be read.
    // This separates a failed copy from the failed read of colour 11.
    QDir().mkpath(PictureFile(Md5Hex(blue)));  // the copy's target is taken by a folder
    SGoodsSkuRecord model = Loaded(Goods());
    const QString missing = folder + QStringLiteral("/gone.jpg");
    model.SetValuePicture(kColour, 11, missing);                                    // cannot be read
    model.SetValuePicture(kColour, 12, LocalFile(QStringLiteral("蓝.jpg"), blue));  // cannot be copied

    // Neither failure throws: the save skips these pictures and leaves them for later.
    model.SaveValuePictures();

    // Nothing names a local path as a picture of the folder; the earlier row and file are untouched.
    const std::map<QString, SPicUnit> rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).Name, QStringLiteral("oldred"));
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).ImgStatus, 1);
    EXPECT_TRUE(QFile::exists(PictureFile(QStringLiteral("oldred"))));
    // Status 0 and the local path stay in the edited map, and this is what lets the next save try
    // again without a new choice by the seller.
    EXPECT_EQ(model.ValuePictures.at({kColour, 11}).ImgStatus, 0);
    EXPECT_EQ(model.ValuePictures.at({kColour, 11}).Name, missing);
    EXPECT_EQ(model.ValuePictures.at({kColour, 12}).ImgStatus, 0);
    // The stored map must keep naming the old picture; otherwise the later save would not know
    // which file it replaces.
    EXPECT_EQ(model.StoredValuePictures.at({kColour, 11}).Name, QStringLiteral("oldred"));
    EXPECT_EQ(model.StoredValuePictures.count({kColour, 12}), 0u);

    // Once the file is there, the next save takes it in and lets the earlier file go.
    const QByteArray red("red picture bytes");
    test::WriteBytes(missing, red);
    // The same model is saved again with no further change to it. Colour 12 is still blocked by
    // the folder, so the checks look at colour 11 alone.
    model.SaveValuePictures();
    EXPECT_EQ(StoredRows().at(QStringLiteral("1:11")).Name, Md5Hex(red));
    EXPECT_TRUE(QFile::exists(PictureFile(Md5Hex(red))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("oldred"))));
}

// Saves a replacement, a new picture and a deletion together, so that a failure in the middle
// would show in whichever of the rows, files or maps was changed too early.
TEST_F(GoodsSkuPictures, AFailingRowWriteLeavesEveryRowFileAndTableAsItWasAndTheNextSaveTakesItAll) {
    StoreValuePicture(QStringLiteral("P1"), QStringLiteral("1:11"), QStringLiteral("oldred"));
    StoreValuePicture(QStringLiteral("P3"), QStringLiteral("1:13"), QStringLiteral("green"));
    const QByteArray red("new red bytes");
    const QByteArray blue("new blue bytes");
    SGoodsSkuRecord model = Loaded(Goods());
    model.SetValuePicture(kColour, 11, LocalFile(QStringLiteral("红.jpg"), red));
    model.SetValuePicture(kColour, 12, LocalFile(QStringLiteral("蓝.jpg"), blue));
    model.SetValuePicture(kColour, 13, QString());
    // Copies, not references, since the failed save could otherwise change the values it is
    // compared with.
    const ValuePictureMap editedBefore = model.ValuePictures;
    const ValuePictureMap storedBefore = model.StoredValuePictures;
    // The second of the three rows is refused, after the first was written.
    store->GetThreadConnection().Exec(
        QStringLiteral("CREATE TRIGGER refuse_blue BEFORE INSERT ON PicUnit WHEN NEW.Properties = '1:12' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(model.SaveValuePictures(), CXException);

    const std::map<QString, SPicUnit> rows = StoredRows();
    // The row of colour 11 had already been written when colour 12 was refused, so its old name
    // shows that the write was rolled back. The deletion of colour 13 did not take effect either.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).Name, QStringLiteral("oldred"));
    EXPECT_EQ(rows.at(QStringLiteral("1:11")).ImgStatus, 1);
    EXPECT_EQ(rows.at(QStringLiteral("1:13")).Name, QStringLiteral("green"));
    for (const char* kept : {"oldred", "green"})
        EXPECT_TRUE(QFile::exists(PictureFile(QString::fromLatin1(kept)))) << kept;
    // The files copied for this save are taken away again, so no file without a row remains in the
    // folder.
    for (const QByteArray& added : {red, blue})
        EXPECT_FALSE(QFile::exists(PictureFile(Md5Hex(added)))) << added.toStdString();
    // The edits have to survive as they were, statuses included, because the second save below
    // works from them alone.
    ASSERT_EQ(model.ValuePictures.size(), editedBefore.size());
    for (const auto& [pair, picture] : editedBefore) {
        EXPECT_EQ(model.ValuePictures.at(pair).ImgStatus, picture.ImgStatus) << pair.second;
        EXPECT_EQ(model.ValuePictures.at(pair).Name, picture.Name) << pair.second;
    }
    ASSERT_EQ(model.StoredValuePictures.size(), storedBefore.size());

    // With the obstacle gone, the same call on the same model is enough. The result has rows for
    // 11 and 12, while 13, which had no server id, disappears with its file.
    store->GetThreadConnection().Exec(QStringLiteral("DROP TRIGGER refuse_blue"));
    model.SaveValuePictures();
    const std::map<QString, SPicUnit> saved = StoredRows();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.at(QStringLiteral("1:11")).Name, Md5Hex(red));
    EXPECT_EQ(saved.at(QStringLiteral("1:12")).Name, Md5Hex(blue));
    EXPECT_TRUE(QFile::exists(PictureFile(Md5Hex(red))));
    EXPECT_TRUE(QFile::exists(PictureFile(Md5Hex(blue))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("oldred"))));
    EXPECT_FALSE(QFile::exists(PictureFile(QStringLiteral("green"))));
}

}  // namespace
