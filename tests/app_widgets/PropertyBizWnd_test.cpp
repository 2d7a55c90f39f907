/*
 * Drives the property window as a seller would and checks what it shows and what it hands back.
 * The fixture supplies the seller and the category's properties; a test picks values, types text
 * or ticks boxes through the real editors, then reads the trees, the buttons and the encoded
 * results. Choosing a value can bring new properties into a tree, so items and editors are looked
 * up again by id after an edit instead of being kept. Single-goods and batch mode use the same
 * window with a different layout and different ways of setting the category.
 */
#include "app/widgets/PropertyBizWnd.h"

#include "app/widgets/StaticColorable.h"
#include "common/MainLanguage.h"
#include "tests/app_widgets/PropertyWndFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class PropertyBizWndTest : public test::PropertyWndTest {
protected:
    // The window of a seller, sized as the basic page shows it, with the category's trees.
    std::unique_ptr<CPropertyBizWnd> Window(int32_t userType, int32_t services, bool batch = false) {
        // The seller is set before the window is built, so the window finds the right member from
        // the start.
        UseSeller(userType, services);
        auto window = std::make_unique<CPropertyBizWnd>();
        window->resize(600, 600);
        window->SetBatchMode(batch);
        if (batch)
            window->SetCategory(kPhones, 1);
        else
            window->SetCategoryWithPairs(kPhones, QByteArray());
        return window;
    }
    // Chooses the entry of a value on the item's drop-down as the seller's pick would.
    static void Choose(CPropertyBizWnd& window, int32_t pid, int32_t vid) {
        SPropertyItem* item = window.Model()->FindItem(pid);
        ASSERT_TRUE(item != nullptr) << pid;
        auto* combo = qobject_cast<QComboBox*>(window.EditorOf(*item));
        ASSERT_TRUE(combo != nullptr) << pid;
        // Looked up by the value's id, not by its row, so extra entries or another order in the
        // list do not matter.
        const int index = combo->findData(vid);
        ASSERT_GE(index, 0) << vid;
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user.
        // Without this line a slot on that signal would never run.
        emit combo->activated(index);
        QApplication::processEvents();
    }
    static void Type(CPropertyBizWnd& window, SPropertyItem& item, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(window.EditorOf(item));
        ASSERT_TRUE(edit != nullptr);
        // setText does not emit editingFinished either, so the end of typing has to be signalled
        // by hand.
        edit->setText(text);
        emit edit->editingFinished();
        QApplication::processEvents();
    }
    static QStringList Labels(QTreeWidget* tree) {
        QStringList labels;
        // The iterator walks depth first, so a header comes before its children and the list
        // follows the order on the screen.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            labels << (*it)->text(0);
        return labels;
    }
};

TEST_F(PropertyBizWndTest, TheTreesShowEveryPropertyAndAnEditGoesToTheGoodsEncodings) {
    auto window = Window(0, 0x20);
    EXPECT_EQ(Labels(window->KeyTreeWidget()), (QStringList{"关键属性", "品牌*"}));
    EXPECT_EQ(Labels(window->OtherTreeWidget()),
              (QStringList{"非关键属性", "材质", "生产厂家", "功能", "成色*", "包装清单"}));
    EXPECT_FALSE(window->DownloadButton()->isEnabled()) << "the brand is empty";
    int changed = 0;
    QObject::connect(window.get(), &CPropertyBizWnd::propertiesChanged, [&] { ++changed; });

    // Choosing the brand adds the model and the way of wearing to the key tree, and the whole step
    // counts as one change.
    Choose(*window, 20000, 3050001);
    EXPECT_EQ(Labels(window->KeyTreeWidget()), (QStringList{"关键属性", "品牌*", "型号*", "佩戴方式*"}));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(window->DownloadButton()->isEnabled()) << "the model is a key property too";
    Choose(*window, 21541, 3055002);
    // The button is enabled although 佩戴方式 is starred and still empty, so it does not wait for
    // every starred entry of the key tree.
    EXPECT_TRUE(window->DownloadButton()->isEnabled());

    // "其他" on the maker: a typed value, then the template fields one by one.
    Choose(*window, 31006, kCustomValueId);
    SPropertyItem* typed = CPropertyModel::TypedValueItem(*window->Model()->FindItem(31006));
    ASSERT_TRUE(typed != nullptr);
    Type(*window, *typed, QStringLiteral("星光"));
    SPropertyItem* name = window->Model()->FindItem(31006, 1);
    ASSERT_TRUE(name != nullptr);
    // The semicolon is typed on purpose: it separates the parts of the encoded text, so the one
    // inside the value must come back as the full-width form.
    Type(*window, *name, QStringLiteral("杭州;西湖"));
    QString ids, text;
    window->GetInputProperties(ids, text);
    EXPECT_EQ(ids, QStringLiteral("31006"));
    // The parts are the typed maker, the name of the field and its value. The maker's id stands
    // once in ids for the whole group.
    EXPECT_EQ(text, QStringLiteral("星光;厂名;杭州；西湖"));
    // 厂址 was not in the first list of labels; it is offered once the field before it is filled.
    EXPECT_TRUE(Labels(window->OtherTreeWidget()).contains(QStringLiteral("厂址")));
    EXPECT_EQ(window->GetMissingRequiredNames(), QStringLiteral("佩戴方式, 成色"));

    // A box of the group.
    auto* group = window->EditorOf(*window->Model()->FindItem(20022));
    ASSERT_TRUE(group != nullptr);
    const QList<QCheckBox*> boxes = group->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 3);
    // setChecked changes the box but does not emit clicked, so the signal is sent separately, as
    // with the drop-down.
    boxes[1]->setChecked(true);
    emit boxes[1]->clicked(true);
    QApplication::processEvents();
    QByteArray pairs;
    window->GetPropertyPairs(pairs);
    EXPECT_TRUE(pairs.contains(PairsBlob({{20022, 3058002}})));
    EXPECT_EQ(window->Model()->FindItem(20022)->SelectedIds(), std::vector<int32_t>{3058002});
}

TEST_F(PropertyBizWndTest, TheSellersTypeDecidesTheButtonsAndHints) {
    struct Case {
        const char* name;
        int32_t userType;
        int32_t services;
        bool mallButtons;
        bool signHint;
    };
    // The services value matters for an ordinary seller: 0x20 or 0x10 alone is enough to remove
    // the hint, while a mall seller with 0 does not get it.
    const Case cases[] = {
        {"mall seller", 1, 0, true, false},
        {"ordinary seller without consumer protection", 0, 0, false, true},
        {"ordinary seller who signed", 0, 0x20, false, false},
        {"ordinary seller with the fine-goods service", 0, 0x10, false, false},
    };
    for (const Case& c : cases) {
        auto window = Window(c.userType, c.services);
        // isVisible() is false for a child of a hidden window, so without show() the checks for
        // visible parts would fail.
        window->show();
        EXPECT_EQ(window->SearchButton()->isVisible(), c.mallButtons) << c.name;
        EXPECT_EQ(window->NewProductButton()->isVisible(), c.mallButtons) << c.name;
        EXPECT_EQ(window->MallNote()->isVisible(), c.mallButtons) << c.name;
        EXPECT_EQ(window->HintLabel()->isVisible(), c.signHint) << c.name;
        EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("IDC_1628"))->isVisible(), c.signHint) << c.name;
        // The key tree starts below the hint row and the mall seller's buttons.
        const int top = (c.signHint ? 25 + 30 : 0) + (c.mallButtons ? 30 : 0);
        EXPECT_EQ(window->KeyTreeWidget()->geometry().top(), top) << c.name;
        EXPECT_EQ(window->KeyTreeWidget()->height(), 4 * 600 / 15) << c.name;
    }
}

TEST_F(PropertyBizWndTest, PrepayHintsShowTheirTextAndHideForKindZero) {
    // A mall seller gets no sign hint, so the label's visibility depends on the prepay kind alone.
    auto window = Window(1, 0);
    window->show();
    const SStringTexts& texts = CMainLanguage::BuiltIn().Strings;
    // Kind 0 stands last on purpose: the label is visible from kind 3 by then and has to disappear
    // again.
    const std::pair<int, QString> cases[] = {
        {1, texts.PhonePrePayHint}, {2, texts.BookPrePayHint}, {3, texts.BookOnlyHint}, {0, QString()}};
    for (const auto& [kind, text] : cases) {
        window->ShowPrepayHint(kind);
        EXPECT_EQ(window->HintLabel()->isVisible(), kind != 0) << kind;
        if (kind != 0) {
            EXPECT_EQ(window->HintLabel()->GetText(), text) << kind;
        }
        // The hint row is 25 high and the buttons start 2 below it, so they move from 27 back to 2
        // when the hint goes.
        EXPECT_EQ(window->SearchButton()->geometry().top(), (kind != 0 ? 25 : 0) + 2) << kind;
    }
}

TEST_F(PropertyBizWndTest, TheBatchLayoutPutsTheTreesSideBySideWithTheKeepEntries) {
    auto window = Window(1, 0, true);
    window->show();
    // The 600 pixels of width are halved, and the tree takes the full height.
    EXPECT_EQ(window->OtherTreeWidget()->geometry(), QRect(300, 0, 300, 600));
    EXPECT_EQ(window->KeyTreeWidget()->width(), 300);
    auto* brand = qobject_cast<QComboBox*>(window->EditorOf(*window->Model()->FindItem(20000)));
    ASSERT_TRUE(brand != nullptr);
    // In batch mode an untouched property stands on the entry that keeps each goods' own value, so
    // the brand counts as not chosen and the download stays disabled.
    EXPECT_EQ(brand->currentText(), QStringLiteral("不打算修改"));
    EXPECT_FALSE(window->DownloadButton()->isEnabled());
    int asked = 0;
    QObject::connect(window.get(), &CPropertyBizWnd::useStandardProduct, [&] { ++asked; });
    Choose(*window, 20000, 3050002);
    EXPECT_TRUE(window->DownloadButton()->isEnabled());
    std::vector<SEditedProperty> edited;
    window->GetEditedProperties(edited);
    ASSERT_FALSE(edited.empty());
    EXPECT_EQ(edited.front().Text, QStringLiteral("云图"));
    // Choosing a value enables the button but must not itself ask for the product.
    EXPECT_EQ(asked, 0);
}

TEST_F(PropertyBizWndTest, ASingleGoodsDownloadAsksTheEditorAndNoMemberShowsOnlyHeaders) {
    auto window = Window(1, 0);
    int asked = 0;
    QObject::connect(window.get(), &CPropertyBizWnd::useStandardProduct, [&] { ++asked; });
    window->OnDownloadStandardProduct();
    EXPECT_EQ(asked, 1);

    // Takes the member away to reach the state without a login. The pointer is cleared along with
    // it, so that nothing uses it afterwards.
    center->RemoveLoginedUser(user);
    user = nullptr;
    CPropertyBizWnd empty;
    // Without a member there are no properties to load: the header alone remains, and the queries
    // return empty results instead of failing.
    empty.SetCategory(kPhones, 0);
    EXPECT_EQ(Labels(empty.KeyTreeWidget()), QStringList{"关键属性"});
    QString ids, text;
    empty.GetInputProperties(ids, text);
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(empty.GetMissingRequiredNames().isEmpty());
}

}  // namespace
