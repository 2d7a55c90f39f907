#pragma once
// What the marketplace's picture-space pages tell the program. A page answers by navigating to a link
// of the program's own scheme "zvq:": "zvq:windowclose", or "zvq:<kind>?<arguments>" with the kinds
// "spaceImage" (a picture address), "flash" (address|width|height) and "video" (the video result:
// four '&'-separated name=value parts, the video page, its id, its preview picture and the member's
// remaining video allowance). Scheme, close command and kinds are read in any letter case; arguments are
// percent-decoded as UTF-8 before the name prefix ("url=", four characters) is dropped.
//
// The readers only read: what to insert is given as attribute name and value pairs, which the
// description editor sets on a new element one by one, so that no value can reach another attribute.
//
// Pure functions; any thread.

#include <QRect>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

enum class EZvqKind {
    NotZvq,       // another scheme: the navigation proceeds
    WindowClose,  // "zvq:windowclose"
    SpaceImage,
    Flash,
    Video,
    Ignored,  // a "zvq:" link of no kind the program knows, or without '?': cancelled, nothing done
};

struct SZvqLink {
    EZvqKind kind = EZvqKind::NotZvq;
    QString arguments;  // decoded; for SpaceImage and Flash without their four-character name prefix
};

SZvqLink ParseZvqLink(const QString& url);

using SHtmlAttributes = std::vector<std::pair<QString, QString>>;

// A picture of the space as an <img>: its address and the middle alignment.
SHtmlAttributes SpaceImageAttributes(const QString& address);

struct SFlashItem {
    QString address;
    int width = 0;  // 0 when missing or no number
    int height = 0;
};
// "address|width|height".
SFlashItem ParseFlashArguments(const QString& arguments);
// The <embed> of a Flash item; `pluginsPage` is the Flash player's download page.
SHtmlAttributes FlashEmbedAttributes(const SFlashItem& item, const QString& pluginsPage);

struct SVideoResult {
    QString pageUrl;
    int64_t videoId = 0;
    QString previewUrl;
    int allowance = 0;
};
// Splits at '&' into up to four parts and drops their names ("url=", "id=", "thumb=", "vn=": 4, 3, 6
// and 3 characters). False when a part is missing, the id or allowance is no decimal number, or the
// page address is not an http or https address.
bool ParseVideoResult(const QString& result, SVideoResult& video);

enum class EVideoChoice { Take, AllowanceUsed };
// A video is taken unless the goods has none yet and the allowance is spent.
EVideoChoice DecideVideoChoice(bool goodsHasVideo, int allowance);

// Where a click on the video preview opens the video page: the whole window while a real preview is
// shown; the default picture's middle otherwise (the window shrunk by width / 2 / 1.3 on each side and by
// a third of its height at top and bottom).
QRect VideoActiveArea(const QRect& window, bool previewShown);

// Whether an address may be opened in the desktop's browser or downloaded: http or https with a host.
bool IsWebAddress(const QString& address);
