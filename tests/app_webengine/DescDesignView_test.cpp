// The design view in a real embedded browser offscreen: each editing command's effect on the body's HTML,
// commands refused while not enabled, elements inserted through the DOM, a selected picture replaced, text
// outside the code page kept, and no script of the description ever running.

#include "app/widgets/DescWebViews.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own window and design view. Loading is asynchronous, so SetUp and Load both
// wait for it to end before a test reads or edits the document.
class DesignViewTest : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        view = CreateDescDesignView(window.get());
        // A fatal failure in SetUp keeps the test body from running, so the tests use the view
        // without a null check.
        ASSERT_NE(view, nullptr);
        view->Widget()->resize(800, 600);
        window->show();
        // The view's first page must be finished before a test loads its own, or a later wait
        // could be answered by the wrong load.
        ASSERT_TRUE(view->WaitLoaded(20000));
    }
    void Load(const QString& body) {
        // The head names gb2312 although the text is passed as a QString. The code page test
        // depends on this: its characters must survive in spite of the declared charset.
        view->LoadDocument(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                          "charset=gb2312\" /></head><body>%1</body></html>")
                               .arg(body));
        ASSERT_TRUE(view->WaitLoaded(20000));
    }
    // Selects the contents of the element with the id.
    void Select(const char* id) {
        // Selects what is inside the element, not the element itself, so a command such as bold
        // works within the paragraph. Older ranges are removed first, which leaves the new one as
        // the only selection.
        view->RunScript(QStringLiteral("(function() { var r = document.createRange(); "
                                       "r.selectNodeContents(document.getElementById('%1')); var s = getSelection(); "
                                       "s.removeAllRanges(); s.addRange(r); return true; })()")
                            .arg(QLatin1String(id)));
    }

    std::unique_ptr<QWidget> window;
    // A plain pointer from the factory, which is given the window; the fixture itself deletes only
    // the window.
    IDescDesignView* view = nullptr;
};

TEST_F(DesignViewTest, EachCommandChangesTheBodyAsTheSellerExpects) {
    // The expected text is a fragment because the markup around it is left to the browser.
    // "<ol><li>" stops before the item's contents, and "center" accepts an align attribute as well
    // as a style.
    const struct {
        const char* command;
        const char* value;
        const char* expected;  // a piece the body must hold afterwards
    } cases[] = {
        {"bold", "", "<b>文字</b>"},
        {"italic", "", "<i>文字</i>"},
        {"underline", "", "<u>文字</u>"},
        {"strikeThrough", "", "<strike>文字</strike>"},
        {"fontSize", "7", "<font size=\"7\">文字</font>"},
        {"foreColor", "#ff8000", "<font color=\"#ff8000\">文字</font>"},
        {"fontName", "SimSun", "<font face=\"SimSun\">文字</font>"},
        {"insertOrderedList", "", "<ol><li>"},
        {"insertUnorderedList", "", "<ul><li>"},
        {"formatBlock", "h2", "<h2>"},
        {"justifyCenter", "", "center"},
        {"createLink", "https://shop.zanvel.example/", "<a href=\"https://shop.zanvel.example/\">文字</a>"},
    };
    for (const auto& c : cases) {
        // Commands edit the document in place, so each case starts from a new paragraph; otherwise
        // the italic case would still find the bold tag of the one before.
        Load(QStringLiteral("<p id=\"t\">文字</p>"));
        Select("t");
        EXPECT_TRUE(view->ExecCommand(QString::fromLatin1(c.command), QString::fromLatin1(c.value))) << c.command;
        // The expected pieces contain Chinese text and need UTF-8 decoding, while commands and
        // values are plain ASCII.
        EXPECT_TRUE(view->BodyHtml().contains(QString::fromUtf8(c.expected)))
            << c.command << ": " << view->BodyHtml().toStdString();
    }
}

TEST_F(DesignViewTest, UnlinkAndTheHorizontalLineWorkOnTheirSelection) {
    Load(QStringLiteral("<p id=\"t\"><a href=\"https://a.example/\">链接</a></p>"));
    Select("t");
    EXPECT_TRUE(view->ExecCommand(QStringLiteral("unlink")));
    EXPECT_FALSE(view->BodyHtml().contains(QStringLiteral("<a ")));
    // There is no new Select here: the line is inserted at the selection that unlink leaves
    // behind.
    EXPECT_TRUE(view->ExecCommand(QStringLiteral("insertHorizontalRule")));
    EXPECT_TRUE(view->BodyHtml().contains(QStringLiteral("<hr>")));
}

TEST_F(DesignViewTest, CommandsThatAreNotEnabledAreNotSent) {
    Load(QStringLiteral("<p>a</p>"));
    // With nothing selected there is nothing to copy, which turns the copy command off.
    view->RunScript(QStringLiteral("getSelection().removeAllRanges(); true"));
    EXPECT_FALSE(view->QueryCommand(QStringLiteral("copy")).enabled);
    EXPECT_FALSE(view->ExecCommand(QStringLiteral("copy")));
    // An unknown name and a command the browser does not offer are refused in the same way as a
    // disabled one, with false.
    EXPECT_FALSE(view->ExecCommand(QStringLiteral("noSuchCommand")));
    EXPECT_FALSE(view->ExecCommand(QStringLiteral("absolutePosition"), QStringLiteral("true")));
    // Compared as a whole, so that even a small edit by a refused command would show.
    EXPECT_EQ(view->BodyHtml(), QStringLiteral("<p>a</p>"));
}

TEST_F(DesignViewTest, InsertedElementsKeepEachValueWhole) {
    Load(QStringLiteral("<p id=\"t\">替换我</p>"));
    Select("t");
    // The src value contains a quote followed by what looks like another attribute. Pasted into
    // markup as text it would end src early and add an onerror handler; set through the DOM it
    // remains one value.
    ASSERT_TRUE(view->InsertElement(QStringLiteral("img"),
                                    {{QStringLiteral("src"), QStringLiteral("http://img.example/a.jpg\" onerror=\"x")},
                                     {QStringLiteral("alt"), QStringLiteral("红色 连衣裙")},
                                     {QStringLiteral("align"), QStringLiteral("absMiddle")}}));
    const QString html = view->BodyHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("替换我"))) << html.toStdString();
    // The quotes come back as &quot; because the browser escapes them when it writes the attribute
    // out.
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"http://img.example/a.jpg&quot; onerror=&quot;x\"")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("alt=\"红色 连衣裙\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("align=\"absMiddle\""))) << html.toStdString();
    // Three attributes were passed: src, alt and align. A split src would make onerror a fourth.
    EXPECT_EQ(view->RunScript(QStringLiteral("document.querySelector('img').attributes.length")).toInt(), 3);
}

TEST_F(DesignViewTest, ASelectedPictureIsReadAndReplaced) {
    Load(
        QStringLiteral("<p>前<img id=\"p\" src=\"http://img.example/old.jpg\" alt=\"旧\" align=\"right\" "
                       "border=\"1\" hspace=\"5\" vspace=\"9\">后</p>"));
    // the picture is chosen by a click on it
    view->RunScript(
        QStringLiteral("document.getElementById('p').dispatchEvent(new MouseEvent('mousedown', "
                       "{bubbles: true})); true"));
    QString src, alt, align, border, hspace, vspace;
    // The picture's hspace of 5 and vspace of 9 differ, so exchanged out parameters would be
    // noticed.
    ASSERT_TRUE(view->SelectedPicture(src, alt, align, border, hspace, vspace));
    EXPECT_EQ(src, QStringLiteral("http://img.example/old.jpg"));
    EXPECT_EQ(alt, QStringLiteral("旧"));
    EXPECT_EQ(align, QStringLiteral("right"));
    EXPECT_EQ(hspace, QStringLiteral("5"));
    EXPECT_EQ(vspace, QStringLiteral("9"));
    // Only src is given. The new element takes the place of the old picture and inherits none of
    // its id, alt, align or spacing, as the exact markup below shows.
    ASSERT_TRUE(view->InsertElement(QStringLiteral("img"),
                                    {{QStringLiteral("src"), QStringLiteral("http://img.example/new.jpg")}}));
    const QString html = view->BodyHtml();
    EXPECT_FALSE(html.contains(QStringLiteral("old.jpg"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("前<img src=\"http://img.example/new.jpg\">后"))) << html.toStdString();
}

TEST_F(DesignViewTest, TextOutsideTheChineseCodePageSurvivesLoadingAndReading) {
    // Hangul and the emoji have no place in gb2312, and the emoji also takes two UTF-16 units, so
    // a conversion through the code page or a split pair would alter the text.
    const QString body = QStringLiteral("<p>한국어 😀 Ünïcödé 宝贝</p>");
    Load(body);
    EXPECT_EQ(view->BodyHtml(), body);
    // The second way in, replacing the body without a page load; the result is readable at once,
    // with no wait.
    view->SetBodyHtml(QStringLiteral("<p>①Ⅻ№ 𠀀</p>"));
    EXPECT_EQ(view->BodyHtml(), QStringLiteral("<p>①Ⅻ№ 𠀀</p>"));
}

TEST_F(DesignViewTest, NoScriptOfTheDescriptionRuns) {
    // Covers both ways a description could run code: a script element, and an inline handler on a
    // picture whose address does not lead to an image.
    Load(
        QStringLiteral("<p id=\"t\">a</p><script>document.getElementById('t').textContent = 'ran';</script>"
                       "<img src=\"x\" onerror=\"document.body.setAttribute('data-ran', '1')\">"));
    view->WaitLoaded(5000);
    // RunScript still works in this page, so the view can run its own scripts while those of the
    // description stay off.
    EXPECT_EQ(view->RunScript(QStringLiteral("document.getElementById('t').textContent")).toString(),
              QStringLiteral("a"));
    EXPECT_FALSE(view->RunScript(QStringLiteral("document.body.hasAttribute('data-ran')")).toBool());
    // Blocking the scripts must not cost the page its editing mode.
    EXPECT_EQ(view->RunScript(QStringLiteral("document.body.isContentEditable")).toBool(), true);
}

}  // namespace
