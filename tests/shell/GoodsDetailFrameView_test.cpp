#include "shell/GoodsDetailFrameView.h"

#include "common/widgets/ControlIds.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "shell/GoodsListView.h"
#include "shell/MainFramePanes.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

TEST(GoodsDetailFrameView, TheEditorHostCoversTheWholePaneAtEverySize) {
    QWidget window;
    auto* view = new CGoodsDetailFrameView(&window);
    view->setGeometry(0, 0, 640, 270);
    window.show();
    QApplication::processEvents();

    QWidget* host = view->GetEditorHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->parentWidget(), view);
    EXPECT_EQ(GetControlId(host), CGoodsDetailFrameView::kEditorId);
    EXPECT_FALSE(host->isWindow());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), QRect(0, 0, 640, 270));

    for (const QSize size : {QSize(900, 310), QSize(200, 40), QSize(0, 0)}) {
        view->resize(size);
        EXPECT_EQ(host->geometry(), QRect(QPoint(0, 0), size)) << size.width() << "x" << size.height();
    }
}

// The program's panes over a real member: the detail pane's editor shows the goods selected in the list,
// and reloads when a modal editor opened from the list saved.
class DetailPaneEditorTest : public test::GoodsViewsTest {
protected:
    void SetUp() override {
        GoodsViewsTest::SetUp();
        stock = user->GetStockGroup();
        AddGoods(stock, {QStringLiteral("第一件宝贝"), QStringLiteral("第二件宝贝")});
        panes = CreateMainFramePanes();
        for (QWidget* pane :
             {panes->GetGroupTreeWidget(), panes->GetGoodsListWidget(), static_cast<QWidget*>(panes->GetDetailView())})
            pane->setParent(&window);
        panes->GetDetailView()->setGeometry(0, 0, 900, 420);
        panes->FillGroupTree(user);
        panes->SelectStockGroup();
        list = qobject_cast<CGoodsListView*>(panes->GetGoodsListWidget());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCurrentGroup(), stock);
    }
    void TearDown() override {
        panes.reset();
        GoodsViewsTest::TearDown();
    }
    QString EmbeddedTitle() {
        CEditGoodsDlg* editor = panes->GetDetailView()->GetEditor();
        for (QComboBox* combo : editor->GetBasicPage()->findChildren<QComboBox*>()) {
            if (GetControlId(combo) == 1010)
                return combo->currentText();
        }
        return QStringLiteral("<no title>");
    }

    QWidget window;
    IGoodsGroup* stock = nullptr;
    std::unique_ptr<IMainFramePanes> panes;
    CGoodsListView* list = nullptr;
};

TEST_F(DetailPaneEditorTest, TheEmbeddedEditorFollowsTheListsSelection) {
    list->selectRow(0);
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第一件宝贝"));
    list->selectRow(1);
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第二件宝贝"));
    EXPECT_TRUE(panes->GetDetailView()->GetEditor()->IsEmbedded());
}

TEST_F(DetailPaneEditorTest, ANewGoodsFromATemplateSavedInAModalEditorReachesTheEmbeddedOne) {
    SGoodsListServices services;
    services.features.editGoods = [](IGoodsGroup* group, const std::vector<int32_t>& positions) {
        SGoodsEditorSource source;
        source.group = [group] { return group; };
        source.positions = [positions] { return positions; };
        CEditGoodsDlg modal(source);
        for (QComboBox* combo : modal.GetBasicPage()->findChildren<QComboBox*>()) {
            if (GetControlId(combo) == 1010)
                combo->setEditText(QStringLiteral("改名的宝贝"));
        }
        return modal.Save();
    };
    panes->SetListServices(services);
    ui.messageBoxAnswers = {EMsgAnswer::Yes};  // the bare goods lacks a picture, a location, ...
    panes->NewGoodsFromTemplate(0);
    EXPECT_EQ(stock->GetGoodsCount(), 3);
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("改名的宝贝"));
}

TEST_F(DetailPaneEditorTest, ALanguageSwitchAndNewPostageTemplatesReachTheEmbeddedEditor) {
    list->selectRow(0);
    CEditGoodsDlg* editor = panes->GetDetailView()->GetEditor();
    CMainLanguage* catalogue = CreateMainLanguage();
    catalogue->EditGoodsBasicDlg[QStringLiteral("Title")] = QStringLiteral("Basic data");
    catalogue->EditGoodsBasicDlg[QStringLiteral("IDC_1009")] = QStringLiteral("&Title");
    CAutoLoadConfigIni<CMainLanguage>::instance().Reset(catalogue);
    panes->ApplyDetailLanguage();
    EXPECT_EQ(editor->GetTabs()->tabText(CEditGoodsDlg::kBasicTab), QStringLiteral("Basic data"));
    EXPECT_EQ(GetControlText(GetDlgItem(editor->GetBasicPage(), 1009)), QStringLiteral("&Title"));
    EXPECT_EQ(EmbeddedTitle(), QStringLiteral("第一件宝贝"));  // the goods shown again

    user->GetUserDB()->InsertPostPage({31, QStringLiteral("新运费模板"), QString()});
    panes->RefreshPostageTemplates();
    QComboBox* templates = nullptr;
    for (QComboBox* combo : editor->GetBasicPage()->findChildren<QComboBox*>()) {
        if (GetControlId(combo) == 1235)
            templates = combo;
    }
    ASSERT_NE(templates, nullptr);
    EXPECT_GE(templates->findText(QStringLiteral("新运费模板")), 0);
}

}  // namespace
