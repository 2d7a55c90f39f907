/*
 * Fetches an advertisement page, extracts its link, picture address and alternative text, and
 * refreshes the cached picture. Both downloads go to files with fresh unique names in the
 * advertisement folder, which are removed afterwards or, for a good picture, renamed to the cached
 * name. The result starts from the caller's cached values and is overwritten step by step, so an
 * early return still carries usable values. Errors do not leave as exceptions from the two
 * download steps: they show in PageRead and in a missing UpdateTime.
 */
#include "shell/AdsDownload.h"

#include "app/core/WebKissPictures.h"
#include "common/DebugLog.h"
#include "common/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr CTime kAdsLifetimeSeconds = 43200;
// An advertisement page is a small piece of HTML; anything larger is not one.
constexpr qint64 kMaxPageBytes = 1 << 20;

// A match with an empty capture is still a value: href="" gives an empty string, not nullopt.
// Callers rely on this to tell an emptied field from a missing one.
std::optional<QString> FirstCapture(const QRegularExpression& pattern, const QString& text) {
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// The page as text; none when it cannot be fetched or read.
std::optional<QString> FetchPage(IWebKissPictures& webKiss, const QString& url, const QString& folder) {
    const QString path = folder + NewUuidText() + QStringLiteral(".htm");
    std::optional<QString> page;
    // A nonzero result means success here, and likewise for DownloadImage below.
    if (webKiss.DownloadFile(url, path) != 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPageBytes)
            page = QString::fromUtf8(file.readAll());
    }
    QFile::remove(path);
    return page;
}

}  // namespace

SAdsPageFields ParseAdsPage(const QString& html) {
    // Matching is case-sensitive and wants href directly after the tag name. The raw strings need
    // the "re" delimiter because the patterns themselves contain a closing parenthesis followed by
    // a quote.
    static const QRegularExpression kLink(QStringLiteral(R"re(<\s*a\s+href\s*=\s*"([^"]*)")re"));
    static const QRegularExpression kPicture(QStringLiteral(R"re(<\s*img\s+src\s*=\s*"([^"]*)")re"));
    static const QRegularExpression kAltText(QStringLiteral(R"re(alt\s*="(.*)")re"));
    return {FirstCapture(kLink, html), FirstCapture(kPicture, html), FirstCapture(kAltText, html)};
}

QString AdsPictureName() { return QStringLiteral("ads.zvi"); }

bool IsAdvertisementStale(const QString& updateTime, CTime now) {
    // The limit itself counts as stale: a picture stored at 08:00:00 is fresh at 19:59:59 and
    // stale at 20:00:00, which is 43200 seconds later.
    return now >= ParseDateTime(updateTime) + kAdsLifetimeSeconds;
}

SAdsDownloadResult DownloadAdvertisement(IWebKissPictures& webKiss, const SAdsDownloadInput& input) {
    SAdsDownloadResult result;
    result.Link = input.Link;
    result.PictureUrl = input.PictureUrl;
    result.AltText = input.AltText;
    QDir().mkpath(input.AdsFolder);
    try {
        const std::optional<QString> page = FetchPage(webKiss, input.PageUrl, input.AdsFolder);
        if (!page)
            return result;
        const SAdsPageFields fields = ParseAdsPage(*page);
        // The cached value survives only where the pattern found nothing. An empty value on the
        // page replaces it, and an empty picture address then skips the download below.
        result.Link = fields.Link.value_or(result.Link);
        result.PictureUrl = fields.PictureUrl.value_or(result.PictureUrl);
        result.AltText = fields.AltText.value_or(result.AltText);
        result.PageRead = true;
    } catch (const std::exception& error) {
        CDebugLog::instance().Error(QStringLiteral("Advertisement page: %s"), {QString::fromUtf8(error.what())});
        return result;
    } catch (...) {
        return result;
    }

    const QString cached = input.AdsFolder + AdsPictureName();
    const QString temporary = input.AdsFolder + NewUuidText();
    try {
        if (!result.PictureUrl.isEmpty() && webKiss.DownloadImage(result.PictureUrl, temporary) != 0 &&
            QFile::exists(temporary)) {
            // QFile::rename does not overwrite an existing file, so the old picture has to go
            // first. It is touched only once the new one is completely on disk.
            QFile::remove(cached);
            if (QFile::rename(temporary, cached))
                result.UpdateTime = FormatTime(input.TimeFormat, input.Now);
        }
    } catch (...) {
        // The old picture and time stay; the next run tries again.
    }
    // Clears up after a failed download or rename; after a successful rename nothing is left under
    // this name.
    QFile::remove(temporary);

    result.Advertisement.Link = result.Link;
    result.Advertisement.AltText = result.AltText;
    // Tests the file, not this run's download, so a picture from an earlier run is still shown
    // when the new one could not be fetched.
    if (QFile::exists(cached))
        result.Advertisement.PicturePath = cached;
    return result;
}
