#include "app/core/DescTemplate.h"

#include "Network/HttpOp.h"
#include "app/core/PictureSpaceLinks.h"
#include "common/NetworkCfg.h"
#include "common/TextFile.h"
#include "common/TextFormat.h"
#include "common/XException.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include <random>

namespace {

const QString kBuiltInServer = QStringLiteral("https://img%02d.zvfs.zanvel.example");

}  // namespace

bool IsRelativeTemplatePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    for (const QChar c : path)
        if (c < u' ' || c == QChar(0x7F) || c == u'\\' || c == u':' || c == u'?' || c == u'#')
            return false;
    const QStringList segments = path.split(u'/');
    for (const QString& segment : segments)
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    return true;
}

int CdnServerNumber(int64_t seconds) {
    // A generator of its own, seeded by the second: the process's random numbers stay untouched and
    // every call within one second picks the same server.
    std::minstd_rand generator(uint32_t(uint64_t(seconds) & 0xFFFFFFFFu) | 1u);
    generator.discard(1);
    return int(generator() % 4) + 1;
}

QString MakeCdnPictureUrl(const QString& path) { return MakeCdnPictureUrl(path, QDateTime::currentSecsSinceEpoch()); }

QString MakeCdnPictureUrl(const QString& path, int64_t seconds) {
    if (!IsRelativeTemplatePath(path))
        return {};
    const int number = CdnServerNumber(seconds);
    QString server = FormatText(GetNetworkCfg()->OtherWebUrl.CdnPictureServer, kBuiltInServer, {number});
    if (!IsWebAddress(server))
        server = FormatText(kBuiltInServer, kBuiltInServer, {number});
    while (server.endsWith(u'/'))
        server.chop(1);
    QString address = server + QStringLiteral("/zvfscom");
    for (const QString& segment : path.split(u'/'))
        address += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return address;
}

bool DownloadUrlText(const QString& url, QString& text) { return DownloadUrlText(url, text, nullptr); }

bool DownloadUrlText(const QString& url, QString& text, QString* error) {
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!IsWebAddress(url))
        return fail(QStringLiteral("not an http or https address"));
    QByteArray body;
    int32_t status = 0;
    try {
        CHttpOp http;
        http.SetAnswerLimit(kMaxTemplateBytes);
        http.Get(url, QString(), body, status);
    } catch (const CXException& e) {
        return fail(e.Desc);
    }
    if (status != 200)
        return fail(QStringLiteral("HTTP status %1").arg(status));
    if (body.size() > kMaxTemplateBytes)
        return fail(QStringLiteral("too large"));
    CTextFile file;
    if (!file.ReadBytes(body) || file.HasInvalidText())
        return fail(QStringLiteral("not text"));
    text = file.GetText();
    return true;
}

bool DownloadUrlToFile(const QString& url, const QString& filePath, int64_t maxBytes, QString* error) {
    const auto fail = [&](const QString& reason) {
        QFile::remove(filePath);
        if (error)
            *error = reason;
        return false;
    };
    if (!IsWebAddress(url))
        return fail(QStringLiteral("not an http or https address"));
    int32_t status = 0;
    try {
        CHttpOp http;
        http.SetAnswerLimit(maxBytes);
        http.Download(url, QString(), filePath, status);
    } catch (const CXException& e) {
        return fail(e.Desc);
    }
    if (status != 200 || !QFile::exists(filePath))
        return fail(QStringLiteral("HTTP status %1").arg(status));
    if (QFile(filePath).size() > maxBytes)
        return fail(QStringLiteral("too large"));
    return true;
}
