// The basic data page's rules over a real member: the auction type and the payer, the condition list of
// an ordinary seller, who may give points, the video sub-tab, the start mode and time, the title
// history, and stored values the page cannot show, which a Save keeps.

#include "goodseditor/widgets/EditGoodsBasicPage.h"

#include "app/core/UserConfig.h"
#include "app/widgets/MoneyEdit.h"
#include "common/GuiConfig.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QTabWidget>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

using test::EditorWindowTest;

// Control ids by which On() finds the page's controls. They are plain integers, so an id the page
// does not carry still compiles and shows up only as a null control when a test runs.
constexpr int kPageTitle = 1010;
constexpr int kPageStuffStatus = 1039;
constexpr int kPageAuctionType = 1068;
constexpr int kPageCustomIncrement = 1213;
constexpr int kPageIncrement = 1030;
constexpr int kPagePayer = 1045;
constexpr int kPageOrdinaryFee = 1046;
constexpr int kPagePostPage = 1235;
constexpr int kPagePoints = 1062;
constexpr int kPageStartMode = 1271;
constexpr int kPageStartDay = 1053;
constexpr int kPageStartTime = 1054;
constexpr int kPageDuration = 1027;
constexpr int kPageCategory = 1012;
constexpr int kPageAutoFill = 1532;
constexpr int kPageShopCategory = 1014;

class BasicPageTest : public EditorWindowTest {
protected:
    // Reads the whole user info, changes two fields and writes it back, so the rest of the member
    // stays as the fixture made it. Call it before the editor loads its goods; for an editor
    // already open, follow it with ReloadGoods, as the condition list's test does.
    void SetMember(int32_t userType, int32_t services) {
        SUserInfo info = user->GetUserInfo();
        info.UserType = userType;
        info.Is_Service_W_Shop = services;
        user->SetUserInfo(info);
    }
    template <typename Widget>
    Widget* On(CEditGoodsDlg& editor, int id) {
        // ASSERT_NE cannot stand in a function that returns a value, so a control that is not
        // found is reported by its id and null is returned. The id is then already in the log when
        // the caller uses the pointer.
        Widget* widget = Control<Widget>(editor.GetBasicPage(), id);
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
};

// Walks one goods from an ordinary sale to an auction (index 0) and back to a fixed price (index
// 1), checking after each step the payer, the increment controls and the last value the page
// signalled for the sale properties.
TEST_F(BasicPageTest, ChoosingAnAuctionForcesTheSellerToPayPostageAndTurnsSalePropertiesOff) {
    StoreGoods(1);
    auto editor = Editor({0});
    CEditGoodsBasicPage* page = editor->GetBasicPage();
    std::vector<bool> saleProperties;
    QObject::connect(page, &CEditGoodsBasicPage::salePropertiesEnable, page,
                     [&](bool enable) { saleProperties.push_back(enable); });
    auto* auction = On<QComboBox>(*editor, kPageAuctionType);
    auto* payer = On<QComboBox>(*editor, kPagePayer);
    EXPECT_EQ(payer->currentIndex(), 0);
    EXPECT_TRUE(payer->isEnabled());
    EXPECT_FALSE(On<QCheckBox>(*editor, kPageCustomIncrement)->isEnabled());

    // Qt does not emit activated, the signal of a user's choice, when code sets the index, so the
    // update is called by hand after each setCurrentIndex in these tests.
    auction->setCurrentIndex(0);
    page->UpdateAuctionTypeControls();
    EXPECT_EQ(payer->currentIndex(), 1);
    EXPECT_FALSE(payer->isEnabled());
    EXPECT_TRUE(On<QCheckBox>(*editor, kPageCustomIncrement)->isEnabled());
    EXPECT_TRUE(On<CMoneyEdit>(*editor, kPageIncrement)->isEnabled());  // the stored increment is 0.50
    // back() on an empty vector is undefined, so at least one signal is asserted first. Just the
    // last value counts: the test leaves open how often the page signals on the way.
    ASSERT_FALSE(saleProperties.empty());
    EXPECT_FALSE(saleProperties.back());

    auction->setCurrentIndex(1);
    page->UpdateAuctionTypeControls();
    EXPECT_TRUE(payer->isEnabled());
    EXPECT_FALSE(On<CMoneyEdit>(*editor, kPageIncrement)->isEnabled());
    EXPECT_TRUE(saleProperties.back());
}

TEST_F(BasicPageTest, ThePayerShowsEitherTheFeesOrThePostageTemplates) {
    StoreGoods(1);
    auto editor = Editor({0});
    // isVisible() is false for any child of a window that is not shown, so without show() the two
    // visible cases would fail whatever the page does.
    editor->show();
    auto* payer = On<QComboBox>(*editor, kPagePayer);
    auto* fee = On<CMoneyEdit>(*editor, kPageOrdinaryFee);
    auto* templates = On<QComboBox>(*editor, kPagePostPage);
    struct Case {
        int payer;
        bool feeShown, feeEnabled, templatesShown;
    };
    // The fee box has three states: index 0 shows it open, index 1 shows it but locks it, and
    // index 2 hides it and puts the template list in its place. Fee and templates are not visible
    // together in any row.
    for (const Case& c : {Case{0, true, true, false}, Case{1, true, false, false}, Case{2, false, false, true}}) {
        payer->setCurrentIndex(c.payer);
        editor->GetBasicPage()->UpdateShippingControls();
        EXPECT_EQ(fee->isVisible(), c.feeShown) << c.payer;
        EXPECT_EQ(fee->isEnabled(), c.feeEnabled) << c.payer;
        EXPECT_EQ(templates->isVisible(), c.templatesShown) << c.payer;
    }
}

// One stored condition, 0, is read under two kinds of member. The ordinary seller's two entries
// have none for it, so the first entry stands in; after the member's type changes, the same goods
// shows as the third kind, brand new.
TEST_F(BasicPageTest, AnOrdinarySellerChoosesOnlySecondHandOrUnusedAndANewGoodsShowsSecondHand) {
    SetMember(0, 0);
    StoreGoods(1, [](SGoodsRecord& g) { g.StuffStatus = 0; });
    auto editor = Editor({0});
    auto* condition = On<QComboBox>(*editor, kPageStuffStatus);
    ASSERT_EQ(condition->count(), 2);
    EXPECT_EQ(condition->itemText(0), QStringLiteral("二手"));
    EXPECT_EQ(condition->itemText(1), QStringLiteral("闲置"));
    EXPECT_EQ(condition->currentText(), QStringLiteral("二手"));

    SetMember(1, 0);
    // The list is filled again by the reload, in the same editor: the count goes from 2 to 3
    // although the goods in the store did not change.
    editor->ReloadGoods();
    ASSERT_EQ(condition->count(), 3);
    EXPECT_EQ(condition->currentText(), QStringLiteral("全新"));
}

// The goods holds 5 points throughout. For user type 0 the box is shut and empty rather than
// showing the stored 5; for type 1 the same goods opens it with "5".
TEST_F(BasicPageTest, PointsAreOpenToAMallSellerOnlyAndCheckedAtSave) {
    const QString id = StoreGoods(1, [](SGoodsRecord& g) { g.Action_Point = 5; });
    SetMember(0, 0);
    auto ordinary = Editor({0});
    EXPECT_FALSE(On<QLineEdit>(*ordinary, kPagePoints)->isEnabled());
    EXPECT_TRUE(On<QLineEdit>(*ordinary, kPagePoints)->text().isEmpty());

    SetMember(1, 0);
    auto mall = Editor({0});
    auto* points = On<QLineEdit>(*mall, kPagePoints);
    EXPECT_TRUE(points->isEnabled());
    EXPECT_EQ(points->text(), QStringLiteral("5"));
    struct Case {
        const char* text;
        bool reported;
    };
    // Both edges of the accepted range are tried from either side: 1 and 1000 pass, 0 and 1001 are
    // reported, and an empty box is reported too.
    for (const Case& c : {Case{"0", true}, Case{"1", false}, Case{"1000", false}, Case{"1001", true}, Case{"", true}}) {
        points->setText(QString::fromUtf8(c.text));
        ui.messageBoxes.clear();
        // Answering No keeps a reported value from being written. Other problems may share the
        // box, so the check looks for the points' wording and not for the mere presence of a box.
        ui.messageBoxAnswers = {EMsgAnswer::No};
        mall->Save();
        const bool reported =
            !ui.messageBoxes.isEmpty() && ui.messageBoxes.front().text.contains(QStringLiteral("返点比例"));
        EXPECT_EQ(reported, c.reported) << c.text;
    }
    points->setText(QStringLiteral("300"));
    ASSERT_TRUE(mall->Save());
    EXPECT_EQ(Stored(id).Action_Point, 300);
}

TEST_F(BasicPageTest, TheVideoTabIsThereOnlyWhenTheCategorySaysOne) {
    StoreGoods(1);
    auto editor = Editor({0});
    CEditGoodsBasicPage* page = editor->GetBasicPage();
    struct Case {
        const char* value;  // null: the feature is absent
        int tabs;
    };
    // The value "1" comes twice so that the tab is also added again after "TRUE" took it away. The
    // expected counts run 2, 1, 2, 1, 1; the text is compared as it stands, hence "TRUE" opens
    // nothing.
    for (const Case& c : {Case{"1", 2}, Case{"TRUE", 1}, Case{"1", 2}, Case{nullptr, 1}, Case{"0", 1}}) {
        std::map<QString, QString> features;
        if (c.value)
            features[QStringLiteral("h_videoshow")] = QString::fromUtf8(c.value);
        page->UpdateVideoTab(features);
        EXPECT_EQ(page->GetSubTabs()->count(), c.tabs) << (c.value ? c.value : "absent");
        EXPECT_EQ(page->GetSubTabs()->currentIndex(), 0);
    }
}

// The first goods lies in a plain category and the second in one with stored features, at
// positions 0 and 1 in storing order. The member is the same for both, so any difference in tabs,
// points and recharge types comes from the category.
TEST_F(BasicPageTest, TheCategorysStoredFeaturesOpenTheVideoTabPointsAndRechargeTypes) {
    test::SeedEditorReferenceData(*user);
    SetMember(0, 0x10);
    StoreGoods(1, [](SGoodsRecord& g) { g.CategoryId = test::kEditorCategory; });
    StoreGoods(2, [](SGoodsRecord& g) { g.CategoryId = test::kEditorFeatureCategory; });
    struct Case {
        int position;
        const char* path;
        bool featured;
    };
    for (const Case& c : {Case{0, "T恤", false}, Case{1, "连衣裙", true}}) {
        auto editor = Editor({c.position});
        CEditGoodsBasicPage* page = editor->GetBasicPage();
        EXPECT_TRUE(On<QComboBox>(*editor, kPageCategory)->currentText().endsWith(QString::fromUtf8(c.path)))
            << On<QComboBox>(*editor, kPageCategory)->currentText().toStdString();
        EXPECT_EQ(page->GetSubTabs()->count(), c.featured ? 2 : 1) << c.path;
        EXPECT_EQ(On<QLineEdit>(*editor, kPagePoints)->isEnabled(), c.featured) << c.path;
        EXPECT_EQ(On<QComboBox>(*editor, kPageAutoFill)->isEnabled(), c.featured) << c.path;
        EXPECT_EQ(On<QComboBox>(*editor, kPageAutoFill)->currentIndex(), c.featured ? 2 : 0) << c.path;
    }
}

TEST_F(BasicPageTest, StartModeAndTimeFollowTheStoredStatusAndDate) {
    struct Case {
        int32_t status;
        const char* start;
        int index;
        bool pickers;
        QDate shown;  // invalid: today
    };
    // The status alone decides the mode and whether the pickers are open, while the date decides
    // what they show. A start in 1980 and a text that is no date both end up as today; the shut
    // pickers of the second and third rows still show the stored day.
    const Case cases[] = {
        {-1010, "2031-06-07 08:09:10", 1, true, QDate(2031, 6, 7)},
        {-2, "2031-06-07 08:09:10", 2, false, QDate(2031, 6, 7)},
        {5, "2031-06-07 08:09:10", 0, false, QDate(2031, 6, 7)},
        {-1010, "1980-01-01 00:00:00", 1, true, QDate()},
        {0, "kein Datum", 0, false, QDate()},
    };
    int seed = 0;
    for (const Case& c : cases) {
        // The goods pile up in the stock group instead of being deleted, so the case stored with
        // seed n is opened at position n - 1: the third case is seed 3 at position 2.
        StoreGoods(++seed, [&](SGoodsRecord& g) {
            g.ApproveStatus = c.status;
            g.StartDate = QString::fromUtf8(c.start);
        });
        auto editor = Editor({seed - 1});
        EXPECT_EQ(On<QComboBox>(*editor, kPageStartMode)->currentIndex(), c.index) << c.status << c.start;
        EXPECT_EQ(On<QDateEdit>(*editor, kPageStartDay)->isEnabled(), c.pickers) << c.status << c.start;
        EXPECT_EQ(On<QTimeEdit>(*editor, kPageStartTime)->isEnabled(), c.pickers) << c.status << c.start;
        const QDate shown = c.shown.isValid() ? c.shown : QDate::currentDate();
        EXPECT_EQ(On<QDateEdit>(*editor, kPageStartDay)->date(), shown) << c.status << c.start;
    }
}

TEST_F(BasicPageTest, AScheduledStartIsSavedFromThePickers) {
    const QString id = StoreGoods(1);
    auto editor = Editor({0});
    // The mode comes first and its update second, which opens the pickers; then the day and the
    // time are set. Save joins both into one text, 2032-02-03 and 04:05:06 with a space between.
    On<QComboBox>(*editor, kPageStartMode)->setCurrentIndex(1);
    editor->GetBasicPage()->UpdateStartTimeControls();
    On<QDateEdit>(*editor, kPageStartDay)->setDate(QDate(2032, 2, 3));
    On<QTimeEdit>(*editor, kPageStartTime)->setTime(QTime(4, 5, 6));
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(Stored(id).ApproveStatus, -1010);
    EXPECT_EQ(Stored(id).StartDate, QStringLiteral("2032-02-03 04:05:06"));
}

// Each changed field holds something the page has no entry for, and the combos show that as index
// -1, no selection. A Save that read those combos plainly would overwrite the goods, so the stored
// record is compared before and after.
TEST_F(BasicPageTest, ValuesThePageCannotShowAreKeptBySave) {
    const QString id = StoreGoods(1, [](SGoodsRecord& g) {
        g.Duration = 3;
        g.ShippingOption = 7;
        g.AuctionType = QStringLiteral("x");
        // The length is given because the bytes hold zeros, at the first of which a plain C string
        // would end. Thirteen bytes are no whole number of 8-byte pairs, so the blob must come
        // back untouched and not rebuilt from pairs.
        g.SetPropertiesBytes(QByteArray("\x14\x00\x00\x00\x01\x00\x00\x00\x15\x00\x00\x00\x02", 13));
    });
    const SGoodsRecord before = Stored(id);
    auto editor = Editor({0});
    EXPECT_EQ(On<QComboBox>(*editor, kPageDuration)->currentIndex(), -1);
    EXPECT_EQ(On<QComboBox>(*editor, kPageAuctionType)->currentIndex(), -1);
    ui.messageBoxAnswers = {EMsgAnswer::Yes};
    ASSERT_TRUE(editor->Save());
    const SGoodsRecord after = Stored(id);
    EXPECT_EQ(after.Duration, 3);
    EXPECT_EQ(after.AuctionType, QStringLiteral("x"));
    EXPECT_EQ(after.ShippingOption, 7);
    EXPECT_EQ(after.PostPageId, before.PostPageId);
    EXPECT_EQ(after.PropertiesBytes(), before.PropertiesBytes());
    EXPECT_EQ(after.Title, before.Title);
    EXPECT_EQ(after.Description, before.Description);
}

// Starts from 500 remembered titles, then adds one through SetTitleText. The new title must stand
// first and the former first one second, so whatever is cut to keep the limit comes from behind
// them.
TEST_F(BasicPageTest, ATypedTitleGoesToTheTopOfAFullHistoryWhichKeepsItsLimit) {
    QStringList titles;
    for (int i = 0; i < 500; ++i)
        titles << QStringLiteral("历史标题 %1").arg(i);
    user->GetUserConfig().HistoryOp.GoodsTitles = titles;
    StoreGoods(1);
    auto editor = Editor({0});
    auto* title = On<QComboBox>(*editor, kPageTitle);
    EXPECT_EQ(title->count(), 500);

    editor->GetBasicPage()->SetTitleText(QStringLiteral("刚输入的标题"));
    const QStringList& history = user->GetUserConfig().HistoryOp.GoodsTitles;
    ASSERT_EQ(history.size(), GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount);
    EXPECT_EQ(history.front(), QStringLiteral("刚输入的标题"));
    EXPECT_EQ(history[1], QStringLiteral("历史标题 0"));
    EXPECT_EQ(title->itemText(0), QStringLiteral("刚输入的标题"));

    // A title already listed is only selected.
    editor->GetBasicPage()->SetTitleText(QStringLiteral("历史标题 3"));
    EXPECT_EQ(user->GetUserConfig().HistoryOp.GoodsTitles.front(), QStringLiteral("刚输入的标题"));
    EXPECT_EQ(title->currentText(), QStringLiteral("历史标题 3"));
}

// Unlike the titles, places are not cut at MaxHistoryOpCount. The loop adds two more than that
// limit; with a limit of 10 it would be 12 new places on top of 20, 32 in all.
TEST_F(BasicPageTest, EveryPlaceTheSellerChoseStaysInTheLocationHistoryBeyondTheTitlesLimit) {
    QStringList places;
    for (int i = 0; i < 20; ++i)
        places << QStringLiteral("省%1/市%1").arg(i);
    user->GetUserConfig().HistoryOp.Locale = places;
    // A goods without a place of its own: opening one with a place lists that place too.
    StoreGoods(1, [](SGoodsRecord& goods) {
        goods.Prov.clear();
        goods.City.clear();
    });
    auto editor = Editor({0});
    const int limit = GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount;
    for (int i = 0; i < limit + 2; ++i)
        editor->GetBasicPage()->SetLocationText(QStringLiteral("新省%1/新市%1").arg(i));
    const QStringList& history = user->GetUserConfig().HistoryOp.Locale;
    ASSERT_EQ(history.size(), places.size() + limit + 2);
    // The newest place stands first: the loop's last i is limit + 1. The old list keeps its order
    // behind the new ones, so its number 19 is still the last.
    EXPECT_EQ(history.front(), QStringLiteral("新省%1/新市%1").arg(limit + 1));
    EXPECT_EQ(history.back(), QStringLiteral("省19/市19"));
}

TEST_F(BasicPageTest, AnEditorMadeBeforeTheLoginListsTheMembersHistoryAndTemplatesOnceItLoadsGoods) {
    StoreGoods(1);
    user->GetUserConfig().HistoryOp.GoodsTitles = {QStringLiteral("以前用过的标题")};
    test::SeedEditorReferenceData(*user);
    // Takes the user center away so that the editor is built as if nobody had logged in. The
    // goods, the title and the reference data are stored before that, and must not appear until
    // the center is back and the goods are loaded again.
    InstallUserCenter(nullptr);
    auto editor = Editor({0});
    EXPECT_EQ(On<QComboBox>(*editor, kPageTitle)->count(), 0);
    EXPECT_EQ(On<QComboBox>(*editor, kPagePostPage)->count(), 0);
    InstallUserCenter(center.get());
    editor->ReloadGoods();
    EXPECT_GE(On<QComboBox>(*editor, kPageTitle)->findText(QStringLiteral("以前用过的标题")), 0);
    EXPECT_EQ(On<QComboBox>(*editor, kPagePostPage)->count(), 2);
}

// The stored ids are a list with a comma at both ends. Ids 12 and 345 have names in the seeded
// data and are shown by them; 999 has none, so the combo has no selection, and Save must still
// write the same text back.
TEST_F(BasicPageTest, ShopCategoriesAreShownByNameAndUnknownOnesAreKeptBySave) {
    test::SeedEditorReferenceData(*user);
    const QString known = StoreGoods(1, [](SGoodsRecord& g) { g.ShopCategoryIds = QStringLiteral(",12,345,"); });
    const QString unknown = StoreGoods(2, [](SGoodsRecord& g) { g.ShopCategoryIds = QStringLiteral(",999,"); });
    auto first = Editor({0});
    auto* shop = On<QComboBox>(*first, kPageShopCategory);
    EXPECT_TRUE(shop->currentText().contains(QStringLiteral("夏季新品"))) << shop->currentText().toStdString();
    EXPECT_TRUE(shop->currentText().contains(QStringLiteral("热卖推荐"))) << shop->currentText().toStdString();
    ASSERT_TRUE(first->Save());
    EXPECT_EQ(Stored(known).ShopCategoryIds, QStringLiteral(",12,345,"));

    auto second = Editor({1});
    EXPECT_EQ(On<QComboBox>(*second, kPageShopCategory)->currentIndex(), -1);
    ASSERT_TRUE(second->Save());
    EXPECT_EQ(Stored(unknown).ShopCategoryIds, QStringLiteral(",999,"));
}

}  // namespace
