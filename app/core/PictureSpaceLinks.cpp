/*
 * Reads the answers of the picture-space pages from link text and turns them into plain values and
 * attribute lists. ParseZvqLink comes first and yields a kind with its decoded arguments; the kind
 * then tells which reader fits, ParseFlashArguments or ParseVideoResult, while a picture's
 * argument is already its address. No state is kept between calls.
 */
#include "app/core/PictureSpaceLinks.h"

#include "common/UrlEncode.h"

#include <QUrl>

namespace {

QString DecodeArguments(const QString& text) { return QString::fromUtf8(CURLEncode::DecodeBytes(text.toUtf8())); }

// An empty text, a text that is no decimal number and one too large for 64 bits are refused; a
// negative number passes.
bool ParseDecimal(const QString& text, int64_t& value) {
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

}  // namespace

SZvqLink ParseZvqLink(const QString& url) {
    SZvqLink link;
    static const QString kScheme = QStringLiteral("zvq:");
    if (!url.startsWith(kScheme, Qt::CaseInsensitive))
        return link;
    const QString rest = url.mid(kScheme.size());
    if (rest.compare(u"windowclose", Qt::CaseInsensitive) == 0) {
        link.kind = EZvqKind::WindowClose;
        return link;
    }
    // Set before the tests below, so that a link without '?' and one of an unknown kind both end
    // as Ignored without a branch of their own.
    link.kind = EZvqKind::Ignored;
    const qsizetype question = rest.indexOf(u'?');
    if (question < 0)
        return link;
    const QString kind = rest.left(question);
    // The link is split at its first '?' before decoding, so an encoded '?' cannot end the kind
    // early. The prefix is cut after decoding: "url=a.swf|300|200" leaves "a.swf|300|200".
    const QString arguments = DecodeArguments(rest.mid(question + 1));
    if (kind.compare(u"spaceImage", Qt::CaseInsensitive) == 0) {
        link.kind = EZvqKind::SpaceImage;
        link.arguments = arguments.mid(4);
    } else if (kind.compare(u"flash", Qt::CaseInsensitive) == 0) {
        link.kind = EZvqKind::Flash;
        link.arguments = arguments.mid(4);
    } else if (kind.compare(u"video", Qt::CaseInsensitive) == 0) {
        link.kind = EZvqKind::Video;
        link.arguments = arguments;
    }
    return link;
}

SHtmlAttributes SpaceImageAttributes(const QString& address) {
    return {{QStringLiteral("src"), address}, {QStringLiteral("align"), QStringLiteral("absMiddle")}};
}

SFlashItem ParseFlashArguments(const QString& arguments) {
    SFlashItem item;
    const QStringList parts = arguments.split(u'|');
    // value() gives an empty string past the end of the list, so "a.swf|300" reads as width 300
    // and height 0.
    item.address = parts.value(0);
    item.width = parts.value(1).toInt();
    item.height = parts.value(2).toInt();
    return item;
}

SHtmlAttributes FlashEmbedAttributes(const SFlashItem& item, const QString& pluginsPage) {
    const QString width = QString::number(item.width);
    const QString height = QString::number(item.height);
    return {
        {QStringLiteral("contentEditable"), QStringLiteral("false")},
        {QStringLiteral("style"), QStringLiteral("WIDTH:%1px; HEIGHT:%2px").arg(width, height)},
        {QStringLiteral("pluginspage"), pluginsPage},
        {QStringLiteral("src"), item.address},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
        {QStringLiteral("type"), QStringLiteral("application/x-shockwave-flash")},
        {QStringLiteral("wmode"), QStringLiteral("window")},
        {QStringLiteral("play"), QStringLiteral("true")},
        {QStringLiteral("loop"), QStringLiteral("false")},
        {QStringLiteral("menu"), QStringLiteral("false")},
    };
}

bool ParseVideoResult(const QString& result, SVideoResult& video) {
    // The caller's result is emptied first and filled only after the checks have passed, so a
    // false return leaves no half-read video behind.
    video = SVideoResult();
    const QStringList parts = result.split(u'&');
    if (parts.size() < 4)
        return false;
    SVideoResult read;
    read.pageUrl = parts[0].mid(4);
    int64_t id = 0;
    int64_t allowance = 0;
    // The allowance is read as 64 bits and checked against the int range here, because the cast
    // below would otherwise change a larger number silently.
    if (!ParseDecimal(parts[1].mid(3), id) || !ParseDecimal(parts[3].mid(3), allowance) || allowance < INT32_MIN ||
        allowance > INT32_MAX || !IsWebAddress(read.pageUrl))
        return false;
    read.videoId = id;
    read.previewUrl = parts[2].mid(6);
    read.allowance = int(allowance);
    video = read;
    return true;
}

EVideoChoice DecideVideoChoice(bool goodsHasVideo, int allowance) {
    // Exactly 0 counts as spent; a negative allowance still lets the video be taken.
    return !goodsHasVideo && allowance == 0 ? EVideoChoice::AllowanceUsed : EVideoChoice::Take;
}

QRect VideoActiveArea(const QRect& window, bool previewShown) {
    if (previewShown)
        return window;
    // A window of 400 by 300 gives dx = int(200 / 1.3) = 153 and dy = 100, so the active area is
    // 94 wide and 100 high.
    const int dx = int(window.width() / 2 / 1.3);
    const int dy = window.height() / 3;
    return window.adjusted(dx, dy, -dx, -dy);
}

bool IsWebAddress(const QString& address) {
    // Strict mode refuses malformed addresses instead of repairing them, so what passes here is
    // the text as it was given.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
