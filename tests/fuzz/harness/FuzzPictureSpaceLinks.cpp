// The "zvq:" links of the picture-space pages and the video results they carry. The input is the link's
// text after "zvq:" as UTF-8.
// - Scheme and kind read the same in any letter case: the link with its scheme and kind in capitals is
//   the same link.
// - A video result that reads is read the same way again once written back in its own form, and its
//   page address is an http or https address.
// - A Flash item's embed has its eleven attributes, the address as one value.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "app/core/PictureSpaceLinks.h"

int FuzzPictureSpaceLinks(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    const QString rest = fuzz::TextFromBytes(input.Rest());
    const SZvqLink link = ParseZvqLink(QStringLiteral("zvq:") + rest);
    FUZZ_CHECK(link.kind != EZvqKind::NotZvq, "a zvq: link read as another scheme");

    const qsizetype question = rest.indexOf(u'?');
    const QString upper = question < 0 ? rest.toUpper() : rest.left(question).toUpper() + rest.mid(question);
    const SZvqLink capitals = ParseZvqLink(QStringLiteral("ZVQ:") + upper);
    FUZZ_CHECK(capitals.kind == link.kind && capitals.arguments == link.arguments,
               "the link reads differently in capitals: " + FuzzQuote(rest.toStdString(), 200));

    SVideoResult video;
    if (ParseVideoResult(link.kind == EZvqKind::Video ? link.arguments : rest, video)) {
        FUZZ_CHECK(IsWebAddress(video.pageUrl), "a video page that is no web address");
        if (!video.pageUrl.contains(u'&') && !video.previewUrl.contains(u'&')) {
            const QString written = QStringLiteral("url=%1&id=%2&thumb=%3&vn=%4")
                                        .arg(video.pageUrl, QString::number(video.videoId), video.previewUrl,
                                             QString::number(video.allowance));
            SVideoResult again;
            FUZZ_CHECK(ParseVideoResult(written, again) && again.pageUrl == video.pageUrl &&
                           again.videoId == video.videoId && again.previewUrl == video.previewUrl &&
                           again.allowance == video.allowance,
                       "a video result written back reads differently");
        }
    }
    if (link.kind == EZvqKind::Flash) {
        const SFlashItem item = ParseFlashArguments(link.arguments);
        const SHtmlAttributes attributes = FlashEmbedAttributes(item, QStringLiteral("https://player/"));
        FUZZ_CHECK(attributes.size() == 11 && attributes[3].second == item.address, "the embed lost its address");
    }
    return 0;
}
