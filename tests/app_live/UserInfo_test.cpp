/*
 * Queries the marketplace for a member's data and checks what reaches the passed record, the out
 * flags and the member's stored media bits. The table test works through several members: SwitchTo
 * makes one the current member, and the service checks, which take no nick, then have to answer
 * for that one. The failure tests register a fault in the sandbox before the query and expect the
 * earlier values to survive it.
 */
#include "DataServiceFixture.h"
#include "support/TestRoot.h"

#include <QDir>

namespace live {

namespace {

// One login and the answers expected for it. The three flags are compared twice: with the out
// values of the service checks and with the bits in the member's database.
struct SMemberCase {
    const char16_t* nick;
    const char16_t* password;
    int32_t userType;
    int32_t promotedType;
    int32_t verticalMarket;
    int32_t shopServices;  // Is_Service_W_Shop; -2: the shop suite's bits (consumer protection and permission)
    bool video;
    bool flash;
    bool pictureSpace;
};

// The media flags vary between rows: shopseller has all three, plainseller none, demoseller only
// the picture space and extendseller only video. An answer carried over from the member before
// would therefore show up as a mismatch.
const SMemberCase kMemberCases[] = {
    {u"demoseller", u"demo1234", 1, 1, 2, -2, false, false, true},
    {u"shopseller", u"shop1234", 1, 1, 1, -2, true, true, true},
    {u"extendseller", u"extend1234", 0, 0, 3, 1, true, false, false},
    {u"ventureseller", u"venture1234", 2, 2, 0, 1, false, false, false},
    {u"plainseller", u"plain1234", 0, 0, 0, 0, false, false, false},
};

class UserInfoTest : public DataServiceTest {
protected:
    // Logs the member in locally and at the marketplace, with a fresh member folder.
    void SwitchTo(const QString& nick, const QString& password) {
        // Removed before the login, so that local data from an earlier run cannot decide the
        // result.
        test::RemoveFolder(CAppPathes::instance().GetUserFolder(nick));
        center->SaveUserPassword(nick, password, false);
        int32_t error = -1;
        user = center->Login(nick, password, true, error);
        // Checked before the calls below, which go through the pointer.
        ASSERT_TRUE(user != nullptr) << error;
        user->OpenUserData();
        SUserInfo info;
        info.UserName = nick;
        user->SetUserInfo(info);
        QString message;
        // The marketplace login comes last, once the local user is open and carries its name; 0
        // means success.
        ASSERT_EQ(WebKiss().ValidateUser(nick, password, QString(), false, &message), 0) << message.toStdString();
    }
};

TEST_F(UserInfoTest, EachMemberKindGivesItsUserInfoShopServicesAndMediaServices) {
    for (const SMemberCase& c : kMemberCases) {
        const QString nick = QString::fromUtf16(c.nick);
        SwitchTo(nick, QString::fromUtf16(c.password));
        SUserInfo info;
        // The record is new for each member, so no field can pass with the value of the member
        // before.
        info.UserName = nick;
        QString code, message;
        WebKiss().GetUserInfo(nick, info, code, message);
        // A refused query ends the test here, before the fields are compared.
        ASSERT_EQ(code, QStringLiteral("1000")) << nick.toStdString() << message.toStdString();
        EXPECT_FALSE(info.UserId.isEmpty()) << nick.toStdString();
        EXPECT_EQ(info.UserName, nick);
        EXPECT_EQ(info.UserType, c.userType) << nick.toStdString();
        EXPECT_EQ(info.promotedType_, c.promotedType) << nick.toStdString();
        EXPECT_EQ(info.VerticalMarket, c.verticalMarket) << nick.toStdString();
        // -2 is a marker in the table and never the expected value itself; rows with 0 or 1 are
        // compared exactly in the else branch.
        if (c.shopServices == -2) {
            // The shop suite keeps its bits and is never set to 1.
            EXPECT_NE(info.Is_Service_W_Shop, 1) << nick.toStdString();
            EXPECT_GE(info.Is_Service_W_Shop, 0) << nick.toStdString();
            if (nick == u"shopseller") {
                EXPECT_EQ(info.Is_Service_W_Shop & 12, 12);  // consumer protection and category permission
            }
        } else {
            EXPECT_EQ(info.Is_Service_W_Shop, c.shopServices) << nick.toStdString();
        }

        bool video = false, flash = false, pictureSpace = false;
        WebKiss().CheckVideoService(video);
        WebKiss().CheckFlashService(flash);
        WebKiss().CheckPictureSpaceService(pictureSpace);
        EXPECT_EQ(video, c.video) << nick.toStdString();
        EXPECT_EQ(flash, c.flash) << nick.toStdString();
        EXPECT_EQ(pictureSpace, c.pictureSpace) << nick.toStdString();
        // Read after the three checks, to compare the stored bits with their out values. For
        // extendseller bit 2 must be set while bits 1 and 4 are clear.
        const int32_t media = user->GetUserDB()->GetMediaSupport(nick);
        EXPECT_EQ((media & 2) != 0, c.video) << nick.toStdString();
        EXPECT_EQ((media & 4) != 0, c.flash) << nick.toStdString();
        EXPECT_EQ((media & 1) != 0, c.pictureSpace) << nick.toStdString();
    }
}

TEST_F(UserInfoTest, AFailedServiceAnswerOtherThanNotSubscribedLeavesTheBitAsItWas) {
    // Bit 2 is video. The out flag starts false and must end true, so the answer has to come from
    // this stored bit when the service call fails.
    Store().SetMediaSupport(kSeller, 2);
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.vas.service.getServTimes"},
                        {"code", 7},
                        {"msg", "App Call Limited"}});
    bool video = false;
    WebKiss().CheckVideoService(video);
    EXPECT_TRUE(video);
    EXPECT_EQ(Store().GetMediaSupport(kSeller), 2);
}

TEST_F(UserInfoTest, AFailedUserAnswerLeavesTheRecordUntouched) {
    Sandbox().AddFault({{"kind", "error_answer"}, {"method", "zanvel.user.get"}, {"code", 7}, {"msg", "limited"}});
    SUserInfo info;
    // The name and the count of 77 are markers: a query that cleared or half filled the record on
    // failure would change them.
    info.UserName = QStringLiteral("before");
    info.PicCount = 77;
    QString code, message;
    WebKiss().GetUserInfo(kSeller, info, code, message);
    // The comma belongs to the prefix, so a code such as 70 would not match.
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:7,"))) << code.toStdString();
    EXPECT_EQ(info.UserName, QStringLiteral("before"));
    EXPECT_EQ(info.PicCount, 77);
}

TEST_F(UserInfoTest, TheServerTimeAndTheShopSuiteComeBackUnchanged) {
    QString time, code, message;
    WebKiss().GetServerTime(time, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    // Only the length is checked, since the time differs on each run.
    EXPECT_EQ(time.size(), 19) << time.toStdString();
    int32_t suite = 0;
    WebKiss().GetSuites(QStringLiteral("App_Service_W_Shop"), suite, code, message);
    EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_GT(suite, 0);
    // The second suite is refused, so this call has to replace the "1000" that the first one left
    // in code.
    WebKiss().GetSuites(QStringLiteral("App_Service_W_Shop_Venture"), suite, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:630,"))) << code.toStdString();
}

}  // namespace

}  // namespace live
