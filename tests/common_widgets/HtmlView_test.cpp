/*
 * Puts an HTML view inside a dialog and checks that it covers the dialog's client area, then
 * follows text into it. A page must be navigated to before a new body is accepted, so the second
 * test makes the temporary folder, writes a page, opens it and replaces its body. What the view
 * shows is read back as plain text.
 */
#include "common/widgets/HtmlView.h"

#include "common/AppPathes.h"
#include "common/HtmlPage.h"
#include "common/widgets/ControlIds.h"
#include "support/QtPrinters.h"
#include "support/TestRoot.h"

#include <QDialog>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function that returns void. A failure leaves this helper but not the test
// that called it.
void MakeTemporaryFolder() { ASSERT_TRUE(QDir().mkpath(CAppPathes::instance().TemporaryFolder)); }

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
    // A null view has to be tolerated; the test passes if the call simply returns.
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
