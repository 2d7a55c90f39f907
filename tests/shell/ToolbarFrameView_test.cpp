/*
 * Tests the main frame's toolbar: the tool dialog's buttons with the messages they send, and the
 * advertisement strip beside them. For the strip, a fake web service gives a page and a picture to
 * the view's worker, which stores the picture file and leaves the page's values to the UI thread,
 * and that thread writes them to the member's settings. A test therefore sets the clock, calls
 * RefreshAdvertisement and then WaitForAdvertisement before it reads the settings, the strip or
 * the tooltip. The fake's counters show whether the web service was asked at all or the cached
 * advertisement was used.
 */
#include "shell/ToolbarFrameView.h"

#include "Network/SimpleHttpSvrForAutoLogin.h"
#include "app/core/AppNotifier.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "shell/ADSWnd.h"
#include "shell/MainFrameIds.h"
#include "shell/ToolDlg.h"
#include "support/OwnProcess.h"
#include "tests/shell/MainFrameFixture.h"

#include <QBuffer>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace mainframe;

// The advertisement page and picture as the marketplace's advertisement server would send them.
class CAdsWebKiss : public test::CFakeWebKiss {
public:
    QByteArray page;     // empty: the page cannot be fetched
    QByteArray picture;  // empty: the picture cannot be fetched
    // Atomic, like the other counter and the flag below, because the worker changes it while the
    // test thread may read it.
    std::atomic<int> pageFetches{0};
    std::atomic<int> pictureFetches{0};
    // Written by the worker without a lock, so a test may read it only after WaitForAdvertisement
    // has returned.
    QString pictureAddress;
    // Set after the picture has been written, so a test that sees true knows that the download
    // itself is complete.
    std::atomic<bool> pictureDone{false};

    // Returns 1 for a fetched page and 0 for a failure. The attempt is counted before the outcome
    // is known, so a failed fetch counts too.
    int32_t DownloadFile(const QString&, const QString& filePath) override {
        ++pageFetches;
        if (page.isEmpty())
            return 0;
        test::WriteBytes(filePath, page);
        return 1;
    }
    int32_t DownloadImage(const QString& url, const QString& filePath) override {
        ++pictureFetches;
        pictureAddress = url;
        if (picture.isEmpty())
            return 0;
        test::WriteBytes(filePath, picture);
        pictureDone = true;
        return 1;
    }
};

namespace {

// Makes a picture of 170 by 45 pixels, the strip's own size. The colour gives each picture
// different bytes, so an old file can be told from a new one.
QByteArray ToolbarPng(Qt::GlobalColor color) {
    QImage image(170, 45, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The blanks after the opening brackets and around the equals signs are deliberate: the parser has
// to find the link, the picture and the text in loosely written markup as well. The text is not
// ASCII, so the bytes have to be read as UTF-8.
const QByteArray kAdsPage = QByteArrayLiteral(
    "<html><body>< a  href = \"https://promo.zanvel.example/spring\"><img  src=\"http://ads.zanvel.example/s.png\" "
    "alt =\"春季茶会\"></a></body></html>");

}  // namespace

class ToolbarFrameViewTest : public test::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        // Installed after the base's SetUp, so that this fake is the one in place when the test
        // body runs.
        InstallWebKiss(&ads);
    }
    QString AdsFolder() const { return CAppPathes::instance().GetUserAdsFolder(test::TestNick()); }
    // Formats a time as ADSUpdateTime holds it, so that a stored stamp can be compared as text.
    QString Stamp(CTime time) const { return FormatTime(QStringLiteral("%Y-%m-%d %H:%M:%S"), time); }

    CAdsWebKiss ads;
};

TEST(ToolDlg, AMemberOfUserTypeOneSeesThirteenButtonsAndTheOthersTwelve) {
    struct SCase {
        int32_t userType;
        int visible;
    };
    // Type 2 is there to show that exactly 1 brings the additional button, not any value other
    // than 0.
    for (const SCase row : {SCase{1, 13}, SCase{0, 12}, SCase{2, 12}}) {
        CToolDlg dialog(row.userType);
        EXPECT_EQ(dialog.GetVisibleButtonCount(), row.visible) << row.userType;
        EXPECT_EQ(dialog.IsNewProductButtonShown(), row.userType == 1);
        // The dialog is never shown here, so isVisible would be false for every button; isHidden
        // tells whether the button itself was hidden.
        EXPECT_EQ(dialog.GetButton(kNewProductButton)->isHidden(), row.userType != 1);
        const QSize button = dialog.GetButton(kNewGoodsButton)->size();
        // Each visible button takes its width and three pixels, and ten are added at the end. With
        // buttons 60 wide, thirteen need 63 * 13 + 10 = 829 pixels and twelve need 766.
        EXPECT_EQ(dialog.GetPreferredSize(), QSize((button.width() + 3) * row.visible + 10, button.height()));
        // The buttons sit side by side without gaps other than the three pixels.
        EXPECT_EQ(dialog.GetButton(kPreviewGoodsButton)->x(), button.width() + 3);
    }
    // A member of another type after a re-login: the count follows.
    CToolDlg dialog(1);
    dialog.ShowNewProductButton(false);
    EXPECT_EQ(dialog.GetVisibleButtonCount(), 12);
    dialog.ShowNewProductButton(true);
    EXPECT_EQ(dialog.GetVisibleButtonCount(), 13);
}

TEST(ToolDlg, OnlyTheExactWordFalseDisablesTheTradeManager) {
    auto settings = GetCommonConfigHolder().Get();
    for (const auto& [value, enabled] :
         {std::pair{QStringLiteral("false"), false}, std::pair{QStringLiteral("False"), true},
          std::pair{QStringLiteral("FALSE"), true}, std::pair{QStringLiteral("TRUE"), true}}) {
        // Set before the dialog is built, and a new dialog is made for each value, so the button's
        // state is the one chosen at construction.
        settings->TradeManager.TradeManagerEnable = value;
        CToolDlg dialog(0);
        EXPECT_EQ(dialog.GetButton(kTradeManagerButton)->isEnabled(), enabled) << value.toStdString();
    }
    // The configuration is shared by the whole process; the value is put back so that later tests
    // find the button enabled.
    settings->TradeManager.TradeManagerEnable = QStringLiteral("TRUE");
}

TEST(ToolDlg, EachButtonSendsItsMessageAndCarriesItsTooltip) {
    // User type 1, so that the new-product button is among the shown ones and can be clicked like
    // the rest.
    CToolDlg dialog(1);
    CAppNotifier& notifier = CAppNotifier::Instance();
    QStringList sent;
    const std::vector<std::pair<int, QString>> buttons = {
        {kNewGoodsButton, QStringLiteral("newGoodsMenu")},
        {kPreviewGoodsButton, QStringLiteral("previewGoods")},
        {kUploadGoodsButton, QStringLiteral("uploadGoods")},
        {kDownloadGoodsButton, QStringLiteral("downloadGoods")},
        {kUpdateDataButton, QStringLiteral("updateDataMenu")},
        {kDeleteGoodsButton, QStringLiteral("deleteGoods")},
        {kImClientButton, QStringLiteral("startImClient")},
        {kFindGoodsButton, QStringLiteral("findGoods")},
        {kTradeManagerButton, QStringLiteral("openTradeManager")},
        {kWebEntryButton, QStringLiteral("webEntryMenu")},
        {kPictureMoveButton, QStringLiteral("pictureMove")},
        {kNewProductButton, QStringLiteral("openNewProductPage")},
        {kSearchDiagnosisButton, QStringLiteral("searchDiagnosis")},
    };
    // The context object of the connections below. The notifier outlives this test, while the
    // lambdas refer to the local `sent`; the recorder is declared after `sent`, so it is destroyed
    // first and takes the connections with it.
    QObject recorder;
    QObject::connect(&notifier, &CAppNotifier::newGoodsMenu, &recorder,
                     [&] { sent << QStringLiteral("newGoodsMenu"); });
    QObject::connect(&notifier, &CAppNotifier::previewGoods, &recorder,
                     [&] { sent << QStringLiteral("previewGoods"); });
    QObject::connect(&notifier, &CAppNotifier::uploadGoods, &recorder, [&] { sent << QStringLiteral("uploadGoods"); });
    QObject::connect(&notifier, &CAppNotifier::downloadGoods, &recorder,
                     [&] { sent << QStringLiteral("downloadGoods"); });
    QObject::connect(&notifier, &CAppNotifier::updateDataMenu, &recorder,
                     [&] { sent << QStringLiteral("updateDataMenu"); });
    QObject::connect(&notifier, &CAppNotifier::deleteGoods, &recorder, [&] { sent << QStringLiteral("deleteGoods"); });
    QObject::connect(&notifier, &CAppNotifier::startImClient, &recorder,
                     [&] { sent << QStringLiteral("startImClient"); });
    QObject::connect(&notifier, &CAppNotifier::findGoods, &recorder, [&] { sent << QStringLiteral("findGoods"); });
    QObject::connect(&notifier, &CAppNotifier::openTradeManager, &recorder,
                     [&] { sent << QStringLiteral("openTradeManager"); });
    QObject::connect(&notifier, &CAppNotifier::webEntryMenu, &recorder,
                     [&] { sent << QStringLiteral("webEntryMenu"); });
    QObject::connect(&notifier, &CAppNotifier::pictureMove, &recorder, [&] { sent << QStringLiteral("pictureMove"); });
    QObject::connect(&notifier, &CAppNotifier::openNewProductPage, &recorder,
                     [&] { sent << QStringLiteral("openNewProductPage"); });
    QObject::connect(&notifier, &CAppNotifier::searchDiagnosis, &recorder,
                     [&] { sent << QStringLiteral("searchDiagnosis"); });
    const auto catalogue = GetMainLanguage();
    for (const auto& [id, name] : buttons) {
        sent.clear();
        dialog.GetButton(id)->click();
        // Compares the whole list, so a button that sends its message twice, or another button's
        // message as well, fails too.
        EXPECT_EQ(sent, QStringList{name}) << id;
        EXPECT_FALSE(dialog.GetToolTip().GetTool(dialog.GetButton(id)).isEmpty()) << id;
    }
    EXPECT_EQ(dialog.GetToolTip().GetTool(dialog.GetButton(kNewGoodsButton)), catalogue->Tooltips.MainFrameNewGoods);
    EXPECT_EQ(dialog.GetToolTip().GetMaxTipWidth(), 204);
}

// The room is measured from the tool dialog's preferred width: 170 pixels beyond it are not enough
// and 171 are. A shown strip starts at the view's width less 180, which leaves ten pixels free to
// its right; at `buttons` + 600 it begins at `buttons` + 420.
TEST_F(ToolbarFrameViewTest, TheStripShowsAtTheRightEndOnlyWhenThePanelLeavesItRoom) {
    CToolbarFrameView view(0, false);
    view.show();
    const int buttons = view.GetToolDlg()->GetPreferredSize().width();
    struct SCase {
        int width;
        bool shown;
    };
    // The rows run on one view and go from wide to narrow and back, so the strip has to return
    // after it was hidden for lack of room.
    for (const SCase row : {SCase{buttons + 170, false}, SCase{buttons + 171, true}, SCase{buttons + 600, true},
                            SCase{buttons, false}, SCase{buttons + 400, true}}) {
        view.resize(row.width, 55);
        EXPECT_EQ(!view.GetStrip()->isHidden(), row.shown) << row.width;
        // The panel keeps its place and width whether or not the strip is shown; its height is the
        // view's 55 less the one pixel at the top.
        EXPECT_EQ(view.GetToolDlg()->geometry(), QRect(0, 1, buttons, 54));
        if (row.shown) {
            EXPECT_EQ(view.GetStrip()->geometry(), QRect(row.width - 180, 3, 170, 45)) << row.width;
        }
    }
}

TEST(AdsPage, EachValueIsTheFirstMatchAndAMissingOneStaysUnset) {
    const SAdsPageFields full = ParseAdsPage(QString::fromUtf8(kAdsPage));
    EXPECT_EQ(full.Link, QStringLiteral("https://promo.zanvel.example/spring"));
    EXPECT_EQ(full.PictureUrl, QStringLiteral("http://ads.zanvel.example/s.png"));
    EXPECT_EQ(full.AltText, QStringLiteral("春季茶会"));
    const SAdsPageFields bare = ParseAdsPage(QStringLiteral("<a href=\"https://a.zanvel.example/\">text</a>"));
    EXPECT_EQ(bare.Link, QStringLiteral("https://a.zanvel.example/"));
    // Unset is not the same as empty: it lets the step that stores the values keep the old one
    // where the page has none.
    EXPECT_FALSE(bare.PictureUrl.has_value());
    EXPECT_FALSE(bare.AltText.has_value());
    // An empty page is valid input and yields no link.
    EXPECT_FALSE(ParseAdsPage(QString()).Link.has_value());
}

TEST_F(ToolbarFrameViewTest, ADownloadStoresThePictureAndTheUiThreadStoresTheValues) {
    ads.page = kAdsPage;
    ads.picture = ToolbarPng(Qt::red);
    CToolbarFrameView view(0, false);
    view.show();
    view.resize(1400, 55);
    // A fixed clock makes the stored update time exactly predictable.
    view.SetClock([this] { return localNow; });
    view.RefreshAdvertisement();
    // Waits for the worker and also gives the UI thread its turn to store the values; the settings
    // must not be expected to change before this.
    view.WaitForAdvertisement();
    EXPECT_EQ(ads.pageFetches.load(), 1);
    EXPECT_EQ(ads.pictureAddress, QStringLiteral("http://ads.zanvel.example/s.png"));
    EXPECT_TRUE(QFile::exists(AdsFolder() + QStringLiteral("ads.zvi")));
    EXPECT_EQ(QDir(AdsFolder()).entryList(QDir::Files), QStringList{QStringLiteral("ads.zvi")});  // no leftovers
    EXPECT_EQ(Settings().UpdateDataOp.dirurl, QStringLiteral("https://promo.zanvel.example/spring"));
    EXPECT_EQ(Settings().UpdateDataOp.picurl, QStringLiteral("http://ads.zanvel.example/s.png"));
    EXPECT_EQ(Settings().UpdateDataOp.desc, QStringLiteral("春季茶会"));
    // The stamp comes from the view's clock, not from the system's time.
    EXPECT_EQ(Settings().UpdateDataOp.ADSUpdateTime, Stamp(localNow));
    EXPECT_TRUE(view.GetStrip()->IsShowingPicture());
    EXPECT_FALSE(view.GetStrip()->isHidden());
    EXPECT_EQ(view.GetToolTip().GetTool(view.GetStrip()), QStringLiteral("春季茶会"));
}

TEST_F(ToolbarFrameViewTest, ACachedAdvertisementElevenHoursOldIsShownAndOneThirteenHoursOldIsFetched) {
    ads.page = kAdsPage;
    ads.picture = ToolbarPng(Qt::blue);
    QDir().mkpath(AdsFolder());
    // The cached picture has to exist beforehand, otherwise the view would fetch whatever the age.
    test::WriteBytes(AdsFolder() + QStringLiteral("ads.zvi"), ToolbarPng(Qt::green));
    Settings().UpdateDataOp.dirurl = QStringLiteral("https://cached.zanvel.example/");
    Settings().UpdateDataOp.desc = QStringLiteral("缓存");
    struct SCase {
        CTime age;
        int fetches;
    };
    // The two ages, 39600 and 46800 seconds, lie on either side of the limit. The cached row has
    // to come first, because the fetch in the second row overwrites the link and the picture the
    // first one relies on.
    for (const SCase row : {SCase{11 * 3600, 0}, SCase{13 * 3600, 1}}) {
        // The counter belongs to the fixture and runs on across the rows, so it starts again for
        // each.
        ads.pageFetches = 0;
        Settings().UpdateDataOp.ADSUpdateTime = Stamp(localNow - row.age);
        CToolbarFrameView view(0, false);
        view.SetClock([this] { return localNow; });
        view.RefreshAdvertisement();
        view.WaitForAdvertisement();
        EXPECT_EQ(ads.pageFetches.load(), row.fetches) << row.age;
        EXPECT_TRUE(view.GetStrip()->IsShowingPicture()) << row.age;
        if (row.fetches == 0) {
            // Without a fetch the link can only have come from the member's settings.
            EXPECT_EQ(view.GetStrip()->GetAdvertisement().Link, QStringLiteral("https://cached.zanvel.example/"));
        }
    }
    // A missing picture is fetched whatever its age.
    QFile::remove(AdsFolder() + QStringLiteral("ads.zvi"));
    // One minute old, so the age alone would not cause a fetch; the removed picture is the sole
    // reason for the one expected below.
    Settings().UpdateDataOp.ADSUpdateTime = Stamp(localNow - 60);
    ads.pageFetches = 0;
    CToolbarFrameView view(0, false);
    view.SetClock([this] { return localNow; });
    view.RefreshAdvertisement();
    view.WaitForAdvertisement();
    EXPECT_EQ(ads.pageFetches.load(), 1);
}

TEST_F(ToolbarFrameViewTest, APageWithoutPictureOrTextKeepsTheOldValuesAndAFailedPictureTheOldFile) {
    QDir().mkpath(AdsFolder());
    const QByteArray oldPicture = ToolbarPng(Qt::green);
    test::WriteBytes(AdsFolder() + QStringLiteral("ads.zvi"), oldPicture);
    Settings().UpdateDataOp.picurl = QStringLiteral("http://ads.zanvel.example/old.png");
    Settings().UpdateDataOp.desc = QStringLiteral("旧广告");
    // Twenty hours is past the age at which a cached advertisement is still used, so the refresh
    // does go to the web service.
    const QString oldTime = Stamp(localNow - 20 * 3600);
    Settings().UpdateDataOp.ADSUpdateTime = oldTime;
    // A page with a link but neither picture nor text, so one stored value is replaced while two
    // have to stay.
    ads.page = QByteArrayLiteral("<a href=\"https://new.zanvel.example/\">新</a>");
    ads.picture.clear();  // the picture cannot be fetched
    CToolbarFrameView view(0, false);
    view.SetClock([this] { return localNow; });
    view.RefreshAdvertisement();
    view.WaitForAdvertisement();
    EXPECT_EQ(Settings().UpdateDataOp.dirurl, QStringLiteral("https://new.zanvel.example/"));
    EXPECT_EQ(Settings().UpdateDataOp.picurl, QStringLiteral("http://ads.zanvel.example/old.png"));
    EXPECT_EQ(Settings().UpdateDataOp.desc, QStringLiteral("旧广告"));
    EXPECT_EQ(Settings().UpdateDataOp.ADSUpdateTime, oldTime);  // the next run tries again
    // Compared byte by byte: a failed picture must leave the old file whole, not emptied or half
    // overwritten.
    EXPECT_EQ(test::ReadBytes(AdsFolder() + QStringLiteral("ads.zvi")), oldPicture);
    EXPECT_EQ(QDir(AdsFolder()).entryList(QDir::Files).size(), 1);
    // The old picture is still there, so the strip goes on showing it.
    EXPECT_TRUE(view.GetStrip()->IsShowingPicture());
}

TEST_F(ToolbarFrameViewTest, WithoutPageOrWithNeitherPictureNorTextTheStripHides) {
    CToolbarFrameView view(0, false);
    view.show();
    view.resize(1400, 55);
    // With room enough the strip is visible before any refresh, so the hiding checked below is the
    // work of the refresh.
    ASSERT_FALSE(view.GetStrip()->isHidden());
    view.SetClock([this] { return localNow; });
    // The fixture's page is empty by default, which makes DownloadFile return 0.
    view.RefreshAdvertisement();  // no page
    view.WaitForAdvertisement();
    EXPECT_TRUE(view.GetStrip()->isHidden());
    // A resize lays the view out again; having room must not bring back a strip that has nothing
    // to show.
    view.resize(1500, 55);
    EXPECT_TRUE(view.GetStrip()->isHidden());

    // A page without picture and text: the strip has nothing to show.
    CToolbarFrameView second(0, false);
    second.show();
    second.resize(1400, 55);
    second.SetClock([this] { return localNow; });
    ads.page = QByteArrayLiteral("<p>nothing</p>");
    bool none = false;
    // Connected before the refresh, so that the signal is caught whenever it comes during the
    // refresh or the wait.
    QObject::connect(&second, &CToolbarFrameView::adNone, [&] { none = true; });
    second.RefreshAdvertisement();
    second.WaitForAdvertisement();
    EXPECT_TRUE(none);
    EXPECT_TRUE(second.GetStrip()->isHidden());
    // The strip's tooltip is the advertisement's text, so without an advertisement there must be
    // none registered.
    EXPECT_FALSE(second.GetToolTip().HasTool(second.GetStrip()));
}

// The process-wide auto-login server is made once: once released, a process never has another.
TEST_F(ToolbarFrameViewTest, TheStripsLinkGetsTheLoginTicketOnlyOnTheMarketplacesHosts) {
    // Only a process that runs this test by itself goes on from here, since the server released at
    // the end could not be made again for other tests.
    if (!test::InOwnProcess())
        return;
    // A link with the ticket is opened through this local server, so it has to be running before
    // the first OpenLink.
    ASSERT_TRUE(StartAutoLoginHttpServer());
    CADSWnd strip;
    struct SCase {
        QString link;
        bool ticket;
    };
    // What counts is the end of the host name. The marketplace's name at the start of a longer
    // host, in the query, or in a host that follows a user name does not earn the ticket.
    for (const SCase& row : {SCase{QStringLiteral("https://promo.zanvel.example/spring"), true},
                             SCase{QStringLiteral("https://zanvel.example.attacker.test/"), false},
                             SCase{QStringLiteral("https://attacker.test/?zanvel.example"), false},
                             SCase{QStringLiteral("https://user@zanvel.example.attacker.test/"), false}}) {
        // Emptied for each row, because the check below expects exactly one opened address.
        opened.clear();
        strip.SetAdvertisement({QString(), row.link, QString()});
        EXPECT_TRUE(strip.OpenLink());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].startsWith(QStringLiteral("http://127.0.0.1:")), row.ticket) << row.link.toStdString();
        // A link to another host is opened exactly as the page gave it.
        if (!row.ticket) {
            EXPECT_EQ(opened[0], row.link);
        }
    }
    ReleaseAutoLoginServerRef();
}

TEST_F(ToolbarFrameViewTest, TheWorkerLeavesTheMembersSettingsToTheUiThread) {
    ads.page = kAdsPage;
    ads.picture = ToolbarPng(Qt::red);
    Settings().UpdateDataOp.dirurl = QStringLiteral("https://old.zanvel.example/");
    CToolbarFrameView view(0, false);
    view.SetClock([this] { return localNow; });
    view.RefreshAdvertisement();
    // The worker has read the page and stored the picture; without the UI thread's turn nothing of the
    // member's settings has changed.
    for (int i = 0; i < 500 && !ads.pictureDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 500 waits of 10 ms, about five seconds. It sleeps without
    // running the event loop, so nothing handed to the UI thread can be carried out meanwhile.
    ASSERT_TRUE(ads.pictureDone);
    // Leaves the worker time to go on after the download, so that a settings change made by the
    // worker itself would show in the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Settings().UpdateDataOp.dirurl, QStringLiteral("https://old.zanvel.example/"));
    EXPECT_TRUE(Settings().UpdateDataOp.ADSUpdateTime.isEmpty());
    // Now the UI thread takes its turn, and the link and the stamp appear in the settings.
    view.WaitForAdvertisement();
    EXPECT_EQ(Settings().UpdateDataOp.dirurl, QStringLiteral("https://promo.zanvel.example/spring"));
    EXPECT_EQ(Settings().UpdateDataOp.ADSUpdateTime, Stamp(localNow));
}
