/*
 * Checks how zvq: links are sorted into kinds and how the data they carry is read. ParseZvqLink
 * gives a kind and decoded arguments; picture and flash arguments become HTML attribute lists,
 * while video arguments are read into a result record. Further cases cover when a video is taken,
 * which part of its window is active and what counts as a web address. The functions get plain
 * values and the tests share no state.
 */
#include "app/core/PictureSpaceLinks.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureSpaceLinks, ReadsTheZvqGrammar) {
    const struct {
        const char* url;
        EZvqKind kind;
        const char* arguments;
    } cases[] = {
        {"http://sell.zanvel.example/x.htm", EZvqKind::NotZvq, ""},
        {"zvq:windowclose", EZvqKind::WindowClose, ""},
        {"ZVQ:WindowClose", EZvqKind::WindowClose, ""},
        {"zvq:windowclose?x=1", EZvqKind::Ignored, ""},
        {"zvq:spaceImage?url=http://img/a.jpg", EZvqKind::SpaceImage, "http://img/a.jpg"},
        {"ZVQ:SPACEIMAGE?url=http://img/a.jpg", EZvqKind::SpaceImage, "http://img/a.jpg"},
        // an encoded '=' is one character once decoded
        {"zvq:spaceImage?url%3Dhttp://img/a.jpg", EZvqKind::SpaceImage, "http://img/a.jpg"},
        {"zvq:spaceImage?url=http://img/%E5%9B%BE.jpg", EZvqKind::SpaceImage, "http://img/图.jpg"},
        {"zvq:spaceImage?url=http://img/a.jpg%22%20onerror%3D%22x", EZvqKind::SpaceImage,
         "http://img/a.jpg\" onerror=\"x"},
        {"zvq:spaceImage?url=", EZvqKind::SpaceImage, ""},
        {"zvq:flash?url=http://f/a.swf|400|300", EZvqKind::Flash, "http://f/a.swf|400|300"},
        {"zvq:video?url=http://v/1.htm&id=9&thumb=http://p/1.jpg&vn=3", EZvqKind::Video,
         "url=http://v/1.htm&id=9&thumb=http://p/1.jpg&vn=3"},
        // without '?' the kind is empty: cancelled, ignored
        {"zvq:video", EZvqKind::Ignored, ""},
        {"zvq:spaceImage", EZvqKind::Ignored, ""},
        {"zvq:other?url=x", EZvqKind::Ignored, ""},
        {"zvq:", EZvqKind::Ignored, ""},
    };
    for (const auto& c : cases) {
        // Read as UTF-8 on both sides, since one row decodes %E5%9B%BE to a Chinese character.
        const SZvqLink link = ParseZvqLink(QString::fromUtf8(c.url));
        EXPECT_EQ(link.kind, c.kind) << c.url;
        EXPECT_EQ(link.arguments, QString::fromUtf8(c.arguments)) << c.url;
    }
}

TEST(PictureSpaceLinks, SpacePicturesAreAlignedAndKeepTheirAddressAsOneValue) {
    // The quote and the text after it belong to the address here and must not turn into a third
    // attribute.
    const SHtmlAttributes attributes = SpaceImageAttributes(QStringLiteral("http://img/a.jpg\" onerror=\"x"));
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0], std::make_pair(QStringLiteral("src"), QStringLiteral("http://img/a.jpg\" onerror=\"x")));
    EXPECT_EQ(attributes[1], std::make_pair(QStringLiteral("align"), QStringLiteral("absMiddle")));
}

TEST(PictureSpaceLinks, FlashItemsGiveTheEmbedAttributesInOrder) {
    const SFlashItem full = ParseFlashArguments(QStringLiteral("http://f/a.swf|400|300"));
    EXPECT_EQ(full.address, QStringLiteral("http://f/a.swf"));
    EXPECT_EQ(full.width, 400);
    EXPECT_EQ(full.height, 300);
    const SFlashItem bare = ParseFlashArguments(QStringLiteral("http://f/a.swf"));
    EXPECT_EQ(bare.width, 0);
    EXPECT_EQ(bare.height, 0);
    const SHtmlAttributes attributes = FlashEmbedAttributes(full, QStringLiteral("https://player/"));
    // Joining the pairs as name=value text lets one comparison cover names, values and order. The
    // sizes appear twice: in style as 400px and 300px, and again in width and height.
    QStringList names;
    for (const auto& [name, value] : attributes)
        names << name + u'=' + value;
    EXPECT_EQ(names.join(u' '), QStringLiteral("contentEditable=false style=WIDTH:400px; HEIGHT:300px "
                                               "pluginspage=https://player/ src=http://f/a.swf width=400 height=300 "
                                               "type=application/x-shockwave-flash wmode=window play=true "
                                               "loop=false menu=false"));
}

// A result is refused when vn is missing or empty, when id is no number, or when url is not http
// or https; an empty thumb is accepted.
TEST(PictureSpaceLinks, ReadsVideoResultsAndRefusesMalformedOnes) {
    const struct {
        const char* result;
        bool ok;
        const char* page;
        // 64 bits wide, as the second row's 5000000000 is above the unsigned 32-bit limit of
        // 4294967295.
        int64_t id;
        const char* preview;
        int allowance;
    } cases[] = {
        {"url=http://v/1.htm&id=9001&thumb=http://p/1.jpg&vn=3", true, "http://v/1.htm", 9001, "http://p/1.jpg", 3},
        {"url=https://v/2.htm&id=5000000000&thumb=&vn=0", true, "https://v/2.htm", 5000000000, "", 0},
        {"url=http://v/1.htm&id=9001&thumb=http://p/1.jpg", false, "", 0, "", 0},
        {"url=http://v/1.htm&id=x&thumb=http://p/1.jpg&vn=3", false, "", 0, "", 0},
        {"url=http://v/1.htm&id=1&thumb=http://p/1.jpg&vn=", false, "", 0, "", 0},
        {"url=javascript:alert(1)&id=1&thumb=&vn=1", false, "", 0, "", 0},
        {"url=file:///etc/passwd&id=1&thumb=&vn=1", false, "", 0, "", 0},
        {"url=/usr/bin/xterm&id=1&thumb=&vn=1", false, "", 0, "", 0},
        {"", false, "", 0, "", 0},
    };
    for (const auto& c : cases) {
        // Made afresh for each row, so a refused result must leave the fields empty or zero, with
        // no half-read values.
        SVideoResult video;
        EXPECT_EQ(ParseVideoResult(QString::fromUtf8(c.result), video), c.ok) << c.result;
        EXPECT_EQ(video.pageUrl, QString::fromUtf8(c.page)) << c.result;
        EXPECT_EQ(video.videoId, c.id) << c.result;
        EXPECT_EQ(video.previewUrl, QString::fromUtf8(c.preview)) << c.result;
        EXPECT_EQ(video.allowance, c.allowance) << c.result;
    }
}

TEST(PictureSpaceLinks, AnAllowanceOfZeroRefusesOnlyAFirstVideo) {
    EXPECT_EQ(DecideVideoChoice(false, 0), EVideoChoice::AllowanceUsed);
    // The first argument tells whether a video is there already; replacing it is allowed even at
    // allowance 0.
    EXPECT_EQ(DecideVideoChoice(true, 0), EVideoChoice::Take);
    EXPECT_EQ(DecideVideoChoice(false, 1), EVideoChoice::Take);
    EXPECT_EQ(DecideVideoChoice(true, 2), EVideoChoice::Take);
}

TEST(PictureSpaceLinks, TheDefaultPreviewOpensOnlyInItsMiddle) {
    const QRect window(0, 0, 260, 300);
    EXPECT_EQ(VideoActiveArea(window, true), window);
    const QRect middle = VideoActiveArea(window, false);
    // The margin is 100 on each side and QRect's corner points are inclusive: 260 - 100 - 1 = 159
    // and 300 - 100 - 1 = 199, an area 60 wide and 100 high.
    EXPECT_EQ(middle, QRect(QPoint(100, 100), QPoint(159, 199)));
    EXPECT_FALSE(middle.contains(QPoint(5, 150)));
    EXPECT_FALSE(middle.contains(QPoint(130, 20)));
    EXPECT_TRUE(middle.contains(QPoint(130, 150)));
}

TEST(PictureSpaceLinks, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses) {
    EXPECT_TRUE(IsWebAddress(QStringLiteral("http://v.zanvel.example/1.htm")));
    EXPECT_TRUE(IsWebAddress(QStringLiteral("HTTPS://v.zanvel.example/")));
    EXPECT_FALSE(IsWebAddress(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(IsWebAddress(QStringLiteral("javascript:alert(1)")));
    // A web scheme alone is not enough: no host follows the slashes.
    EXPECT_FALSE(IsWebAddress(QStringLiteral("http://")));
    EXPECT_FALSE(IsWebAddress(QStringLiteral("IEXPLORE.EXE")));
    EXPECT_FALSE(IsWebAddress(QString()));
}

}  // namespace
