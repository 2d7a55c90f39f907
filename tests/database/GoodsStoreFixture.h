#pragma once
// Members' goods stores on real files below the test process's data root: a new store, or a store file
// first made from a fixture script of an older layout, written under the page transform the store will
// read it with.

#include "common/AppPathes.h"
#include "common/ServiceHooks.h"
#include "database/DatabaseCfg.h"
#include "database/GoodsRecords.h"
#include "database/UserDB.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace test {

inline const QString& TestNick() {
    static const QString nick = QStringLiteral("卖家seller");
    return nick;
}

// The member logged in for the length of a test, with the given goods store and nick: installed with
// `Install` as the directory of logged-in members. `Member`, `Directory` and `Store` are the interfaces of
// the layer under test: the foundation's hooks here (LoggedInStoreMember), the workspace's user centre
// in the workspace's tests.
template <class Member, class Directory, class Store, void (*Install)(Directory*)>
class TLoggedInMember : public Member, public Directory {
public:
    explicit TLoggedInMember(Store* store, QString nick = TestNick()) : m_store(store), m_nick(std::move(nick)) {
        Install(this);
    }
    ~TLoggedInMember() override { Install(nullptr); }
    TLoggedInMember(const TLoggedInMember&) = delete;
    TLoggedInMember& operator=(const TLoggedInMember&) = delete;

    QString GetNick() override { return m_nick; }
    Store* GetUserDB() override { return m_store; }
    const SUserInfo& GetUserInfo() override { return m_info; }
    QString GetPasswordHash() override { return QString(); }
    Member* GetLoginedUser() override { return this; }

private:
    Store* m_store;
    QString m_nick;
    SUserInfo m_info;
};

using LoggedInStoreMember =
    TLoggedInMember<IMemberHooks, IMemberDirectory, IGoodsStoreLookups, &InstallMemberDirectory>;

inline QString StoreFilePath(const QString& nick = TestNick()) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("User4.db");
}

// Writes the member's User4.db from a script of tests/data/goodsstore, then runs `extraSql` on it.
inline void WriteStoreFromScript(const QString& scriptName, const QString& extraSql = QString(),
                                 const QString& nick = TestNick()) {
    CAppPathes::instance().MakeSureUserFolders(nick);
    SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
    sqlite3xx::SQLite3Database db(StoreFilePath(nick));
    db.Exec(QString::fromUtf8(ReadBytes(DataFile(QStringLiteral("goodsstore/") + scriptName))));
    if (!extraSql.isEmpty())
        db.Exec(extraSql);
    db.Close();
}

inline std::unique_ptr<CUserDB> OpenStore(const QString& nick = TestNick()) { return std::make_unique<CUserDB>(nick); }

// The members an earlier test of this process registered and filled (Common.db, Users/): left in place,
// their stores would answer the next test's goods and reference data with a clash of keys, so a test
// program run as one process starts each test from fresh files as ctest's process per test does.
inline void RemoveEarlierMembers() {
    const CAppPathes& paths = CAppPathes::instance();
    test::RemoveFolder(paths.UsersFolder);
    QFile::remove(paths.CommonDbFile);
}

// A second connection on the member's file, under the store's page transform.
inline sqlite3xx::SQLite3Database OpenStoreFile(const QString& nick = TestNick()) {
    return sqlite3xx::SQLite3Database(StoreFilePath(nick));
}

// A goods record with every mapped field set to a value that is not its default.
inline SGoodsRecord FullGoodsRecord(int seed = 0) {
    SGoodsRecord r;
    r.ApproveStatus = -2;
    r.AuctionType = QStringLiteral("b");
    r.AutoRepost = 1;
    r.CategoryId = 5001085012345LL + seed;  // above 32 bits
    r.City = QStringLiteral("杭州");
    r.Description = QStringLiteral("<p>纯棉短袖 T恤，面料舒适 %1</p>").arg(seed);
    r.Duration = 14;
    r.EMSPostFee = 20.5;
    r.FastPostFee = 10.25;
    r.HaveGuarantee = 1;
    r.HaveInvoice = 1;
    r.HaveFastDeliver = 1;
    r.Increment = 0.5;
    r.InShopWindow = 1;
    r.OrdinaryPostFee = 8.75;
    r.Price = 99.99;
    r.SetPropertiesBytes(QByteArray("\x14\x00\x00\x00\x01\x00\x00\x00\x15\x00\x00\x00\x02\x00\x00\x00", 16));
    r.Prov = QStringLiteral("浙江");
    r.Quantity = 12 + seed;
    r.ServerId = QStringLiteral("S%1").arg(seed);
    r.ShippingOption = 2;
    r.ShopCategoryIds = QStringLiteral(",12,345,");
    r.StartDate = QStringLiteral("2024-05-01 10:00:00");
    r.StuffStatus = 2;
    r.SyncStatus = 1;
    r.Title = QStringLiteral("新款 夏季 纯棉 短袖 %1").arg(seed);
    r.Rebate = 8589934592LL;  // above 32 bits
    r.PostPageId = 7;
    r.otherInfo = QStringLiteral("其他");
    r.UploadFailedMsg = QStringLiteral("上传失败：图片太大");
    r.LastModifyTime = QStringLiteral("2024-05-02 11:22:33");
    r.UploadStatus = 300;
    r.Action_Point = 5;
    r.Properties_alias = QStringLiteral("20:1:大红;21:2:特大");
    r.InputPropIds = QStringLiteral("20000");
    r.InputPropStr = QStringLiteral("自有品牌");
    r.AutoFill = 2;
    r.SellerCode = QStringLiteral("SC：001");
    r.NumberId = 9876543210123LL + seed;  // above 32 bits
    r.SecondKill = 3;
    return r;
}

}  // namespace test
