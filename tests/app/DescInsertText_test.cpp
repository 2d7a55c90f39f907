/*
 * Checks the helpers behind inserting a picture into a description: counting text outside tags,
 * turning the dialog's fields into attributes, testing addresses, packing and unpacking the
 * initial values, converting local paths to addresses and back, and fitting a picture into a
 * rectangle. The tests call these functions directly and share no state, so they can run in any
 * order.
 */
#include "app/core/DescInsertText.h"

#include "app/core/dataservice/DescPictureUploader.h"

#include <gtest/gtest.h>

namespace {

TEST(DescInsertText, CountsTheCodeUnitsOutsideTags) {
    // An entity counts as its written characters, and an unclosed tag swallows the rest of the
    // text. A closing bracket is not counted even outside a tag. Quotes do not protect one either:
    // in the last case the tag ends at the bracket inside src, which leaves b, a quote and x, so
    // 3.
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"", 0},
        {"a<b>c</b>d", 3},
        {"&nbsp;", 6},
        {"ab<unclosed tag and more", 2},
        {"a>b", 2},
        {"<p>宝贝</p>", 2},
        {"😀", 2},  // two UTF-16 code units
        {"<img src=\"a>b\">x", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountCharsOutsideTags(QString::fromUtf8(c.text)), c.count) << c.text;
}

// The parts keep the order of the list, so a comparison also checks the order of the attributes.
QString Joined(const SHtmlAttributes& attributes) {
    QStringList parts;
    for (const auto& [name, value] : attributes)
        parts << name + u'=' + value;
    return parts.join(u'|');
}

TEST(DescInsertText, BuildsPictureAttributesFromTheDialogsFields) {
    // The fields are alt, the alignment index, border, hspace and vspace. Index -1 writes no
    // align, and an empty field writes no attribute. Numbers are kept as typed, so 007 stays 007,
    // while a sign, a letter or a trailing blank is refused. With both border and hspace wrong,
    // the border is the one reported.
    const struct {
        SImageLayoutFields fields;
        EImageFieldError error;
        const char* attributes;
    } cases[] = {
        {{}, EImageFieldError::None, "align=middle"},
        {{QStringLiteral("红色 连衣裙"), 0, {}, {}, {}}, EImageFieldError::None, "alt=红色 连衣裙|align=left"},
        {{{}, -1, QStringLiteral("007"), {}, {}}, EImageFieldError::None, "border=007"},
        {{{}, 8, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("9")},
         EImageFieldError::None,
         "align=top|border=1|hspace=5|vspace=9"},
        {{{}, 7, QStringLiteral("12a"), {}, {}}, EImageFieldError::Border, ""},
        {{{}, 7, {}, QStringLiteral("-1"), {}}, EImageFieldError::Hspace, ""},
        {{{}, 7, {}, {}, QStringLiteral("1 ")}, EImageFieldError::Vspace, ""},
        {{{}, 7, QStringLiteral("x"), QStringLiteral("y"), {}}, EImageFieldError::Border, ""},
        {{QStringLiteral("a\"b"), 3, {}, {}, {}}, EImageFieldError::None, "alt=a\"b|align=absMiddle"},
    };
    for (const auto& c : cases) {
        // The entry put in beforehand shows both outcomes: success replaces the list, and a
        // refusal leaves it untouched.
        SHtmlAttributes attributes{{QStringLiteral("kept"), QStringLiteral("on refusal")}};
        EXPECT_EQ(BuildImageAttributes(c.fields, attributes), c.error) << c.attributes;
        if (c.error == EImageFieldError::None)
            EXPECT_EQ(Joined(attributes), QString::fromUtf8(c.attributes));
        else
            EXPECT_EQ(Joined(attributes), QStringLiteral("kept=on refusal"));
    }
}

TEST(DescInsertText, AlignmentValuesAreReadBackInAnyCase) {
    EXPECT_EQ(ImageAlignValues().size(), 9);
    EXPECT_EQ(ImageAlignIndex(QStringLiteral("ABSMIDDLE")), 3);
    EXPECT_EQ(ImageAlignIndex(QStringLiteral("middle")), kDefaultImageAlign);
    // An unknown or empty name gives -1, the index for which BuildImageAttributes writes no align.
    EXPECT_EQ(ImageAlignIndex(QStringLiteral("center")), -1);
    EXPECT_EQ(ImageAlignIndex(QString()), -1);
}

TEST(DescInsertText, WebPictureAddressesNeedHttpOrHttpsAndOneCharacterMore) {
    const struct {
        const char* address;
        bool ok;
    } cases[] = {{"HTTP://x", true},   {"http://", false},   {"https://", false}, {"https://a", true},
                 {"ftp://a/b", false}, {"file:///a", false}, {"", false},         {"www.zanvel.example/a.jpg", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsInsertablePictureAddress(QString::fromUtf8(c.address)), c.ok) << c.address;
}

TEST(DescInsertText, InitialValuesRoundTripTheSelectedPicture) {
    // The source holds a semicolon, which is also the separator of the joined text. A split at the
    // first one would cut the address off after x=1.
    const SImageInitialValues values{QStringLiteral("http://a/b.jpg?x=1;y=2"),
                                     QStringLiteral("图"),
                                     QStringLiteral("right"),
                                     QStringLiteral("1"),
                                     QStringLiteral("5"),
                                     QStringLiteral("9")};
    const QString text = JoinImageInitialValues(values);
    const SImageInitialValues read = SplitImageInitialValues(text);
    EXPECT_EQ(read.src, values.src);
    EXPECT_EQ(read.alt, values.alt);
    EXPECT_EQ(read.align, values.align);
    EXPECT_EQ(read.border, values.border);
    EXPECT_EQ(read.hspace, values.hspace);
    EXPECT_EQ(read.vspace, values.vspace);
    // A picture with a source and nothing else: the separators must not stick to the address.
    const SImageInitialValues empty = SplitImageInitialValues(QStringLiteral("http://a/c.jpg;;;;;;"));
    EXPECT_EQ(empty.src, QStringLiteral("http://a/c.jpg"));
    EXPECT_TRUE(empty.alt.isEmpty() && empty.hspace.isEmpty() && empty.vspace.isEmpty());
}

TEST(DescInsertText, LocalPictureAddressesReadBackAsTheirPath) {
    // A # would start a fragment and a ? a query if left as they are. The literal %20 must be
    // escaped itself, or the file a%20b.png would read back as one with a blank in its name.
    const QString paths[] = {QStringLiteral("/home/卖家 小张/图片/红色 连衣裙 #1.jpg"),
                             QStringLiteral("/tmp/a%20b.png"), QStringLiteral("/tmp/100% 真.gif"),
                             QStringLiteral("/tmp/q?x=1&y=\"2\".jpg")};
    for (const QString& path : paths) {
        const QString address = LocalPictureAddress(path);
        EXPECT_TRUE(address.startsWith(u"file:///")) << address.toStdString();
        // A blank or a double quote would break the address where it is written into a quoted
        // attribute.
        EXPECT_FALSE(address.contains(u' ') || address.contains(u'"')) << address.toStdString();
        EXPECT_TRUE(IsLocalFileUrl(address));
        EXPECT_EQ(LocalPathOfFileUrl(address), path) << address.toStdString();
    }
}

TEST(DescInsertText, FitsThePictureCentredWithItsAspectKept) {
    // 400x100 in a 200x200 target is halved to 200x50 and moved down by (200 - 50) / 2 = 75. A
    // picture without a size takes the whole target. An extreme shape can lose a side: 1000x1 in a
    // single pixel gives height 0, so the result may be an empty rectangle.
    const struct {
        QRect target;
        QSize picture;
        QRect fitted;
    } cases[] = {
        {QRect(0, 0, 200, 200), QSize(400, 100), QRect(0, 75, 200, 50)},
        {QRect(0, 0, 200, 200), QSize(100, 400), QRect(75, 0, 50, 200)},
        {QRect(10, 20, 100, 50), QSize(100, 50), QRect(10, 20, 100, 50)},
        {QRect(0, 0, 200, 200), QSize(), QRect(0, 0, 200, 200)},
        {QRect(0, 0, 1, 1), QSize(1000, 1), QRect(0, 0, 1, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitPictureRect(c.target, c.picture), c.fitted);
}

}  // namespace
