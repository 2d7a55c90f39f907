// The description tabs over a real embedded browser offscreen: the one shared text carried between the
// design view, the source and the preview (text outside the Chinese code page included), the commands the
// bars send, the word count and its limit, the context menu's greying, the last keystroke before Save, an
// over-long source never written back cut, and several goods with differing descriptions.

#include "goodseditor/widgets/EditGoodsDescPage.h"

#include "app/widgets/DescWebViews.h"
#include "app/widgets/GoodsDescPreviewPage.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <sys/types.h>

namespace {

// Makes one goods record per description and leaves the other fields at their defaults; one
// argument stands for a single goods, two for an edit of several at once.
SEditorGoods GoodsWith(std::initializer_list<QString> descriptions) {
    SEditorGoods goods;
    for (const QString& description : descriptions) {
        SGoodsRecord record;
        record.Description = description;
        goods.Records.push_back(record);
    }
    return goods;
}

// Drives the three description pages as an editor window would: Load hands the goods to each page,
// Enter switches tabs, and Saved collects what would be stored. Message boxes and file dialogs go
// to the recorder, so a test can count them and nothing waits for a click.
class DescTabsTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QTabWidget>();
        window->resize(900, 650);
        AddDescriptionPages(window.get(), [this](IEditGoodsPage* page) {
            pages.push_back(page);
            window->addTab(page->GetPageWidget(), page->GetPageWidget()->windowTitle());
        });
        // The casts below are unchecked and rely on the order in which the pages are handed over:
        // design, source, preview. The count is asserted first because a missing page would make
        // the indexing invalid.
        ASSERT_EQ(pages.size(), 3u);
        design = static_cast<CEditGoodsDescPage*>(pages[0]);
        source = static_cast<CHtmlSrcPage*>(pages[1]);
        preview = static_cast<CEditGoodsPreviewTab*>(pages[2]);
        window->show();
    }
    void Load(const SEditorGoods& goods) {
        for (IEditGoodsPage* page : pages)
            page->LoadGoods(goods);
    }
    // The old page must hear PageLeft before the new one hears PageEntered, since leaving is when
    // an edited text is handed on and entering is when it is shown. On the first call in a test
    // current is null, so no page is left.
    void Enter(IEditGoodsPage* page) {
        if (current)
            current->PageLeft();
        window->setCurrentWidget(page->GetPageWidget());
        page->PageEntered();
        current = page;
    }
    // Asks the pages to store without leaving the current tab, so an edit still sitting in the
    // open page has to be picked up by StoreValues itself. No value means that the description is
    // not to be touched, which differs from a value holding an empty text.
    std::optional<QString> Saved() {
        SBasicPageValues values;
        for (IEditGoodsPage* page : pages)
            page->StoreValues(values);
        return values.Description;
    }
    // The widget of the design view that takes the keys (the browser's focus proxy).
    QWidget* DesignInput() {
        // Key and input method events sent to the view itself would not reach the web page; its
        // focus proxy takes them. The class is matched by name, which needs no browser header.
        for (QWidget* child : design->View()->Widget()->findChildren<QWidget*>())
            if (child->inherits("QWebEngineView") && child->focusProxy())
                return child->focusProxy();
        return nullptr;
    }
    // The design view's page, seen as a plain object (the test does not link the browser).
    QObject* DesignPage() {
        for (QObject* child : design->View()->Widget()->findChildren<QObject*>())
            if (child->inherits("QWebEnginePage"))
                return child;
        return nullptr;
    }
    void PutCaretAtTheEnd() {
        // Collapsing the range to its end puts the caret inside the first element, after its last
        // character: in <p>宝贝</p> it stands before the closing tag, so a typed x gives <p>宝贝x</p>
        // and not text after the paragraph.
        design->View()->RunScript(
            QStringLiteral("document.body.focus(); var r = document.createRange(); "
                           "r.selectNodeContents(document.body.firstChild); r.collapse(false); "
                           "getSelection().removeAllRanges(); getSelection().addRange(r); true"));
    }
    void SelectAllInDesign() {
        design->View()->RunScript(
            QStringLiteral("(function() { var r = document.createRange(); "
                           "r.selectNodeContents(document.body); var s = getSelection(); "
                           "s.removeAllRanges(); s.addRange(r); return true; })()"));
    }

    // Members are destroyed in reverse order, so the recorder and its scope, declared first,
    // outlive the window and its pages. The recorder must also stand before the scope, which is
    // given its address.
    test::CRecordingUiServices ui;
    CScopedUiServices scope{&ui};
    std::unique_ptr<QTabWidget> window;
    // Borrowed pointers: addTab makes the tab widget the parent of the page widgets, so none of
    // these may be used once window is gone.
    std::vector<IEditGoodsPage*> pages;
    CEditGoodsDescPage* design = nullptr;
    CHtmlSrcPage* source = nullptr;
    CEditGoodsPreviewTab* preview = nullptr;
    IEditGoodsPage* current = nullptr;
};

TEST_F(DescTabsTest, TheTextOutsideTheChineseCodePageSurvivesEveryTabAndSave) {
    const QString description = QStringLiteral("<p>한국어 😀 €5 宝贝</p>");
    Load(GoodsWith({description}));
    Enter(design);
    ASSERT_NE(design->View(), nullptr);
    EXPECT_EQ(design->BodyHtml(), description);
    // The selection covers the contents of the body, yet the bold tag is expected inside the
    // paragraph, not around it.
    SelectAllInDesign();
    design->RunCommand(QStringLiteral("bold"));
    Enter(source);
    EXPECT_EQ(source->Editor()->toPlainText(), QStringLiteral("<p><b>한국어 😀 €5 宝贝</b></p>"));
    source->Editor()->setPlainText(QStringLiteral("<p>①Ⅻ 𠀀 ü</p>"));
    Enter(design);
    EXPECT_EQ(design->BodyHtml(), QStringLiteral("<p>①Ⅻ 𠀀 ü</p>"));
    Enter(preview);
    // The preview loads asynchronously; reading its text before the load ends could give an empty
    // or older page.
    ASSERT_TRUE(preview->Preview()->View()->WaitLoaded(20000));
    // BodyText is the text as shown, without tags, whereas the saved value below still carries the
    // markup.
    EXPECT_EQ(preview->Preview()->View()->BodyText().trimmed(), QStringLiteral("①Ⅻ 𠀀 ü"));
    EXPECT_EQ(Saved(), QStringLiteral("<p>①Ⅻ 𠀀 ü</p>"));
}

TEST_F(DescTabsTest, TheBarsSendSizesColoursAndBlockFormats) {
    const struct {
        std::function<void(CEditGoodsDescPage&)> apply;
        // A fragment the body must contain, not the whole body, because the browser chooses the
        // markup around it. The colour shows the conversion: 255, 128, 0 becomes ff, 80, 00. The
        // sizes run against the index: the first entry gives 7 and the seventh gives 1.
        const char* expected;
    } cases[] = {
        {[](CEditGoodsDescPage& page) { page.ApplyFontSizeIndex(0); }, "<font size=\"7\">文字</font>"},  // 一号
        {[](CEditGoodsDescPage& page) { page.ApplyFontSizeIndex(6); }, "<font size=\"1\">文字</font>"},  // 七号
        {[](CEditGoodsDescPage& page) { page.ApplyTextColour(QColor(255, 128, 0)); }, "color=\"#ff8000\""},
        {[](CEditGoodsDescPage& page) { page.ApplyBlockFormat(1); }, "<h1>文字</h1>"},
        {[](CEditGoodsDescPage& page) { page.RunCommand(QStringLiteral("insertUnorderedList")); }, "<ul><li>文字"},
    };
    EXPECT_EQ(design->FontSizeCombo()->itemText(0), GetMainLanguage()->Strings.HtmlFontSize1);
    for (const auto& c : cases) {
        // Each case starts from the plain paragraph again, otherwise the formatting of the case
        // before would be nested in the result.
        Load(GoodsWith({QStringLiteral("<p>文字</p>")}));
        Enter(design);
        SelectAllInDesign();
        c.apply(*design);
        EXPECT_TRUE(design->BodyHtml().contains(QString::fromUtf8(c.expected))) << design->BodyHtml().toStdString();
    }
}

TEST_F(DescTabsTest, TheWordCountWarnsPastTheLimitAndLeavingTellsOnlyThen) {
    // the general settings are never replaced during a run: the limit is changed in place, and put back
    const ref_ptr<CCommonConfiguration> cfg = GetCommonConfigHolder().Get();
    const int32_t savedMax = cfg->BizRules.DescMaxChars;
    cfg->BizRules.DescMaxChars = 10;
    // The count takes the text and not the tags: the source is 17 characters long, but only the
    // ten digits count, which is exactly the limit.
    Load(GoodsWith({QStringLiteral("<p>0123456789</p>")}));
    Enter(design);
    design->ShowWordCount();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
    EXPECT_TRUE(ui.messageBoxes[0].text.contains(u"10"));
    Enter(source);
    EXPECT_EQ(ui.messageBoxes.size(), 1);  // exactly the limit: no warning on leaving
    // Eleven characters now, one past the limit. The text enters the design view on the first
    // switch and is over the limit when that view is left on the second; the two switches together
    // may add just one box.
    source->Editor()->setPlainText(QStringLiteral("<p>0123456789X</p>"));
    Enter(design);
    Enter(source);
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].icon, EMsgIcon::Error);
    EXPECT_EQ(source->Editor()->toPlainText(), QStringLiteral("<p>0123456789X</p>"));  // left all the same
    cfg->BizRules.DescMaxChars = savedMax;
}

TEST_F(DescTabsTest, TheContextMenuGreysCutCopyAndLinkWithoutASelection) {
    Load(GoodsWith({QStringLiteral("<p>文字</p>")}));
    Enter(design);
    design->View()->RunScript(QStringLiteral("getSelection().removeAllRanges(); true"));
    // The caller owns the menu that BuildContextMenu returns, hence the unique_ptr here and for
    // the two built later.
    std::unique_ptr<QMenu> menu(design->BuildContextMenu());
    QStringList greyed;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->isEnabled())
            greyed << action->text();
    // The comparison covers the order and the full captions, with their mnemonics and dots, so an
    // additional greyed item fails it as well as a missing one.
    EXPECT_EQ(greyed, (QStringList{QStringLiteral("剪贴(&T)"), QStringLiteral("复制(&C)"),
                                   QStringLiteral("编辑超级链接(&H)...")}));
    // the language pack names the items by their command ids
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const QString savedCopy = lang->EditGoodsDescMenu[QStringLiteral("IDM_33135")];
    lang->EditGoodsDescMenu[QStringLiteral("IDM_33135")] = QStringLiteral("Copy");
    std::unique_ptr<QMenu> translated(design->BuildContextMenu());
    // Copy is the second action, after cut, as in the greyed list above.
    EXPECT_EQ(translated->actions()[1]->text(), QStringLiteral("Copy"));
    // The language object is shared by the whole process, so the caption is put back for the tests
    // that run after this one.
    lang->EditGoodsDescMenu[QStringLiteral("IDM_33135")] = savedCopy;
    SelectAllInDesign();
    std::unique_ptr<QMenu> selected(design->BuildContextMenu());
    for (QAction* action : selected->actions())
        EXPECT_TRUE(action->isSeparator() || action->isEnabled()) << action->text().toStdString();
}

TEST_F(DescTabsTest, TheLastKeystrokeBeforeSaveIsSaved) {
    // Typed on the keyboard, and given by an input method as a seller of Chinese types (no key press).
    const struct {
        const char* name;
        std::function<void(QWidget*)> type;
        const char* expected;
    } cases[] = {
        {"a key",
         [](QWidget* target) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
             QCoreApplication::sendEvent(target, &press);
             QCoreApplication::sendEvent(target, &release);
         },
         "<p>宝贝x</p>"},
        {"an input method's text",
         [](QWidget* target) {
             // Carries only a commit string, with no composing text before it and no key event, so
             // code that notices typing by key presses alone would miss this edit.
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("新款"));
             QCoreApplication::sendEvent(target, &commit);
         },
         "<p>宝贝新款</p>"},
        {"keys, then an input method's text",
         [](QWidget* target) {
             // Mixes both ways of typing without a pause; the page has to keep their order, a and
             // b before 夏.
             for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_B, "b"}}) {
                 QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
                 QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromLatin1(text));
                 QCoreApplication::sendEvent(target, &press);
                 QCoreApplication::sendEvent(target, &release);
             }
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("夏"));
             QCoreApplication::sendEvent(target, &commit);
         },
         "<p>宝贝ab夏</p>"},
    };
    for (const auto& c : cases) {
        Load(GoodsWith({QStringLiteral("<p>宝贝</p>")}));
        Enter(design);
        QWidget* target = DesignInput();
        ASSERT_NE(target, nullptr) << c.name;
        PutCaretAtTheEnd();
        // An input method's text is taken once the browser knows the caret is in an editable text.
        target->setFocus();
        QElapsedTimer waited;
        waited.start();
        // The script has moved the caret in the page, but the widget learns of it through the
        // event loop. The loop turns until the attribute appears, for 20 seconds at most, and the
        // assertion after it tells a timeout from success.
        while (!target->testAttribute(Qt::WA_InputMethodEnabled) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(target->testAttribute(Qt::WA_InputMethodEnabled)) << c.name;
        c.type(target);
        // Nothing here waits between the typing and the save. The browser handles input in another
        // process, so the body may not hold it yet when sendEvent returns; storing the values has
        // to wait for it.
        EXPECT_EQ(Saved(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_TRUE(ui.messageBoxes.isEmpty()) << c.name;
    }
}

TEST_F(DescTabsTest, InputThePageCannotConfirmIsNeverSavedAndLeavingTheTabSaysSo) {
    const struct {
        const char* name;
        bool leaveTheTab;
    } cases[] = {{"save on the tab", false}, {"leave the tab", true}};
    for (const auto& c : cases) {
        // Both cases share one recorder, and the count of exactly one box below holds only if it
        // starts empty.
        ui.messageBoxes.clear();
        Load(GoodsWith({QStringLiteral("<p>宝贝</p>")}));
        Enter(design);
        QWidget* target = DesignInput();
        ASSERT_NE(target, nullptr) << c.name;
        PutCaretAtTheEnd();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(target, &press);
        // The page's process ends before it could confirm the key.
        QObject* page = DesignPage();
        ASSERT_NE(page, nullptr) << c.name;
        const qint64 pid = page->property("renderProcessPid").toLongLong();
        // Must hold before the kill: a process id of 0 would signal the test's own process group,
        // and -1 every process it may signal.
        ASSERT_GT(pid, 0) << c.name;
        ::kill(pid_t(pid), SIGKILL);
        QElapsedTimer waited;
        waited.start();
        // The property changes only when the browser has noticed the end of its process, so the
        // loop runs until the id differs from the one killed.
        while (page->property("renderProcessPid").toLongLong() == pid && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_NE(page->property("renderProcessPid").toLongLong(), pid) << c.name;
        // A few more turns let whatever else follows from the end of the process be delivered
        // before the tab is left or saved.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        SBasicPageValues values;
        if (c.leaveTheTab) {
            Enter(source);
            ASSERT_EQ(ui.messageBoxes.size(), 1) << c.name;
            EXPECT_EQ(ui.messageBoxes[0].text, GetMainLanguage()->Messages.DescInputUnconfirmed) << c.name;
            // What was shared before stays: the unreadable body is no text of the seller's.
            EXPECT_EQ(source->Editor()->toPlainText(), QStringLiteral("<p>宝贝</p>")) << c.name;
        } else {
            // The pages are asked directly because Saved returns only the description, and this
            // case needs the reason given in NotStored.
            for (IEditGoodsPage* each : pages)
                each->StoreValues(values);
            EXPECT_EQ(values.NotStored, GetMainLanguage()->Messages.DescInputUnconfirmedSave) << c.name;
        }
        // The next case begins as a first visit. With the old page still current, Enter would call
        // PageLeft on it and could add a box that the case does not expect.
        current = nullptr;
    }
}

TEST_F(DescTabsTest, AnOverLongSourceIsNeverWrittenBackCut) {
    Load(GoodsWith({QStringLiteral("<p>短</p>")}));
    Enter(source);
    // in lines, as HTML is written: one line of a million characters would take the edit long to lay out
    QString longText = QString(99, u'a').append(u'\n').repeated(CHtmlSrcPage::kMaxChars / 100 + 1);
    // Each repetition has 100 characters, 99 letters and a line break. The division rounds down
    // and one is added, so the text is longer than the limit whatever its value: a limit of 250
    // would give 3 repetitions, 300 characters.
    ASSERT_GT(longText.size(), CHtmlSrcPage::kMaxChars);
    source->Editor()->setPlainText(longText);
    Enter(design);
    EXPECT_FALSE(ui.messageBoxes.isEmpty());
    EXPECT_EQ(ui.messageBoxes.back().text, GetMainLanguage()->Strings.HtmlSrcTooLong);
    // The text shared before the edit stays whole: the long source is neither taken over nor
    // shortened to fit.
    EXPECT_EQ(design->BodyHtml(), QStringLiteral("<p>短</p>"));
    EXPECT_EQ(Saved(), QStringLiteral("<p>短</p>"));
}

TEST_F(DescTabsTest, DifferingDescriptionsShowNothingAndSaveNothingUnlessChanged) {
    Load(GoodsWith({QStringLiteral("<p>一</p>"), QStringLiteral("<p>二</p>")}));
    Enter(source);
    EXPECT_TRUE(source->Editor()->toPlainText().isEmpty());
    Enter(design);
    EXPECT_TRUE(design->BodyHtml().isEmpty());
    // No value, rather than an empty one: storing the empty text shown on the tabs would wipe both
    // descriptions.
    EXPECT_FALSE(Saved().has_value());
    Enter(preview);
    EXPECT_FALSE(preview->Preview()->ShowDescription(QString()));  // nothing to preview
    Enter(source);
    source->Editor()->setPlainText(QStringLiteral("<p>新的</p>"));
    EXPECT_EQ(Saved(), QStringLiteral("<p>新的</p>"));
}

TEST_F(DescTabsTest, WithoutGoodsTheEditorIsDisabledAndTheTemplateBarFollowsThePath) {
    Load(SEditorGoods());
    Enter(design);
    EXPECT_FALSE(design->View()->Widget()->isEnabled());
    // With no goods loaded the insertion is refused through its return value, not only by the
    // greyed widget.
    EXPECT_FALSE(
        design->InsertHtmlElement(QStringLiteral("img"), {{QStringLiteral("src"), QStringLiteral("http://a/b.jpg")}}));
    EXPECT_FALSE(design->TemplateBarVisible());
    // The bar depends on the path alone: it appears here although no goods are loaded, and an
    // empty path hides it again.
    design->SetTemplatePath(QStringLiteral("desc/utf8bom.html"));
    EXPECT_TRUE(design->TemplateBarVisible());
    design->SetTemplatePath(QString());
    EXPECT_FALSE(design->TemplateBarVisible());
    // without a path the template commands do nothing
    design->DownloadTemplate();
    EXPECT_TRUE(ui.fileDialogs.isEmpty());
}

TEST_F(DescTabsTest, AStandardProductsDescriptionFillsOnlyAnEmptyDescriptionAndTheCurrentTabShowsIt) {
    SStandardProductRecord product;
    product.desc = QStringLiteral("<p>降噪耳机</p>");
    // Tells every page, as no single one is sure to hold the newest text: it may be stored, or
    // still be typed in the source tab.
    const auto apply = [this](const SStandardProductRecord& applied) {
        for (IEditGoodsPage* page : pages)
            page->StandardProductApplied(applied);
    };
    const struct {
        const char* name;
        QString stored;
        QString productDesc;
        QString expected;
    } cases[] = {
        {"empty", QString(), product.desc, product.desc},
        {"the empty paragraph", QStringLiteral("<P>&nbsp;</P>"), product.desc, product.desc},
        {"a description of its own", QStringLiteral("<p>已有描述</p>"), product.desc,
         QStringLiteral("<p>已有描述</p>")},
        {"a product without one", QString(), QString(), QString()},
    };
    // No tab has been entered in this loop, so the description is filled in without a page being
    // shown. In the last case Saved must return a value that is empty; having no value would not
    // compare equal.
    for (const auto& c : cases) {
        Load(GoodsWith({c.stored}));
        SStandardProductRecord applied = product;
        applied.desc = c.productDesc;
        apply(applied);
        EXPECT_EQ(Saved(), c.expected) << c.name;
    }

    // Typed in the source tab and not taken yet: the seller's text is the description, and it stays.
    Load(GoodsWith({QString()}));
    Enter(source);
    // No tab switch follows, so the text exists only in the edit when the product is applied;
    // judged by the stored description, which is empty, it would be overwritten.
    source->Editor()->setPlainText(QStringLiteral("<p>手写的描述</p>"));
    apply(product);
    EXPECT_EQ(source->Editor()->toPlainText(), QStringLiteral("<p>手写的描述</p>"));
    EXPECT_EQ(Saved(), QStringLiteral("<p>手写的描述</p>"));
    // Emptied there: the source shows the product's description at once.
    source->Editor()->setPlainText(QString());
    apply(product);
    // Read without entering the tab again: the open page has to refresh itself.
    EXPECT_EQ(source->Editor()->toPlainText(), product.desc);

    // The design view, current and empty, shows it too.
    Load(GoodsWith({QString()}));
    Enter(design);
    ASSERT_NE(design->View(), nullptr);
    apply(product);
    // Again no tab switch lies between applying the product and reading the body.
    EXPECT_EQ(design->BodyHtml(), product.desc);
    EXPECT_EQ(Saved(), product.desc);
}

}  // namespace
