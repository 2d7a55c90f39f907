/*
 * Checks CDescPictureHtml, which parses a description, lists the picture addresses in it, replaces
 * or removes them and writes the body back, and the functions that do the same for the background
 * url in a single style text. Write comes first; the list, the replacement and BodyHtml then work
 * on the parsed document, so a replacement shows in both the list and the body. A refused Write
 * returns false and leaves an empty document. Many tests parse the written body once more and
 * expect the same text, which shows that the output is stable.
 */
#include "app/core/dataservice/DescPictureHtml.h"

#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The folder name has Chinese characters in it, so the addresses cover text outside ASCII.
const QString kDescPicHtmlImages = QStringLiteral("/srv/卖家/Images");

// The fixture holds {IMAGES} where the folder belongs. Filling it from the constant keeps the
// document and the addresses made by DescPicLocal in step.
QString DescPicHtmlFixture(const QString& name) {
    QString html = QString::fromUtf8(test::ReadBytes(test::DataFile(QStringLiteral("descpic/") + name)));
    return html.replace(QStringLiteral("{IMAGES}"), kDescPicHtmlImages);
}

QString DescPicLocal(const char* name) {
    return QStringLiteral("file://") + kDescPicHtmlImages + u'/' + QString::fromUtf8(name);
}

}  // namespace

TEST(DescPictureHtml, TheBodyComesBackByteForByteWhenNothingIsReplaced) {
    const QString html = DescPicHtmlFixture(QStringLiteral("pictures.html"));
    CDescPictureHtml document;
    ASSERT_TRUE(document.Write(html));
    // Chinese text, &nbsp; and the other entities, the comment, the table, the inline styles, a link with
    // Chinese and a blank in its address and the script all keep their text.
    EXPECT_EQ(document.BodyHtml(), html);
}

TEST(DescPictureHtml, PictureReferencesAreListedInDocumentOrderWithTheirPlace) {
    CDescPictureHtml document;
    ASSERT_TRUE(document.Write(DescPicHtmlFixture(QStringLiteral("pictures.html"))));
    using E = CDescPictureHtml::EPictureSource;
    // A picture used twice is listed twice, and a picture already on the web is listed as well.
    // The list makes no choice between them; that is left to the callback given to
    // ReplacePictureReferences.
    const std::vector<std::pair<QString, E>> expected = {
        {DescPicLocal("table%20back.jpg"), E::BackgroundAttribute},
        {DescPicLocal("cell.png"), E::StyleBackground},
        {DescPicLocal("quoted.gif"), E::StyleBackground},
        {DescPicLocal("main.jpg"), E::ImageSource},
        {DescPicLocal("main.jpg"), E::ImageSource},
        {QStringLiteral("http://img.zanvel.example/imgextra/i1/1001/kept.jpg"), E::ImageSource},
        {DescPicLocal("single.png"), E::StyleBackground},
    };
    const std::vector<CDescPictureHtml::SPictureReference> found = document.PictureReferences();
    // The sizes must agree before the loop, which indexes both lists.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].reference, expected[i].first) << i;
        EXPECT_EQ(found[i].source, expected[i].second) << i;
    }
}

TEST(DescPictureHtml, OnlyTheAddressesChangeWhenPicturesAreReplaced) {
    const QString html = DescPicHtmlFixture(QStringLiteral("pictures.html"));
    const std::map<QString, QString> addresses = {
        {DescPicLocal("table%20back.jpg"), QStringLiteral("https://img.zanvel.example/imgextra/i1/1001/1.jpg")},
        {DescPicLocal("cell.png"), QStringLiteral("https://img.zanvel.example/imgextra/i1/1001/2.jpg")},
        {DescPicLocal("quoted.gif"), QStringLiteral("https://img.zanvel.example/imgextra/i1/1001/3.jpg")},
        {DescPicLocal("main.jpg"), QStringLiteral("https://img.zanvel.example/imgextra/i1/1001/4.jpg")},
        {DescPicLocal("single.png"), QStringLiteral("https://img.zanvel.example/imgextra/i1/1001/5.jpg")},
    };
    CDescPictureHtml document;
    ASSERT_TRUE(document.Write(html));
    // An empty result leaves the reference as it is. That is how kept.jpg, which has no entry in
    // the map, stays in place.
    const int replaced = document.ReplacePictureReferences([&](const QString& reference) {
        const auto found = addresses.find(reference);
        return found == addresses.end() ? QString() : found->second;
    });
    EXPECT_EQ(replaced, 6);  // main.jpg twice

    // The expected body is made by plain text replacement in the source, so a change to the markup
    // anywhere else would make the comparison fail.
    QString expected = html;
    for (const auto& [reference, address] : addresses)
        expected.replace(reference, address);
    EXPECT_EQ(document.BodyHtml(), expected);
    EXPECT_FALSE(document.BodyHtml().contains(u"file://"));
    // The rewritten description reads the same when parsed again.
    CDescPictureHtml again;
    ASSERT_TRUE(again.Write(document.BodyHtml()));
    EXPECT_EQ(again.BodyHtml(), expected);
}

TEST(DescPictureHtml, MendedMarkupAndNormalisedEntitiesStillParseToTheSameDocument) {
    // Forms the writer does not keep byte for byte: a missing end tag, an unquoted attribute, a named
    // entity other than &nbsp;, a self-closed <br/>, a leading style and a meta that names another
    // character set.
    const QString html = QStringLiteral(
        "<style>.t{color:red}</style><meta charset=\"gbk\"><p class=t>段落一<br/>"
        "&copy; &#x4E2D;<p>段落二<img src=file:///srv/a.jpg>");
    CDescPictureHtml document;
    ASSERT_TRUE(document.Write(html));
    const QString written = document.BodyHtml();
    // The unquoted class and src gain quotes, the br loses its slash, and both entities become
    // their characters. The second p ends the first, which gets the end tag it lacked. The
    // character set named by the meta has no effect on the text, since Write is given a decoded
    // string.
    EXPECT_EQ(written, QStringLiteral("<style>.t{color:red}</style><meta charset=\"gbk\"><p class=\"t\">段落一<br>"
                                      "© 中</p><p>段落二<img src=\"file:///srv/a.jpg\"></p>"));
    // The mending happens once: a second pass over the mended text changes nothing.
    CDescPictureHtml again;
    ASSERT_TRUE(again.Write(written));
    EXPECT_EQ(again.BodyHtml(), written);
    ASSERT_EQ(again.PictureReferences().size(), 1u);
}

TEST(DescPictureHtml, OnlyTheTagsThatCarryPicturesAreLookedAt) {
    CDescPictureHtml document;
    // The addresses on th and li are not listed, nor are an empty src and a background that is
    // just a colour. Tag and attribute names in capitals are matched like the others.
    ASSERT_TRUE(document.Write(QStringLiteral(
        "<th background=\"file:///srv/th.jpg\">x</th><li style=\"background:url(file:///srv/li.jpg)\">y</li>"
        "<IMG SRC=\"file:///srv/upper.jpg\"><img src=\"\"><P BACKGROUND=\"file:///srv/p.jpg\">z</P>"
        "<div style=\"background-color:red\">w</div>")));
    std::vector<QString> found;
    for (const auto& reference : document.PictureReferences())
        found.push_back(reference.reference);
    EXPECT_EQ(found,
              (std::vector<QString>{QStringLiteral("file:///srv/upper.jpg"), QStringLiteral("file:///srv/p.jpg")}));
}

TEST(DescPictureHtml, AnEmptyDocumentHasNoPicturesAndWritesNothing) {
    CDescPictureHtml document;
    // Before the first Write the document can already be used and behaves as an empty one.
    EXPECT_TRUE(document.PictureReferences().empty());
    EXPECT_EQ(document.BodyHtml(), QString());
    EXPECT_EQ(document.ReplacePictureReferences([](const QString&) { return QStringLiteral("x"); }), 0);
    // Empty text is accepted. The body is empty after a refused Write too, so the return value is
    // what tells the two apart.
    ASSERT_TRUE(document.Write(QString()));
    EXPECT_EQ(document.BodyHtml(), QString());
}

// One row of the style tests. When reference is null, the test expects the style back unchanged
// and does not read the two fields after it.
struct SStyleUrlCase {
    // It becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* style;
    const char* reference;          // as the style has it; nullptr: none found
    const char* replaced;           // the style with the address "http://h/n.jpg"
    const char* address = nullptr;  // the reference with its escapes read; nullptr: the reference
};

class DescPictureStyleUrl : public testing::TestWithParam<SStyleUrlCase> {};

TEST_P(DescPictureStyleUrl, TheBackgroundAddressIsFoundAndReplacedInPlace) {
    const SStyleUrlCase& c = GetParam();
    const QString style = QString::fromUtf8(c.style);
    const SStyleBackgroundUrl url = FindStyleBackgroundUrl(style);
    if (!c.reference) {
        EXPECT_FALSE(url.found);
        // With no address to replace, the style comes back as it was instead of gaining a
        // background.
        EXPECT_EQ(ReplaceStyleBackgroundUrl(style, QStringLiteral("http://h/n.jpg")), style);
        return;
    }
    ASSERT_TRUE(url.found);
    // The start and length cover the address as written in the style, while the address field has
    // its escapes read. For escapedQuoteInside that is 8 characters in the style and 7 in the
    // address.
    EXPECT_EQ(style.mid(url.start, url.length), QString::fromUtf8(c.reference));
    EXPECT_EQ(url.address, QString::fromUtf8(c.address ? c.address : c.reference));
    EXPECT_EQ(ReplaceStyleBackgroundUrl(style, QStringLiteral("http://h/n.jpg")), QString::fromUtf8(c.replaced));
}

// With several backgrounds the last one counts. A semicolon inside quotes or after a backslash
// does not end a declaration. In escapesUnquoted, \28 is the hexadecimal escape of an opening
// parenthesis and the blank after it belongs to the escape, so a\28 1\).png reads as a(1).png. A
// bare parenthesis in an unquoted url must not hide the declaration after it. A url that is not
// closed, or one that belongs to another property, is not found.
INSTANTIATE_TEST_SUITE_P(
    Styles, DescPictureStyleUrl,
    testing::Values(SStyleUrlCase{"plain", "background-image:url(file:///a.jpg)", "file:///a.jpg",
                                  "background-image:url(http://h/n.jpg)"},
                    SStyleUrlCase{"doubleQuotes", "background-image: url(\"file:///a b.jpg\")", "file:///a b.jpg",
                                  "background-image: url(\"http://h/n.jpg\")"},
                    SStyleUrlCase{"singleQuotes", "BACKGROUND: URL( 'file:///a.jpg' ) repeat-x", "file:///a.jpg",
                                  "BACKGROUND: URL( 'http://h/n.jpg' ) repeat-x"},
                    SStyleUrlCase{"blanksInside", "background:url(  file:///a.jpg  ) #fff", "file:///a.jpg",
                                  "background:url(  http://h/n.jpg  ) #fff"},
                    SStyleUrlCase{"otherDeclarationsKept", "color:red; background:#fff url(b.png) no-repeat; margin:0",
                                  "b.png", "color:red; background:#fff url(http://h/n.jpg) no-repeat; margin:0"},
                    SStyleUrlCase{"lastDeclarationWins", "background:url(a.png);background-image:url(b.png)", "b.png",
                                  "background:url(a.png);background-image:url(http://h/n.jpg)"},
                    SStyleUrlCase{"semicolonInsideQuotes", "background:url('a;b.png')", "a;b.png",
                                  "background:url('http://h/n.jpg')"},
                    SStyleUrlCase{"escapedQuoteInside", "background:url(\"a\\\"b.png\") red", "a\\\"b.png",
                                  "background:url(\"http://h/n.jpg\") red", "a\"b.png"},
                    SStyleUrlCase{"escapesUnquoted", "background:url(a\\28 1\\).png )", "a\\28 1\\).png",
                                  "background:url(http://h/n.jpg )", "a(1).png"},
                    SStyleUrlCase{"escapedSemicolonBefore", "font-family:a\\;b;background:url(c.png)", "c.png",
                                  "font-family:a\\;b;background:url(http://h/n.jpg)"},
                    SStyleUrlCase{"parenInsideUnquotedUrl", "background:url(a(.png);background-image:url(b.png)",
                                  "b.png", "background:url(a(.png);background-image:url(http://h/n.jpg)"},
                    SStyleUrlCase{"otherProperty", "list-style-image:url(a.png); border-image:url(b.png)", nullptr,
                                  nullptr},
                    SStyleUrlCase{"colourOnly", "background-color:#fff", nullptr, nullptr},
                    SStyleUrlCase{"notAUrlFunction", "background:xurl(a.png)", nullptr, nullptr},
                    SStyleUrlCase{"unclosed", "background:url(a.png", nullptr, nullptr},
                    SStyleUrlCase{"empty", "", nullptr, nullptr}),
    [](const testing::TestParamInfo<SStyleUrlCase>& info) { return std::string(info.param.name); });

TEST(DescPictureHtml, AnAddressCssCannotReadUnquotedIsWrittenInQuotes) {
    // Blanks and parentheses are not allowed in an unquoted CSS url, so quotes are added where the
    // style had none.
    EXPECT_EQ(ReplaceStyleBackgroundUrl(QStringLiteral("background:url(a.png)"), QStringLiteral("http://h/a b(1).jpg")),
              QStringLiteral("background:url(\"http://h/a b(1).jpg\")"));
    // The apostrophe would end the single-quoted string, so the quotes around the address change
    // to double ones.
    EXPECT_EQ(ReplaceStyleBackgroundUrl(QStringLiteral("background:url('a.png')"), QStringLiteral("http://h/it's.jpg")),
              QStringLiteral("background:url(\"http://h/it's.jpg\")"));
}

// Whatever the address, the replaced style names it again: in the quotes it found, unquoted where it
// can be, in double quotes with CSS escapes where nothing else holds it.
TEST(DescPictureHtml, AnyAddressWrittenIntoAStyleIsFoundAgain) {
    // A raw line break may not stand in a CSS string and needs an escape. The address with \22 has
    // a real backslash: written without escaping, it would read back as a double quote.
    const QString addresses[] = {
        QStringLiteral("http://h/a\"b.jpg"),        QStringLiteral("http://h/it's \"both\".jpg"),
        QStringLiteral("http://h/back\\slash.jpg"), QStringLiteral("http://h/line\nbreak\r\f.jpg"),
        QStringLiteral("http://h/a b(1);c.jpg"),    QStringLiteral("http://h/\\22 not-an-escape.jpg"),
        QStringLiteral("http://h/图片.jpg"),
    };
    // The three styles give the address a double-quoted, a single-quoted and an unquoted place to
    // go.
    const QString styles[] = {
        QStringLiteral("background:url(\"a.png\")"),
        QStringLiteral("background:url('a.png') no-repeat"),
        QStringLiteral("color:red;background-image: url( a.png );margin:0"),
    };
    for (const QString& style : styles) {
        for (const QString& address : addresses) {
            const QString replaced = ReplaceStyleBackgroundUrl(style, address);
            const SStyleBackgroundUrl url = FindStyleBackgroundUrl(replaced);
            ASSERT_TRUE(url.found) << replaced.toStdString();
            EXPECT_EQ(url.address, address) << replaced.toStdString();
        }
    }
}

TEST(DescPictureHtml, AnAddressWithAQuoteIsListedAgainAfterTheDescriptionIsRewritten) {
    const QString html = QStringLiteral(
        "<div style=\"background:url(&quot;file:///srv/a.jpg&quot;)\">x</div>"
        "<span style=\"background:url('file:///srv/b.jpg')\">y</span>");
    // The address has both kinds of quote, so neither holds it without an escape. Inside the style
    // attribute it then passes through two layers, CSS escapes within HTML escapes, and both must
    // be undone in the right order when the text is read again.
    const QString address = QStringLiteral("http://img.zanvel.example/i1/\"q\" it's.jpg");
    CDescPictureHtml document;
    ASSERT_TRUE(document.Write(html));
    EXPECT_EQ(document.ReplacePictureReferences([&](const QString&) { return address; }), 2);
    // The list of the same document must show the new addresses without another Write.
    ASSERT_EQ(document.PictureReferences().size(), 2u);
    CDescPictureHtml again;
    ASSERT_TRUE(again.Write(document.BodyHtml()));
    const std::vector<CDescPictureHtml::SPictureReference> found = again.PictureReferences();
    ASSERT_EQ(found.size(), 2u);
    for (const CDescPictureHtml::SPictureReference& reference : found) {
        EXPECT_EQ(reference.reference, address);
        EXPECT_EQ(reference.source, CDescPictureHtml::EPictureSource::StyleBackground);
    }
    EXPECT_EQ(again.BodyHtml(), document.BodyHtml());
}

// Pasted office text names its elements with a prefix; an odd name must not turn the attribute text
// after it into markup when the description is read again.
TEST(DescPictureHtml, ElementNamesComeBackWholeWithTheirPrefix) {
    // The second row starts with a question mark, which an HTML parser takes for a comment; it
    // must still come back in its own form. The later rows have names with several colons, with
    // nothing after the colon, and with a dash and a dot.
    const char* const cases[] = {
        "<p class=\"MsoNormal\"><span lang=\"EN-US\">尺码<o:p></o:p></span></p>",
        "<?xml:namespace prefix = o ns = \"urn:schemas-microsoft-com:office:office\" /><o:p></o:p>",
        "<o:p>&nbsp;</o:p><st1:chsdate year=\"2024\" w:st=\"on\">1月</st1:chsdate>",
        "<x:: a=\"<img src=file:///srv/live.jpg>\">b</x::>",
        "<v:shape id=\"_x0000_i1025\"><v:imagedata o:title=\"t\"></v:imagedata></v:shape>",
        "<a:b:c-d.e>several colons</a:b:c-d.e><y:>empty local part</y:>",
    };
    for (const char* text : cases) {
        const QString html = QString::fromUtf8(text);
        CDescPictureHtml document;
        ASSERT_TRUE(document.Write(html)) << text;
        EXPECT_EQ(document.BodyHtml(), html) << text;
        // In the x:: row an img tag stands inside an attribute value. A picture listed here would
        // mean that this text had turned into an element.
        EXPECT_TRUE(document.PictureReferences().empty()) << text;
        CDescPictureHtml again;
        ASSERT_TRUE(again.Write(document.BodyHtml())) << text;
        EXPECT_EQ(again.BodyHtml(), html) << text;
        EXPECT_TRUE(again.PictureReferences().empty()) << text;
    }
}

namespace {

// `depth` nested elements of `tag` around a picture, each closed, and a picture after them.
QString DescPicNested(const QString& tag, int depth) {
    QString html;
    for (int i = 0; i < depth; ++i)
        html += u'<' + tag + u'>';
    html += QStringLiteral("深处<img src=\"file:///srv/deep.jpg\">");
    for (int i = 0; i < depth; ++i)
        html += QStringLiteral("</") + tag + u'>';
    return html + QStringLiteral("<p>尾部<img src=\"file:///srv/tail.jpg\"></p>");
}

}  // namespace

TEST(DescPictureHtml, DeeplyNestedDescriptionsKeepTheirTailAndItsPictures) {
    struct SCase {
        const char* tag;
        int depth;  // the picture inside nests one deeper
    };
    // The font row sits on the bound: with kMaxNesting - 1 elements around it, the picture is at
    // kMaxNesting, the deepest level accepted. The tail picture shows that what follows the deep
    // part is not dropped.
    const SCase cases[] = {{"div", 255}, {"div", 300}, {"span", 5000}, {"font", CDescPictureHtml::kMaxNesting - 1}};
    for (const SCase& c : cases) {
        const QString html = DescPicNested(QString::fromLatin1(c.tag), c.depth);
        CDescPictureHtml document;
        ASSERT_TRUE(document.Write(html)) << c.tag << c.depth;
        EXPECT_EQ(document.BodyHtml(), html) << c.tag << c.depth;
        std::vector<QString> found;
        for (const auto& reference : document.PictureReferences())
            found.push_back(reference.reference);
        EXPECT_EQ(found, (std::vector<QString>{QStringLiteral("file:///srv/deep.jpg"),
                                               QStringLiteral("file:///srv/tail.jpg")}))
            << c.tag << c.depth;
        // The callback copies the reference first, because QString::replace changes the string it
        // is called on.
        EXPECT_EQ(document.ReplacePictureReferences([](const QString& reference) {
            return QString(reference).replace(QStringLiteral("file:///srv/"), QStringLiteral("http://h/"));
        }),
                  2);
        EXPECT_EQ(document.BodyHtml(),
                  QString(html).replace(QStringLiteral("file:///srv/"), QStringLiteral("http://h/")))
            << c.tag << c.depth;
    }
}

TEST(DescPictureHtml, NestingBeyondTheBoundMakesNoDocumentRatherThanAShorterOne) {
    CDescPictureHtml document;
    // A document that parsed is in place first, so the checks below show that a refused Write
    // drops the earlier content as well as the new.
    ASSERT_TRUE(document.Write(QStringLiteral("<p>x</p>")));
    // One element more than the font row of the test above, which puts the picture one level past
    // the bound.
    EXPECT_FALSE(document.Write(DescPicNested(QStringLiteral("div"), CDescPictureHtml::kMaxNesting)));
    EXPECT_EQ(document.BodyHtml(), QString());
    EXPECT_TRUE(document.PictureReferences().empty());
    // Unclosed tags nest as deep as closed ones.
    QString unclosed;
    // The loop runs to the bound inclusive and so writes kMaxNesting + 1 tags, one too many even
    // without a picture inside.
    for (int i = 0; i <= CDescPictureHtml::kMaxNesting; ++i)
        unclosed += QStringLiteral("<font>");
    EXPECT_FALSE(document.Write(unclosed));
}

TEST(DescPictureHtml, WhatFollowsAStrayBodyOrHtmlEndTagStaysInTheDescription) {
    struct SCase {
        const char* html;
        const char* written;
    };
    // The content after the stray end tag is kept, though its markup may change: in the first two
    // rows the loose text comes back inside a p. In the last row it joins the text of the page
    // directly.
    const SCase cases[] = {
        {"<p>a</p></body><img src=\"file:///srv/after.jpg\">尾",
         "<p>a</p><img src=\"file:///srv/after.jpg\"><p>尾</p>"},
        {"a</body></html>b<style>p{}</style><img src=\"file:///srv/after.jpg\">",
         "a<p>b<style>p{}</style><img src=\"file:///srv/after.jpg\"></p>"},
        // Tags of a whole page around the description are left out, and their end tags with them.
        {"<html><body>x</body></html>y<img src=\"file:///srv/after.jpg\">", "xy<img src=\"file:///srv/after.jpg\">"},
    };
    for (const SCase& c : cases) {
        CDescPictureHtml document;
        ASSERT_TRUE(document.Write(QString::fromUtf8(c.html))) << c.html;
        EXPECT_EQ(document.BodyHtml(), QString::fromUtf8(c.written)) << c.html;
        // The picture stands after the end tag in all three rows, so finding it shows that parsing
        // went on past that point.
        ASSERT_EQ(document.PictureReferences().size(), 1u) << c.html;
        CDescPictureHtml again;
        ASSERT_TRUE(again.Write(document.BodyHtml()));
        EXPECT_EQ(again.BodyHtml(), document.BodyHtml()) << c.html;
    }
}

TEST(DescPictureHtml, ReferencesThatCannotMoveAreRemovedWhereAskedAndTheRestStays) {
    const QString html = QStringLiteral(
        "<p>前<img src=\"http://a.test/gone.jpg\" alt=\"x\">后</p>"
        "<table background=\"http://a.test/gone-table.jpg\" width=\"5\"><tr>"
        "<td style=\"color: red; background: url('http://a.test/gone-cell.jpg') no-repeat\">格</td></tr></table>"
        "<img src=\"http://a.test/moved.jpg\"><img src=\"http://img.zanvel.example/kept.jpg\">");
    CDescPictureHtml document;
    ASSERT_TRUE(document.Write(html));
    int removed = 0;
    const int replaced = document.ReplacePictureReferences(
        [](const QString& reference) {
            return reference.endsWith(u"moved.jpg") ? QStringLiteral("https://img.zanvel.example/new.jpg") : QString();
        },
        [](const QString& reference) { return reference.startsWith(u"http://a.test/"); }, removed);
    EXPECT_EQ(replaced, 1);
    // Removal depends on the place: the img goes with its alt, the table loses its background
    // attribute but keeps its width, and in the style the url becomes none while the colour and
    // no-repeat remain.
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(document.BodyHtml(),
              QStringLiteral("<p>前后</p><table width=\"5\"><tr>"
                             "<td style=\"color: red; background: none no-repeat\">格</td></tr></table>"
                             "<img src=\"https://img.zanvel.example/new.jpg\">"
                             "<img src=\"http://img.zanvel.example/kept.jpg\">"));
    // A style without a background address comes back unchanged.
    EXPECT_EQ(RemoveStyleBackgroundUrl(QStringLiteral("color: red")), QStringLiteral("color: red"));
}
