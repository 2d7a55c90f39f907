// The description preview offscreen: the description shows as written, none of its scripts runs.

#include "app/widgets/DescWebViews.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DescPreviewView, ShowsTheDescriptionAndRunsNoScript) {
    QWidget window;
    IDescPreviewView* preview = CreateDescPreviewView(&window);
    ASSERT_NE(preview, nullptr);
    window.resize(600, 400);
    window.show();
    // Had the script run, the paragraph would read "ran" instead of the original text.
    preview->WriteHtml(
        QStringLiteral("<p id=\"x\">宝贝 😀</p><script>document.getElementById('x').textContent = "
                       "'ran';</script>"));
    ASSERT_TRUE(preview->WaitLoaded(20000));
    EXPECT_EQ(preview->BodyText().trimmed(), QStringLiteral("宝贝 😀"));
    preview->ShowBlank();
    // WriteHtml and ShowBlank each start a load, so each needs its own wait before the text is
    // read.
    ASSERT_TRUE(preview->WaitLoaded(20000));
    EXPECT_TRUE(preview->BodyText().trimmed().isEmpty());
}

}  // namespace
