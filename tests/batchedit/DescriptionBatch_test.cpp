/*
 * Pins down how description markup is rewritten to one normalised spelling and how a batch edit
 * builds on that form. The normalisation tests run tables of stored and expected texts, then feed
 * the result back in to show that a second pass changes nothing. The batch tests construct a batch
 * from stored texts, run an operation and read the outcome from Working(), the match lists,
 * ChangedCount() and SearchedStored(). A search tries the normalised texts first and turns to the
 * stored ones only when no description matched. Operations start from the stored texts, so calls
 * on one batch do not add up.
 */
#include "batchedit/DescriptionBatch.h"
#include "batchedit/NormalizeHtml.h"

#include <gtest/gtest.h>

namespace {

using namespace batchedit;

TEST(NormalizeHtml, WritesTheMarkupAsTheEditorsSourceViewShowsIt) {
    struct SCase {
        QString stored;
        QString normalized;
    };
    // A bare attribute gets an empty value, so nowrap becomes nowrap="", and a table without a
    // tbody gains one around its rows. In text, &quot; and &#x4E2D; become plain characters while
    // &amp;, &lt;, &gt; and &nbsp; stay escaped. Inside an attribute value &quot; stays as well,
    // because a bare quote would end the value.
    const SCase cases[] = {
        {QStringLiteral("<P ALIGN=center>宝贝</P>"), QStringLiteral("<p align=\"center\">宝贝</p>")},
        {QStringLiteral("<IMG SRC='http://img.example/a.jpg' border=0><BR/>"),
         QStringLiteral("<img src=\"http://img.example/a.jpg\" border=\"0\"><br>")},
        {QStringLiteral("<table border=1><tr><td nowrap>1&nbsp;2</td></tr>\n<tr><td>3</td></tr></table>"),
         QStringLiteral("<table border=\"1\"><tbody><tr><td nowrap=\"\">1&nbsp;2</td></tr>\n<tr><td>3</td></tr>"
                        "</tbody></table>")},
        {QStringLiteral("<table><tbody><tr><td>x</td></tr></tbody></table>"),
         QStringLiteral("<table><tbody><tr><td>x</td></tr></tbody></table>")},
        {QStringLiteral("a &amp; b &lt; c &gt; d &quot;e&quot; &#x4E2D;"),
         QStringLiteral("a &amp; b &lt; c &gt; d \"e\" 中")},
        {QStringLiteral("<span title=\"a&nbsp;b &quot;c&quot;\">x</span>"),
         QStringLiteral("<span title=\"a&nbsp;b &quot;c&quot;\">x</span>")},
        {QStringLiteral("<!-- 备注 --><div style=\"color:red\">红</div>"),
         QStringLiteral("<!-- 备注 --><div style=\"color:red\">红</div>")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("纯文字"), QStringLiteral("纯文字")},
    };
    for (const SCase& c : cases) {
        // NormalizeHtml rewrites its argument in place, so it gets a copy and the row keeps the
        // stored text for the failure message.
        QString text = c.stored;
        EXPECT_TRUE(NormalizeHtml(text)) << c.stored.toStdString();
        EXPECT_EQ(text.toStdString(), c.normalized.toStdString());
        // what the editor writes is written again the same
        EXPECT_EQ(NormalizedHtml(c.normalized).toStdString(), c.normalized.toStdString());
    }
}

TEST(NormalizeHtml, ATextThatMakesNoDocumentStaysAsItIs) {
    QString deep;
    // 10006 div elements nested in each other and never closed are deep enough to make the call
    // return false.
    for (int i = 0; i < 10001 + 5; ++i)
        deep += QStringLiteral("<div>");
    QString text = deep;
    EXPECT_FALSE(NormalizeHtml(text));
    // A failed call must not leave a half-written text behind, so the argument is compared with
    // the untouched copy.
    EXPECT_EQ(text, deep);
}

TEST(NormalizeHtml, AMarkupDeclarationIsTheCommentABrowserMakesOfItNeverVisibleText) {
    struct SCase {
        QString stored;
        QString normalized;
    };
    // In the second row the comment takes only "[CDATA[ a ". The rest, " b ]]>2", is ordinary text
    // after it, which is why its ">" comes out as &gt;.
    const SCase cases[] = {
        {QStringLiteral("<p>新品</p><![CDATA[ x ]]>"), QStringLiteral("<p>新品</p><!--[CDATA[ x ]]-->")},
        // The declaration ends at its first ">", as in a browser.
        {QStringLiteral("<p>1<![CDATA[ a > b ]]>2</p>"), QStringLiteral("<p>1<!--[CDATA[ a --> b ]]&gt;2</p>")},
        {QStringLiteral("<p>a<!x>b</p>"), QStringLiteral("<p>a<!--x-->b</p>")},
        // Text that only looks like one, and a script's text, stay as they are.
        {QStringLiteral("&lt;![CDATA[ y ]]&gt;"), QStringLiteral("&lt;![CDATA[ y ]]&gt;")},
        {QStringLiteral("<script>var s = \"<![CDATA[z]]>\";</script>"),
         QStringLiteral("<script>var s = \"<![CDATA[z]]>\";</script>")},
        {QStringLiteral("<!-- 备注 <![CDATA[ w ]]> -->"), QStringLiteral("<!-- 备注 <![CDATA[ w ]]> -->")},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(NormalizedHtml(c.stored).toStdString(), c.normalized.toStdString());
        EXPECT_EQ(NormalizedHtml(c.normalized).toStdString(), c.normalized.toStdString());
    }
    // In an attribute value it is no declaration at all.
    const QString attribute = NormalizedHtml(QStringLiteral("<span title=\"<![CDATA[t]]>\">v</span>"));
    // How the "<" inside the value is escaped is left open; only the absence of a comment and the
    // intact end of the span are required.
    EXPECT_FALSE(attribute.contains(QStringLiteral("<!--"))) << attribute.toStdString();
    EXPECT_TRUE(attribute.endsWith(QStringLiteral(">v</span>"))) << attribute.toStdString();

    // The match lies in the paragraph, yet the declaration behind it becomes a comment too: a
    // changed description is the whole normalised text with the replacement in it, not the stored
    // text patched at the match.
    CDescriptionBatch batch({QStringLiteral("<p>旧款</p><![CDATA[ x ]]>")});
    batch.SearchReplace(QStringLiteral("旧款"), QStringLiteral("新款"), SDescSearchOptions{});
    EXPECT_EQ(batch.Working()[0].toStdString(), "<p>新款</p><!--[CDATA[ x ]]-->");
}

// Upper-case markup: its normalised form differs, so a search copied from the editor finds it only there.
const QString kUpperStored = QStringLiteral("<P>新品<B>上市</B></P>");
// Already in lower case; the line break at the end is there to show that a replacement keeps it.
const QString kLowerStored = QStringLiteral("<p>新品<b>上市</b></p>\r\n");
const QString kPlainStored = QStringLiteral("<p>旧款</p>");

TEST(DescriptionBatch, TheNormalisedFormIsSearchedFirstAndOnlyChangedGoodsLeaveTheirStoredText) {
    CDescriptionBatch batch({kUpperStored, kLowerStored, kPlainStored});
    EXPECT_EQ(NormalizedHtml(kUpperStored), QStringLiteral("<p>新品<b>上市</b></p>"));

    // The result has one match list per description, in the order the batch was given them, with
    // an empty list where nothing was found.
    const std::vector<MatchList> matches =
        batch.SearchReplace(QStringLiteral("<b>上市</b>"), QStringLiteral("<i>热卖</i>"), SDescSearchOptions{});
    EXPECT_FALSE(batch.SearchedStored());
    // Fatal on purpose, since the lines below index the three lists.
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].size(), 1u);
    EXPECT_EQ(matches[1].size(), 1u);
    EXPECT_TRUE(matches[2].empty());
    EXPECT_EQ(batch.Working()[0], QStringLiteral("<p>新品<i>热卖</i></p>"));
    EXPECT_EQ(batch.Working()[1], QStringLiteral("<p>新品<i>热卖</i></p>\r\n"));
    // the goods without a match keeps its stored bytes
    EXPECT_TRUE(batch.Working()[2].isSharedWith(kPlainStored) || batch.Working()[2] == kPlainStored);
    EXPECT_EQ(batch.ChangedCount(), 2);

    // a replacement that gives back the same text leaves the goods as stored, not as normalised
    batch.SearchReplace(QStringLiteral("<b>上市</b>"), QStringLiteral("<b>上市</b>"), SDescSearchOptions{});
    // Replacing the b element by itself in kUpperStored gives its normalised text, which differs
    // from the stored one. The change therefore has to be judged against the text that was
    // searched, or this goods would count as changed.
    EXPECT_EQ(batch.Working(), batch.Stored());
    EXPECT_EQ(batch.ChangedCount(), 0);
}

TEST(DescriptionBatch, ATextOnlyTheStoredFormHasIsFoundInTheFallbackRound) {
    // The upper-case tag name is only in the stored text; the exact comparison needs the stored form.
    CDescriptionBatch batch({kUpperStored, kPlainStored});
    SDescSearchOptions exact;
    // With case ignored, the upper-case tag would match the lower-case one in the normalised text
    // and the stored round would never run.
    exact.IgnoreCase = false;
    std::vector<MatchList> matches = batch.SearchReplace(QStringLiteral("<B>"), QStringLiteral("<STRONG>"), exact);
    EXPECT_TRUE(batch.SearchedStored());
    // Both ends are inclusive: the P tag takes 0 to 2, the two characters 3 and 4, the B tag 5 to
    // 7.
    EXPECT_EQ(matches[0], (MatchList{{5, 7}}));
    // The closing B tag has a slash and is no match, so it stays, and the P tags keep their upper
    // case because this result is built on the stored text.
    EXPECT_EQ(batch.Working()[0], QStringLiteral("<P>新品<STRONG>上市</B></P>"));
    EXPECT_EQ(batch.Working()[1], kPlainStored);

    // the next search starts with the normalised form again
    matches = batch.SearchReplace(QStringLiteral("<b>"), QStringLiteral("<em>"), exact);
    EXPECT_FALSE(batch.SearchedStored());
    EXPECT_EQ(batch.Working()[0], QStringLiteral("<p>新品<em>上市</b></p>"));

    // nothing anywhere: every description as stored, every count 0
    matches = batch.SearchReplace(QStringLiteral("不存在"), QStringLiteral("x"), exact);
    // The flag tells that the stored round ran, not that it found something.
    EXPECT_TRUE(batch.SearchedStored());
    EXPECT_EQ(batch.Working(), batch.Stored());
    for (const MatchList& list : matches)
        EXPECT_TRUE(list.empty());
}

TEST(DescriptionBatch, DeletePartCutsOnlyDescriptionsWithTheFoundSource) {
    const QString once = QStringLiteral("<p>头</p><hr><p>正文</p>");
    const QString twice = QStringLiteral("A<hr>B<HR>C");
    CDescriptionBatch batch({once, twice, kPlainStored});
    // A head cut drops what precedes the first match and keeps the match itself.
    batch.DeletePart(QStringLiteral("<hr>"), EDescCut::Head, SDescSearchOptions{});
    EXPECT_EQ(batch.Working()[0], QStringLiteral("<hr><p>正文</p>"));
    // The second rule was stored in upper case; it comes out in lower case because the cut is made
    // in the normalised text.
    EXPECT_EQ(batch.Working()[1], QStringLiteral("<hr>B<hr>C"));
    EXPECT_EQ(batch.Working()[2], kPlainStored);
    batch.DeletePart(QStringLiteral("<hr>"), EDescCut::Tail, SDescSearchOptions{});
    // The heading removed by the head cut is back, as the tail cut begins with the stored text
    // again.
    EXPECT_EQ(batch.Working()[0], QStringLiteral("<p>头</p><hr>"));
    EXPECT_EQ(batch.Working()[1], QStringLiteral("A<hr>B<hr>"));
    EXPECT_EQ(batch.Working()[2], kPlainStored);
}

TEST(DescriptionBatch, EveryChangeStartsFromTheStoredDescriptions) {
    CDescriptionBatch batch({kLowerStored, kPlainStored});
    batch.AddHeadTail(QStringLiteral("<h1>"), QStringLiteral("</h1>"));
    EXPECT_EQ(batch.Working()[0], QStringLiteral("<h1>") + kLowerStored + QStringLiteral("</h1>"));
    // a second run replaces the first instead of adding to it
    batch.AddHeadTail(QStringLiteral("H"), QString());
    EXPECT_EQ(batch.Working()[1], QStringLiteral("H") + kPlainStored);
    batch.AddHeadTail(QString(), QString());
    EXPECT_EQ(batch.Working(), batch.Stored());

    batch.UseNewContent(QStringLiteral("<p>新</p>"));
    EXPECT_EQ(batch.Working(), QStringList({QStringLiteral("<p>新</p>"), QStringLiteral("<p>新</p>")}));
    // Empty new content does not blank the descriptions; it gives back the stored ones.
    batch.UseNewContent(QString());
    EXPECT_EQ(batch.Working(), batch.Stored());

    batch.SearchReplace(QStringLiteral("旧款"), QStringLiteral("新款"), SDescSearchOptions{});
    batch.SearchReplace(QStringLiteral("旧款"), QStringLiteral("新款"), SDescSearchOptions{});
    EXPECT_EQ(batch.Working()[1], QStringLiteral("<p>新款</p>"));
    // An empty search text also resets the batch, so the replacement made just before is gone.
    batch.SearchReplace(QString(), QStringLiteral("x"), SDescSearchOptions{});
    EXPECT_EQ(batch.Working(), batch.Stored());
}

TEST(DescriptionBatch, PreviewEntriesNumberTheGoodsFromOne) {
    // The index counts from 0 and the shown number from 1, with two spaces before the title; they
    // stay even when the title is empty.
    EXPECT_EQ(DescPreviewListEntry(0, QStringLiteral("新款连衣裙")), QStringLiteral("1  新款连衣裙"));
    EXPECT_EQ(DescPreviewListEntry(12, QString()), QStringLiteral("13  "));
}

}  // namespace
