#include "common/HtmlPage.h"

#include "common/AppPathes.h"
#include "common/ControlIds.h"
#include "support/QtPrinters.h"
#include "support/TestRoot.h"

#include <QDialog>
#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString TempPagePath() { return CAppPathes::instance().TemporaryFolder + QStringLiteral("temp.html"); }

void MakeTemporaryFolder() { ASSERT_TRUE(QDir().mkpath(CAppPathes::instance().TemporaryFolder)); }

TEST(HtmlPage, HeadAndTailAreFixed) {
    EXPECT_EQ(GetHtmlPageHead(),
              QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
                             "content=\"text/html; charset=utf-8 \" /></head><body style=\"background-color:Window \">"));
    EXPECT_FALSE(GetHtmlPageHead().contains(u'\n'));
    EXPECT_EQ(GetHtmlPageTail(), QStringLiteral("</body></html>"));
}

TEST(HtmlPage, EscapesOutsideData) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain 宝贝", "plain 宝贝"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b", "a &amp; b"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeHtml(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;
}

TEST(WriteTempHtmlFile, WritesTheWholePageAsUtf8AndReturnsItsUrl) {
    MakeTemporaryFolder();
    const QString body = QStringLiteral("<p>收货人：张三 \U0001F600</p>");
    const QString url = WriteTempHtmlFile(body);
    EXPECT_EQ(url, QUrl::fromLocalFile(TempPagePath()).toString());
    EXPECT_TRUE(url.startsWith(QStringLiteral("file:///")));
    EXPECT_EQ(QUrl(url).toLocalFile(), TempPagePath());

    const QByteArray bytes = test::ReadBytes(TempPagePath());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes, (GetHtmlPageHead() + body + GetHtmlPageTail()).toUtf8());

    // A second page replaces the first.
    ASSERT_FALSE(WriteTempHtmlFile(QStringLiteral("second")).isEmpty());
    EXPECT_EQ(test::ReadBytes(TempPagePath()), (GetHtmlPageHead() + QStringLiteral("second") + GetHtmlPageTail()).toUtf8());
}

TEST(WriteTempHtmlFile, AMissingFolderIsReported) {
    QDir(CAppPathes::instance().TemporaryFolder).removeRecursively();
    EXPECT_EQ(WriteTempHtmlFile(QStringLiteral("page")), QString());
    EXPECT_FALSE(QFile::exists(TempPagePath()));
}

TEST(WriteTempHtmlFile, AFailedWriteIsReportedAndNotTakenForTheNewPage) {
    MakeTemporaryFolder();
    // Something that cannot be replaced by a file stands where the page goes.
    ASSERT_TRUE(QDir().mkpath(TempPagePath()));
    EXPECT_EQ(WriteTempHtmlFile(QStringLiteral("trade 2")), QString());
    EXPECT_TRUE(QFileInfo(TempPagePath()).isDir());
}

TEST(HtmlView, FillsItsParent) {
    QDialog dialog;
    dialog.resize(320, 240);
    CHtmlView* view = CreateHtmlView(&dialog);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &dialog);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Dummy Name"));
    EXPECT_EQ(GetControlId(view), 0xE900);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 320, 240));
    EXPECT_TRUE(view->isVisibleTo(&dialog));
}

TEST(HtmlView, ShowsTheTemporaryPageAndTakesANewBody) {
    MakeTemporaryFolder();
    QDialog dialog;
    CHtmlView* view = CreateHtmlView(&dialog);

    // Without a page there is no document to write into.
    WriteHtmlToDocument(view, QStringLiteral("ignored"));
    EXPECT_FALSE(view->HasDocument());
    EXPECT_TRUE(view->toPlainText().isEmpty());
    WriteHtmlToDocument(nullptr, QStringLiteral("ignored"));

    view->Navigate(WriteTempHtmlFile(QStringLiteral("<p>运单 1</p>")));
    EXPECT_TRUE(view->HasDocument());
    EXPECT_EQ(view->toPlainText(), QStringLiteral("运单 1"));

    // Outside data goes in escaped and shows as text.
    const QString buyerNote = QStringLiteral("<img src=x onerror=alert(1)> 谢谢");
    WriteHtmlToDocument(view, QStringLiteral("<p>") + EscapeHtml(buyerNote) + QStringLiteral("</p>"));
    EXPECT_EQ(view->toPlainText(), buyerNote);
}

}  // namespace
