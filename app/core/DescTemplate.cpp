#include "app/core/DescTemplate.h"

#include "Network/HttpOp.h"
#include "app/core/PictureSpaceLinks.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/SystemErrorText.h"
#include "common/TextFile.h"
#include "common/TextFormat.h"
#include "common/XException.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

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

namespace {

// A reason of a failed template download in the catalogue's words: the seller reads it after "模板没有下载：".
QString TemplateReason(QString SMessageTexts::*text, XArgs values = {}) { return FormatMessageText(text, values); }

// What the server's answer other than 200 means for the template.
QString TemplateStatusReason(int32_t status) {
    return status == 404 || status == 410 ? TemplateReason(&SMessageTexts::DescTemplateNotOnServer)
                                          : TemplateReason(&SMessageTexts::DescTemplateServerStatus, {int(status)});
}

// The template's bytes by one GET: an answer, 404 included, is the server's last word on the template, and
// the seller can ask again after a failure on the way. False with the reason.
bool FetchTemplate(const QString& path, QByteArray& body, QString& error) {
    const QString url = MakeCdnPictureUrl(path);
    if (url.isEmpty()) {
        error = TemplateReason(&SMessageTexts::DescTemplateBadPath);
        return false;
    }
    int32_t status = 0;
    try {
        CHttpOp http;
        http.SetAnswerLimit(kMaxTemplateBytes);
        CHttpOp::StringATarget target(body);
        http.GetOnce(url, QString(), target, status);
    } catch (const CXException&) {
        // The transport's own text is in the diagnostic log; the seller reads what failed in the catalogue's
        // words.
        error = HttpFailureText(LastHttpFailure(), url);
        return false;
    }
    if (status != 200) {
        error = TemplateStatusReason(status);
        return false;
    }
    if (body.size() > kMaxTemplateBytes) {
        error = TemplateReason(&SMessageTexts::DescTemplateTooLarge);
        return false;
    }
    return true;
}

// The template's bytes as text: decoded by their byte-order mark, and refused ("模板不是文字") when they
// hold control characters (a picture or another binary file, which the ANSI code page decodes without
// complaint).
bool TemplateBytesToText(const QByteArray& body, QString& text, QString& error) {
    CTextFile file;
    if (!file.ReadBytes(body) || file.HasInvalidText()) {
        error = TemplateReason(&SMessageTexts::DescTemplateNotText);
        return false;
    }
    const QString& answer = file.GetText();
    const bool isText = std::none_of(answer.begin(), answer.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0x7F;
    });
    if (!isText) {
        error = TemplateReason(&SMessageTexts::DescTemplateNotText);
        return false;
    }
    text = answer;
    return true;
}

}  // namespace

bool DownloadTemplateText(const QString& path, QString& text, QString& error) {
    QByteArray body;
    return FetchTemplate(path, body, error) && TemplateBytesToText(body, text, error);
}

bool DownloadTemplateToFile(const QString& path, const QString& filePath, QString& error) {
    QByteArray body;
    QString text;
    if (!FetchTemplate(path, body, error) || !TemplateBytesToText(body, text, error))
        return false;
    // The file keeps the template's own bytes and encoding, and appears whole or not at all.
    if (!platform::AtomicWriteFile(filePath, body)) {
        const QString system = SystemErrorText(errno);
        error = TemplateReason(&SMessageTexts::DescTemplateFileNotWritten, {QDir::toNativeSeparators(filePath)});
        if (!system.isEmpty())
            error += QStringLiteral("（") + system + QStringLiteral("）");
        return false;
    }
    return true;
}

bool DownloadUrlToFile(const QString& url, const QString& filePath, int64_t maxBytes, QString* error) {
    // The answer goes into a file of its own beside the target and replaces the target only once it is
    // whole and checked, so a failure leaves whatever file had the name before.
    const QString temporary = filePath + QStringLiteral(".") + NewUuidText() + QStringLiteral(".part");
    const auto fail = [&](const QString& reason) {
        QFile::remove(temporary);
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
        http.Download(url, QString(), temporary, status);
    } catch (const CXException& e) {
        // The part that could not be written is the disk's failure, not the address's: it is raised.
        if (e.Code.startsWith(QStringLiteral("DISKERR_"))) {
            QFile::remove(temporary);
            throw;
        }
        return fail(e.Desc);
    }
    if (status != 200 || !QFile::exists(temporary))
        return fail(QStringLiteral("HTTP status %1").arg(status));
    if (QFile(temporary).size() > maxBytes)
        return fail(QStringLiteral("too large"));
    std::error_code renameError;
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(filePath.toStdU16String()), renameError);
    if (renameError) {
        QFile::remove(temporary);
        const QString reason = QString::fromStdString(renameError.message());
        CXException(QStringLiteral("DescTemplate"), __LINE__)
            .Throw(QStringLiteral("DISKERR_WRITE_FILE"), reason,
                   TemplateReason(&SMessageTexts::DescTemplateFileNotWritten, {QDir::toNativeSeparators(filePath)}) +
                       QStringLiteral("（") + reason + QStringLiteral("）"));
    }
    return true;
}
