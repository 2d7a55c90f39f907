#pragma once
// The advertisement of the tool panel: reading the marketplace's advertisement page and fetching its
// picture into the member's advertisement folder ("ads.zvi"). DownloadAdvertisement runs on a worker and
// touches no settings: it takes the member's cached values and returns the new ones, which the UI thread
// stores (shell/ToolbarFrameView.h).

#include "common/DateTime.h"

#include <QString>

#include <optional>

class IWebKissPictures;

// What the advertisement strip shows.
struct SAdvertisement {
    QString PicturePath;  // the cached picture; empty: none
    QString Link;         // opened when the strip is clicked
    QString AltText;      // shown when there is no picture
};

// The three values of an advertisement page, each the first match of its pattern; none where the
// pattern does not match.
struct SAdsPageFields {
    std::optional<QString> Link;        // <a href="...">
    std::optional<QString> PictureUrl;  // <img src="...">
    std::optional<QString> AltText;     // alt="..."
};
SAdsPageFields ParseAdsPage(const QString& html);

// The cached picture's file name in the member's advertisement folder.
QString AdsPictureName();

// Whether the cached advertisement is too old at `now`: at least twelve hours after `updateTime` (an
// empty or unreadable text counts as 1980).
bool IsAdvertisementStale(const QString& updateTime, CTime now);

struct SAdsDownloadInput {
    QString PageUrl;    // network.ini OtherWebUrl/ADSHttpRequest
    QString AdsFolder;  // the member's advertisement folder, ending with a separator
    QString Link;       // the member's cached values: dirurl, picurl, desc
    QString PictureUrl;
    QString AltText;
    QString TimeFormat;  // network.ini AuctionWSServer/DateTimeFormat
    CTime Now = 0;
};

struct SAdsDownloadResult {
    bool PageRead = false;  // false: the page could not be read, nothing else changed; the strip hides
    QString Link;           // the new cached values (the old ones where the page had none)
    QString PictureUrl;
    QString AltText;
    std::optional<QString> UpdateTime;  // set when a new picture was stored
    SAdvertisement Advertisement;       // what the strip shows now
};

// Reads the page, takes its values and stores its picture over "ads.zvi" through a temporary file. A
// picture that cannot be fetched keeps the old file and the old time, so the next run tries again.
SAdsDownloadResult DownloadAdvertisement(IWebKissPictures& webKiss, const SAdsDownloadInput& input);
