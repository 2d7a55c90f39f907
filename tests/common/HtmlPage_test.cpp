/*
 * Checks the building blocks of a generated HTML page and the function that writes such a page to
 * temp.html in the temporary folder. WriteTempHtmlFile puts the body between the fixed head and
 * tail, replaces the previous page and returns a file URL, or an empty string on failure. The
 * temporary folder must exist before it is called.
 */
#include "common/HtmlPage.h"

#include "common/AppPathes.h"
#include "support/QtPrinters.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString TempPagePath() { return CAppPathes::instance().TemporaryFolder + QStringLiteral("temp.html"); }

void MakeTemporaryFolder() { ASSERT_TRUE(QDir().mkpath(CAppPathes::instance().TemporaryFolder)); }

TEST(HtmlPage, HeadAndTailAreFixed) {
    EXPECT_EQ(
        GetHtmlPageHead(),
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
        {"plain 宝贝", "plain 宝贝"}, {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b", "a &amp; b"},       {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},       {"", ""},
    };
    // The ampersand is escaped even where it already begins an entity: "&amp;" becomes
    // "&amp;amp;". Escaping a text twice therefore changes it, so outside data should pass through
    // here exactly once.
    for (const auto& c : cases)
        EXPECT_EQ(EscapeHtml(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;
}

TEST(WriteTempHtmlFile, WritesTheWholePageAsUtf8AndReturnsItsUrl) {
    MakeTemporaryFolder();
    // The body's tags reach the file unescaped, so callers escape outside data themselves. The
    // emoji lies beyond the 16-bit range and tests surrogate pairs.
    const QString body = QStringLiteral("<p>收货人：张三 \U0001F600</p>");
    const QString url = WriteTempHtmlFile(body);
    EXPECT_EQ(url, QUrl::fromLocalFile(TempPagePath()).toString());
    EXPECT_TRUE(url.startsWith(QStringLiteral("file:///")));
    EXPECT_EQ(QUrl(url).toLocalFile(), TempPagePath());

    const QByteArray bytes = test::ReadBytes(TempPagePath());
    // With no byte-order mark, the encoding is declared by the charset in the head.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes, (GetHtmlPageHead() + body + GetHtmlPageTail()).toUtf8());

    // A second page replaces the first.
    ASSERT_FALSE(WriteTempHtmlFile(QStringLiteral("second")).isEmpty());
    EXPECT_EQ(test::ReadBytes(TempPagePath()),
              (GetHtmlPageHead() + QStringLiteral("second") + GetHtmlPageTail()).toUtf8());
}

TEST(WriteTempHtmlFile, AMissingFolderIsReported) {
    // The function does not create the folder itself.
    test::RemoveFolder(CAppPathes::instance().TemporaryFolder);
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

}  // namespace
