// The batch editor's description change as the seller sees it, rendered into build/screens/: the dialog
// on four Chinese goods with each of its four tabs filled in (the match counts after a search, the
// template buttons of a category that names a template), and the preview of the changed descriptions.

#include "batchedit/widgets/BatEditMainDlg.h"
#include "batchedit/widgets/DescripBatPreview.h"
#include "batchedit/widgets/DescripPages.h"
#include "tests/database/GoodsStoreFixture.h"
#include "tests/screens/EditorScreensFixture.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QThread>

#include <memory>

namespace {

// Renders the batch description dialog and its preview window to PNG files, working on four goods
// that the fixture stores in one category. SetUp registers the category and inserts the goods,
// Dialog() opens the dialog over positions 0 to 3, and the tests then fill in the page widgets
// directly. A grab shows the tab that is current at that moment, so a test selects the tab before
// it saves. The page at an index is taken to belong to the tab with the same index.
constexpr int64_t kTeaSetCategory = 1603;

// Waits for the embedded browser to have drawn what it loaded.
void SettleBatchPreview(int milliseconds = 1500) {
    // The wait ends by time alone, with no signal that loading is done. Events are handled for up
    // to 20 ms a round, and the 10 ms sleep keeps the loop from using a full core.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The checks are EXPECT, so a picture that fails to save is reported and the test still goes on to
// the next one.
void SaveBatchWindow(QWidget& window, const QString& name) {
    window.show();
    SettleBatchPreview(300);
    const QPixmap picture = window.grab();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

class BatchDescriptionScreens : public EditorScreens {
protected:
    void AdjustSeller(SUserInfo&) override {}

    void SetUp() override {
        EditorScreens::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the code below would go on to use a member that may not be there.
        if (HasFatalFailure())
            return;
        CUserDB& store = *user->GetUserDB();
        const CategoryRecord teaSet{kTeaSetCategory, QStringLiteral("茶具"), 0, 9,
                                    QStringLiteral("desc_guide_c:desc/utf8bom.html")};
        store.UpdateOrInsertCategory(teaSet);
        store.UpdateFeatures(teaSet);
        // The category and its features are written to the database first, so that the reload can
        // find them.
        user->ReloadCategories();
        const QString titles[] = {
            QStringLiteral("青瓷功夫茶杯 手工拉坯 单只装"), QStringLiteral("宜兴紫砂壶 原矿朱泥 西施壶"),
            QStringLiteral("竹木茶盘 家用简约 排水式"), QStringLiteral("玻璃公道杯 加厚耐热 带茶漏")};
        for (int n = 0; n < 4; ++n) {
            SGoodsRecord goods = test::FullGoodsRecord(n + 1);
            // The counter is padded to two digits, so the ids end in 00 to 03 and stay distinct.
            goods.ClientId = QStringLiteral("B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0%1").arg(n, 2, 10, QChar(u'0'));
            goods.Title = titles[n];
            goods.CategoryId = kTeaSetCategory;
            // Each description holds 包邮 once and has a paragraph starting with 产地, which the
            // search and cut tabs look for.
            goods.Description =
                QStringLiteral("<p><b>%1</b></p><p>产地：景德镇。包邮，七天无理由退换。</p>").arg(titles[n]);
            user->GetStockGroup()->InsertGoods(goods);
        }
    }

    std::unique_ptr<CBatEditMainDlg> Dialog() {
        SBatchEditSource source;
        IGoodsGroup* stock = user->GetStockGroup();
        // The pointer is captured by value because the function object outlives this method inside
        // the dialog.
        source.group = [stock] { return stock; };
        source.positions = [] { return std::vector<int32_t>{0, 1, 2, 3}; };
        return std::make_unique<CBatEditMainDlg>(batchedit::EOperation::Description, std::move(source));
    }
};

TEST_F(BatchDescriptionScreens, TheFourDescriptionTabs) {
    auto dialog = Dialog();
    // static_cast checks nothing at run time, so the page order in the dialog must match the
    // indexes used here.
    auto* search = static_cast<CDescripSearchReplacePage*>(dialog->Pages()[0]);
    search->SearchEdit()->setPlainText(QStringLiteral("包邮"));
    search->ReplaceEdit()->setPlainText(QStringLiteral("<font color=\"red\">全国包邮</font>"));
    search->ShowMatches();
    SaveBatchWindow(*dialog, QStringLiteral("batchedit_description_search"));

    dialog->Tabs()->setCurrentIndex(1);
    auto* cut = static_cast<CDescripDeletePartPage*>(dialog->Pages()[1]);
    cut->FoundEdit()->setPlainText(QStringLiteral("<p>产地"));
    cut->ShowMatches();
    SaveBatchWindow(*dialog, QStringLiteral("batchedit_description_cut"));

    dialog->Tabs()->setCurrentIndex(2);
    auto* add = static_cast<CDescripAddHeadTailPage*>(dialog->Pages()[2]);
    add->HeadEdit()->setPlainText(QStringLiteral("<p>店庆满百减十</p>"));
    add->TailEdit()->setPlainText(QStringLiteral("<p>温馨提示：瓷器易碎，请小心轻放。</p>"));
    SaveBatchWindow(*dialog, QStringLiteral("batchedit_description_add"));

    dialog->Tabs()->setCurrentIndex(3);
    auto* content = static_cast<CDescripUseNewContentPage*>(dialog->Pages()[3]);
    EXPECT_TRUE(content->TemplateButtonsVisible());
    content->ContentEdit()->setPlainText(QStringLiteral("<p>全新茶具系列，敬请期待。</p>"));
    SaveBatchWindow(*dialog, QStringLiteral("batchedit_description_new"));
}

TEST_F(BatchDescriptionScreens, ThePreviewOfTheChangedDescriptions) {
    auto dialog = Dialog();
    dialog->Tabs()->setCurrentIndex(2);
    auto* add = static_cast<CDescripAddHeadTailPage*>(dialog->Pages()[2]);
    add->HeadEdit()->setPlainText(QStringLiteral("<h2 style=\"color:#c00\">店庆满百减十</h2>"));
    CDescripBatPreview preview(dialog.get());
    QStringList titles;
    QStringList descriptions;
    // The changed texts are put together here and not read from the page, so this heading must
    // stay the same as the one typed above. Titles and descriptions are filled in step, one entry
    // of each per goods.
    for (const SGoodsRecord& goods : dialog->WorkingGoods()) {
        titles << goods.Title;
        descriptions << QStringLiteral("<h2 style=\"color:#c00\">店庆满百减十</h2>") + goods.Description;
    }
    preview.Fill(titles, descriptions);
    preview.GoodsList()->setCurrentRow(1);
    preview.show();
    // This longer wait comes on top of the 300 ms in SaveBatchWindow, to give the embedded browser
    // time to draw the chosen row.
    SettleBatchPreview();
    SaveBatchWindow(preview, QStringLiteral("batchedit_description_preview"));
}

}  // namespace
