/*
 * Drives a member's session through the user center: log in, open the data, work on them, close or
 * log out, and log in again, also as another member. Opening gives the session its three stores,
 * the settings, the category trees and the group tree, which reads from the user store and so has
 * to be rebuilt whenever that store is replaced. Closing saves the settings and drops the stores
 * and trees but leaves the user object usable, while a logout also ends the login. The tests check
 * results in the files or the store as well as in the session, since the two can differ.
 */
#include "app/core/LoginedUser.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/core/groups/QueryGoodsGroup.h"
#include "common/InterruptedRepair.h"
#include "common/XException.h"
#include "support/TestRoot.h"
#include "support/network/CookieJar.h"
#include "tests/app/UserCenterFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

// Adds prepared member data to the user center fixture. A test that wants a known member calls the
// helper before Open, so that the session finds the files already there.
class LoginedUserTest : public test::UserCenterTest {
protected:
    // Fills a member's stores and settings as an earlier session left them: one category chain, two
    // shop categories, one goods in the stock group, a settings file.
    void PrepareKnownMember(const QString& nick, const QString& categoryName) {
        // The folders must exist before a store can create its file in them.
        CAppPathes::instance().MakeSureUserFolders(nick);
        // This store is local and closes when the function returns, so the session later opens the
        // file afresh and sees only what was really written.
        CUserDB store(nick);
        CategoryRecord top;
        top.Id = 10;
        top.Name = categoryName;
        store.UpdateOrInsertCategory(top);
        CategoryRecord child;
        // The id is larger than 32 bits can hold, so an id cut short anywhere on the way would
        // fail the path and id checks.
        child.Id = 5001234567890LL;
        child.Name = QStringLiteral("衬衫");
        child.ParentId = 10;
        store.UpdateOrInsertCategory(child);
        store.InsertShopCategory(ShopCategoryRecord{1, QStringLiteral("新品"), 1, 0});
        store.InsertShopCategory(ShopCategoryRecord{2, QStringLiteral("特价"), 2, 0});
        SGoodsRecord goods;
        goods.Title = nick + QStringLiteral(" 的宝贝");
        goods.CategoryId = 5001234567890LL;
        store.InsertGoods(store.GetSpecialGroupId(goodsgroup::kStockGroup), goods);

        CUserConfig cfg;
        cfg.SenderInfo.SenderName = nick;
        cfg.HistoryOp.Categories = {5001234567890LL};
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on and
        // fails at its own checks.
        ASSERT_TRUE(WriteSettingsFile(GetUserConfigPath(nick), QString(), cfg));
    }
};

// With no earlier files, opening creates all three stores and the built-in groups, while both
// category trees exist but are empty.
TEST_F(LoginedUserTest, ANewMemberGetsNewStoresTheBuiltInGroupsAndEmptyTrees) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    for (const char* file : {"User4.db", "Trade.db", "Pictures.db"})
        EXPECT_TRUE(QFileInfo::exists(MemberFile(test::TestNick(), file))) << file;
    ASSERT_NE(user->GetUserDB(), nullptr);
    EXPECT_NE(user->GetTradeDB(), nullptr);
    EXPECT_NE(user->GetPicturesDB(), nullptr);
    EXPECT_EQ(center->GetLoginedUser(), user);

    const struct {
        IGoodsGroup* group;
        uint32_t type;
    } builtins[] = {{user->GetTemplateGroup(), goodsgroup::kTemplateGroup},
                    {user->GetStockGroup(), goodsgroup::kStockGroup},
                    {user->GetDustbinGroup(), goodsgroup::kDustbinGroup},
                    {user->GetOnlineSellingGroup(), goodsgroup::kOnlineSellingGroup},
                    {user->GetOnlineStorageGroup(), goodsgroup::kOnlineStorageGroup},
                    {user->GetContrabandGroup(), goodsgroup::kContrabandGroup},
                    {user->GetQueryItemGroup(), goodsgroup::kQueryItemGroup}};
    // Each getter must return the group whose id the store reserves for that type, so a getter
    // wired to the wrong group fails with its type in the message.
    for (const auto& builtin : builtins) {
        ASSERT_NE(builtin.group, nullptr) << builtin.type;
        EXPECT_EQ(builtin.group->GetId(), user->GetUserDB()->GetSpecialGroupId(builtin.type)) << builtin.type;
    }
    ASSERT_NE(user->GetRootGroup(), nullptr);
    // An empty or unknown id falls back to the root group instead of null, so while the data are
    // open a caller always gets a group.
    EXPECT_EQ(user->GetGroup(QString()), user->GetRootGroup());
    EXPECT_EQ(user->GetGroup(QStringLiteral("not a group")), user->GetRootGroup());
    EXPECT_EQ(user->GetGroup(user->GetStockGroup()->GetId()), user->GetStockGroup());

    ASSERT_NE(user->GetCategories(), nullptr);
    // An unknown category has an empty path, and the tree itself is still there to be asked.
    EXPECT_EQ(user->GetCategories()->GetCategoryPath(10), QString());
    ASSERT_NE(user->GetShopCategories(), nullptr);
    EXPECT_FALSE(user->GetShopCategories()->HasCategory(1));
    // No settings file exists yet, so this is the default value.
    EXPECT_EQ(user->GetUserConfig().BrandValue.nBrandValue, 20000);
}

TEST_F(LoginedUserTest, AKnownMemberOpensItsStoresTreesAndSettings) {
    PrepareKnownMember(test::TestNick(), QStringLiteral("服装"));
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    // The path is put together from the top category down through ParentId, with >> between the
    // names.
    EXPECT_EQ(user->GetCategories()->GetCategoryPath(5001234567890LL), QStringLiteral("服装>>衬衫"));
    EXPECT_TRUE(user->GetShopCategories()->HasCategory(2));
    EXPECT_EQ(user->GetStockGroup()->GetGoodsCount(), 1);
    EXPECT_EQ(user->GetUserConfig().SenderInfo.SenderName, test::TestNick());
    EXPECT_EQ(user->GetUserConfig().HistoryOp.Categories, (NumberList{5001234567890LL}));
}

// A repair stopped between giving the store its backup name and putting the repaired file in place leaves
// the store and its backup one file (and the store's journal maybe beside the backup): opening it would
// write into the backup. The data stay closed and the member is told to run the repair again.
TEST_F(LoginedUserTest, AStoreARepairLeftHalfInPlaceIsNotOpened) {
    // The second backup name carries a number, so the check has to recognise numbered backups and
    // not just the plain name.
    const struct {
        const char* Store;
        const char* Backup;
    } cases[] = {{"User4.db", "Backup_User4.db"}, {"Trade.db", "Backup_Trade.2.db"}};
    PrepareKnownMember(test::TestNick(), QStringLiteral("服装"));
    { CTradeDB trades(test::TestNick()); }
    for (const auto& cut : cases) {
        SCOPED_TRACE(cut.Store);
        const QString store = MemberFile(test::TestNick(), cut.Store);
        const QString backup = MemberFile(test::TestNick(), cut.Backup);
        // A hard link gives one file two names, which is exactly the state of the interrupted
        // repair; a copy would be a separate file and would not be refused.
        ASSERT_EQ(::link(QFile::encodeName(store).constData(), QFile::encodeName(backup).constData()), 0);
        // The bytes are compared after the refusal, because even opening a store could change it.
        // The check therefore has to run before any store is opened.
        const QByteArray before = test::ReadBytes(store);
        const QString journal = store + QStringLiteral("-journal");
        // A journal that does not exist counts as empty bytes here and in the comparison below, so
        // one that newly appears with content is noticed.
        const QByteArray journalBefore = QFileInfo::exists(journal) ? test::ReadBytes(journal) : QByteArray();
        // Registering and logging in are done separately from opening, so that the exception of
        // OpenUserData can be caught right here.
        Register();
        ILoginedUser* user = Login();
        ASSERT_NE(user, nullptr);
        QString code;
        try {
            user->OpenUserData();
        } catch (const CXException& error) {
            code = error.Code;
            EXPECT_EQ(error.Desc, QString::fromUtf16(kRepairInterruptedText));
        }
        // If nothing was thrown, the code is still empty and this line fails.
        EXPECT_EQ(code, QLatin1String(kRepairInterruptedCode));
        // The user store stays closed even when only Trade.db is affected: one half-repaired store
        // keeps the member's data shut.
        EXPECT_EQ(user->GetUserDB(), nullptr);
        EXPECT_EQ(test::ReadBytes(store), before);
        EXPECT_EQ(QFileInfo::exists(journal) ? test::ReadBytes(journal) : QByteArray(), journalBefore);
        // Ends this login so that the Open below, and the next case, start from a new one.
        user->Logout();
        // Once the store is no backup's file too, it opens again.
        ASSERT_TRUE(QFile::remove(backup));
        user = Open();
        ASSERT_NE(user, nullptr);
        EXPECT_NE(user->GetUserDB(), nullptr);
        user->Logout();
    }
}

// Opening data that are open already replaces the stores; the group tree built on the old store must go with
// it (AddressSanitizer sees the old tree reach into the freed store otherwise).
TEST_F(LoginedUserTest, OpeningOpenDataAgainRebuildsTheTreesOnTheNewStores) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    ASSERT_NE(user->GetQueryItemGroup(), nullptr);
    // Called with no CloseUserData in between, so the call itself has to drop the old trees before
    // or along with the old stores.
    user->OpenUserData();
    // The group is fetched again because the one from before the second opening belonged to the
    // tree that was replaced.
    ASSERT_NE(user->GetQueryItemGroup(), nullptr);
    EXPECT_EQ(user->GetQueryItemGroup()->GetTotalGoodsCount(), 0);
    EXPECT_NE(user->GetCategories(), nullptr);
    EXPECT_NE(user->GetShopCategories(), nullptr);
}

// A logout leaves nothing behind in the process: no current user, no member hooks and no open
// store.
TEST_F(LoginedUserTest, LogoutClosesEverythingAndSavesTheSettings) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    user->Logout();
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
    EXPECT_EQ(GetLoggedInMemberHooks(), nullptr);
    // Nothing was changed in this session, so the saved settings must match the default file byte
    // for byte.
    EXPECT_EQ(test::ReadBytes(GetUserConfigPath(test::TestNick())),
              test::ReadBytes(test::DataFile(QStringLiteral("usercfg/defaults.ini"))));

    // The stores are closed: the files can be replaced under the member's name.
    for (const char* file : {"User4.db", "Trade.db", "Pictures.db"})
        EXPECT_TRUE(QFile::remove(MemberFile(test::TestNick(), file))) << file;
    // With the files gone, this login has to create the stores anew, and the built-in groups with
    // them.
    ILoginedUser* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetStockGroup(), nullptr);
}

// The cookies of a member's login go with its log-out; those of another member's login, which a re-login
// to that member made before the member before logs out, stay.
TEST_F(LoginedUserTest, ALogoutEmptiesTheCookieJarUnlessItServesAnotherMembersLogin) {
    // Whether the cookies go depends on whose login filled the jar: they stay only if that is a
    // member other than the one logging out. A jar that belongs to nobody is emptied too.
    const struct {
        const char* name;
        QString cookieMember;  // whose login steps the cookies come from; empty: none
        bool cookieStays;
    } cases[] = {
        {"the member's own login", test::TestNick(), false},
        {"no member's login", QString(), false},
        {"another member's login", test::SecondNick(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ILoginedUser* user = Open();
        ASSERT_NE(user, nullptr);
        // Removes what opening or an earlier case may have left, so that the count of 1 below is
        // this case's cookie alone.
        CInternetProtocols::instance()->ClearCookies();
        if (!c.cookieMember.isEmpty())
            CInternetProtocols::instance()->BeginMemberLogin(c.cookieMember);
        test::PutJarCookie("zvlogin=5");
        ASSERT_EQ(test::JarCookies().size(), 1);
        user->Logout();
        EXPECT_EQ(center->GetLoginedUser(), nullptr);
        EXPECT_EQ(test::JarCookies().size(), c.cookieStays ? 1 : 0);
    }
    // The last case leaves its cookie in the jar, which is shared by the whole process, so it is
    // cleared for the tests that follow.
    CInternetProtocols::instance()->ClearCookies();
}

TEST_F(LoginedUserTest, ClosingSavesWhatWasChangedAndClosingAgainOnlySaves) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    // Changes the settings in memory only; they reach the file when the data are closed.
    user->GetUserConfig().HistoryOp.GoodsTitles = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    user->CloseUserData();
    EXPECT_EQ(user->GetUserDB(), nullptr);
    EXPECT_EQ(user->GetTradeDB(), nullptr);
    EXPECT_EQ(user->GetPicturesDB(), nullptr);
    EXPECT_EQ(user->GetCategories(), nullptr);
    EXPECT_EQ(user->GetShopCategories(), nullptr);
    EXPECT_EQ(user->GetRootGroup(), nullptr);
    // With the data closed there is no root group to fall back to, so here the empty id gives
    // null.
    EXPECT_EQ(user->GetGroup(QString()), nullptr);

    CUserConfig saved;
    ASSERT_TRUE(LoadSettingsFile(GetUserConfigPath(test::TestNick()), saved));
    EXPECT_EQ(saved.HistoryOp.GoodsTitles, user->GetUserConfig().HistoryOp.GoodsTitles);

    // Removing the file first proves that the second close writes it again, although there are no
    // stores left to close.
    QFile::remove(GetUserConfigPath(test::TestNick()));
    user->CloseUserData();
    EXPECT_TRUE(QFileInfo::exists(GetUserConfigPath(test::TestNick())));
}

// The record is read from the store on first use and kept in the session; SetUserInfo then updates
// both the kept record and the stored one.
TEST_F(LoginedUserTest, UserInfoIsReadOnceAndShopServicesOfMinusOneKeepTheKnownOnes) {
    PrepareKnownMember(test::TestNick(), QStringLiteral("服装"));
    {
        CUserDB store(test::TestNick());
        SUserInfo row;
        row.UserName = test::TestNick();
        row.PicCount = 5;
        row.Is_Service_W_Shop = 8;
        store.UpdateOrInsertUserInfo(row);
    }
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetUserInfo().PicCount, 5);
    EXPECT_EQ(user->GetUserInfo().Is_Service_W_Shop, 8);

    // Later calls use the cached record.
    SUserInfo changed = user->GetUserInfo();
    changed.PicCount = 9;
    // Written past the session, straight into the store, so the kept record does not learn of it
    // and still says 5.
    user->GetUserDB()->UpdateOrInsertUserInfo(changed);
    EXPECT_EQ(user->GetUserInfo().PicCount, 5);

    SUserInfo update = user->GetUserInfo();
    update.UserId = QStringLiteral("zv-42");
    update.PicSize = 500;
    // Minus one stands for no known value: the 8 from before is kept in the session and also
    // written to the store, while the other fields are taken over.
    update.Is_Service_W_Shop = -1;
    user->SetUserInfo(update);
    EXPECT_EQ(user->GetUserInfo().Is_Service_W_Shop, 8);
    EXPECT_EQ(user->GetUserInfo().UserId, QStringLiteral("zv-42"));
    SUserInfo stored;
    user->GetUserDB()->GetUserInfo(test::TestNick(), stored);
    EXPECT_EQ(stored.PicSize, 500);
    EXPECT_EQ(stored.Is_Service_W_Shop, 8);

    // Any other value is taken as it is, here 4 in place of 8.
    update.Is_Service_W_Shop = 4;
    user->SetUserInfo(update);
    EXPECT_EQ(user->GetUserInfo().Is_Service_W_Shop, 4);
}

// Before opening there is no store to write to, so the session holds the record and OpenUserData
// writes it out.
TEST_F(LoginedUserTest, UserInfoSetBeforeOpeningIsStoredWhenTheDataOpen) {
    Register();
    ILoginedUser* user = Login();
    ASSERT_NE(user, nullptr);
    SUserInfo info;
    info.UserName = test::TestNick();
    info.UserType = 1;
    info.PicCount = 30;
    user->SetUserInfo(info);
    EXPECT_EQ(user->OpenUserData(), 0);
    SUserInfo stored;
    user->GetUserDB()->GetUserInfo(test::TestNick(), stored);
    EXPECT_EQ(stored.UserType, 1);
    EXPECT_EQ(stored.PicCount, 30);
}

TEST_F(LoginedUserTest, UploadResultsAndOnlineStatesMoveTheGoodsAndMarkThem) {
    ILoginedUser* user = Open();
    ASSERT_NE(user, nullptr);
    CUserDB& store = *user->GetUserDB();
    IGoodsGroup* stock = user->GetStockGroup();
    SGoodsRecord goods;
    goods.Title = QStringLiteral("待上传");
    // A SyncStatus of 1 marks the goods as waiting for upload, which is what GetToUploadGoods
    // collects.
    goods.SyncStatus = 1;
    const int64_t rowId = stock->InsertGoods(goods);

    std::vector<int64_t> toUpload;
    user->GetToUploadGoods(toUpload);
    EXPECT_EQ(toUpload, (std::vector<int64_t>{rowId}));

    // Both helpers ask the store anew on each call, so the checks see what was written and not
    // what the group tree remembers.
    const auto groupOf = [&] {
        QString groupId;
        store.GetGoodsGroupIDByIndex(rowId, groupId);
        return groupId;
    };
    const auto statusOf = [&] {
        std::vector<SGoodsRecord> records;
        store.GetGoodsDetailsInfo({rowId}, records);
        return records.at(0);
    };

    // A new store has no Upload and no Error group: the goods stays where it is, its result is stored.
    user->SetGoodsUploadResult(rowId, stock->GetId(), false, QStringLiteral("图片太大"));
    EXPECT_EQ(groupOf(), stock->GetId());
    // A failed upload is stored as 300, a successful one as 301.
    EXPECT_EQ(statusOf().UploadStatus, 300);

    for (const uint32_t type : {goodsgroup::kUploadGroup, goodsgroup::kErrorGroup}) {
        SGoodsGroupRow row;
        // The row must carry the id the store reserves for the type, since the moves below look
        // for the group under that id.
        row.Id = store.GetSpecialGroupId(type);
        row.Flags = goodsgroup::kProtected;
        store.InserGroup(row);
    }
    // The rows were inserted past the session, so its group tree knows them only after a reload.
    user->ReloadGoodsGroups();
    // The reload builds the groups again, so the earlier pointer must not be used any more.
    stock = user->GetStockGroup();
    user->SetGoodsUploadResult(rowId, stock->GetId(), false, QStringLiteral("图片太大"));
    EXPECT_EQ(groupOf(), store.GetSpecialGroupId(goodsgroup::kErrorGroup));
    EXPECT_EQ(statusOf().UploadStatus, 300);
    // A reported result also takes the goods out of the upload queue.
    EXPECT_EQ(statusOf().SyncStatus, 0);
    EXPECT_EQ(statusOf().UploadFailedMsg, QStringLiteral("图片太大"));

    // The goods now lies in the Error group, so its present group is passed, not the stock group
    // it started from.
    user->SetGoodsUploadResult(rowId, groupOf(), true, QString());
    EXPECT_EQ(groupOf(), store.GetSpecialGroupId(goodsgroup::kUploadGroup));
    EXPECT_EQ(statusOf().UploadStatus, 301);

    const struct {
        int32_t state;
        uint32_t group;
    } states[] = {
        {1, goodsgroup::kOnlineSellingGroup}, {2, goodsgroup::kOnlineStorageGroup}, {3, goodsgroup::kContrabandGroup}};
    for (const auto& s : states) {
        // Marked again before each state, because the previous round has already cleared the mark
        // and a call that fails to clear it would go unnoticed.
        store.SetGoodsSyncStatus({rowId}, 1);
        user->SetGoodsOnlineState(rowId, groupOf(), s.state);
        EXPECT_EQ(groupOf(), store.GetSpecialGroupId(s.group)) << s.state;
        EXPECT_EQ(statusOf().SyncStatus, 0) << s.state;
    }
    // The last state was 3, so the session's own group must count the goods there, not just the
    // store.
    EXPECT_EQ(user->GetContrabandGroup()->GetGoodsCount(), 1);

    store.SetGoodsSyncStatus({rowId}, 1);
    user->SetAllGoodsNoUpload();
    // The vector still holds the row id from the first call, so an empty one also shows that the
    // function clears its output before filling it.
    user->GetToUploadGoods(toUpload);
    EXPECT_TRUE(toUpload.empty());
}

// Both members have the same category id under different parents and different amounts of goods,
// so anything left over from the first one shows up as a wrong name or number.
TEST_F(LoginedUserTest, NothingOfTheFirstMemberStaysAfterALoginAsAnother) {
    PrepareKnownMember(test::TestNick(), QStringLiteral("服装"));
    PrepareKnownMember(test::SecondNick(), QStringLiteral("鞋靴"));
    {
        CUserDB store(test::SecondNick());
        SGoodsRecord goods;
        // This second goods raises the count to 2, and its category 77 has no category record, so
        // the id can only come from the goods.
        goods.CategoryId = 77;
        store.InsertGoods(store.GetSpecialGroupId(goodsgroup::kStockGroup), goods);
    }

    ILoginedUser* first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCategories()->GetCategoryPath(5001234567890LL), QStringLiteral("服装>>衬衫"));
    EXPECT_EQ(GetUserCategoriesMgr()->GetCategoryIds(), (std::vector<int64_t>{5001234567890LL}));
    // The id is copied because the group it comes from goes away with the logout, and it is needed
    // afterwards.
    const QString stockId = first->GetStockGroup()->GetId();
    // Leaves a query result under the stock group's id; it is kept outside the user object, so the
    // logout has to drop it expressly.
    GetQueryGoodsGroup(stockId).AddResult(1);
    first->Logout();
    EXPECT_EQ(FindQueryGoodsGroup(stockId), nullptr);

    ILoginedUser* second = Open(test::SecondNick());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(center->GetLoginedUser(), second);
    EXPECT_EQ(second->GetNick(), test::SecondNick());
    EXPECT_EQ(second->GetCategories()->GetCategoryPath(5001234567890LL), QStringLiteral("鞋靴>>衬衫"));
    EXPECT_EQ(second->GetStockGroup()->GetGoodsCount(), 2);
    EXPECT_EQ(second->GetUserConfig().SenderInfo.SenderName, test::SecondNick());
    EXPECT_EQ(GetUserCategoriesMgr()->GetCategoryIds(), (std::vector<int64_t>{77, 5001234567890LL}));
    // The manager is shared by the whole process, so it is destroyed here to keep this member's
    // categories out of later tests.
    DestroyUserCategoriesMgr();
}

}  // namespace
