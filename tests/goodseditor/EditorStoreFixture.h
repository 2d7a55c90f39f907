#pragma once
// A logged-in member with a real goods store (User4.db below the test's data root) and its picture
// folder, for the goods editor's record build, checks and save: goods are stored in the stock group,
// page values that pass every check are at hand, and the store's rows can be read as texts through a
// second connection to compare them around a Save.

#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/PictureFiles.h"
#include "database/UserDB.h"
#include "goodseditor/BasicPageValues.h"
#include "tests/app/WorkspaceMember.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace test {

class EditorStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // A store an earlier test of the process filled would add its goods and pictures to this one's.
        RemoveEarlierMembers();
        CAppPathes::instance().MakeSureUserFolders(TestNick());
        store = OpenStore();
        member = std::make_unique<LoggedInWorkspaceMember>(store.get());
    }
    void TearDown() override {
        member.reset();
        store.reset();
    }

    // A stored goods that passes every check of the basic data page once a main picture is given.
    SGoodsRecord StoreGoods(int seed = 0) {
        SGoodsRecord goods = FullGoodsRecord(seed);
        goods.ClientId = QStringLiteral("C0FFEE00C0FFEE00C0FFEE00C0FFEE%1").arg(seed, 2, 10, QChar(u'0'));
        goods.AuctionType = QStringLiteral("b");
        goods.Description = QStringLiteral("<p>纯棉短袖 T恤，面料舒适</p>");
        store->InsertGoods(store->GetSpecialGroupId(2), goods);
        return goods;
    }

    // Values of a page that shows the goods unchanged apart from what a test sets.
    static SBasicPageValues PageFor(const SGoodsRecord& goods) {
        SBasicPageValues values;
        values.ClientId = goods.ClientId;
        return values;
    }

    // A file of the given content outside the picture folder, as a seller chooses it.
    static QString ChosenFile(const QString& name, const QByteArray& content) {
        const QString folder = ProcessDataRoot() + QStringLiteral("/chosen");
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QStringList PictureFolderFiles() {
        return QDir(CAppPathes::instance().GetUserImagesFolder(TestNick())).entryList(QDir::Files, QDir::Name);
    }

    // Every row of the tables a Save writes, as texts, in a stable order.
    static QStringList Rows() {
        QStringList rows;
        sqlite3xx::SQLite3Database db = OpenStoreFile();
        for (const char* sql : {"SELECT * FROM Goods ORDER BY ClientId", "SELECT * FROM PicUnit ORDER BY PicClientId",
                                "SELECT * FROM VideoUnit ORDER BY VideoClientId"}) {
            sqlite3xx::SQLite3Statement statement = db.Query(QString::fromUtf8(sql));
            for (; !statement.IsEof(); statement.NextRow()) {
                QStringList fields;
                for (int32_t i = 0; i < statement.GetColumnCount(); ++i)
                    fields << statement.FieldAt(i).AsString();
                rows << fields.join(u'|');
            }
        }
        db.Close();
        return rows;
    }

    std::unique_ptr<CUserDB> store;
    std::unique_ptr<LoggedInWorkspaceMember> member;
};

}  // namespace test
