// The report of moved picture volume to the marketplace's picture-move volume service.

#include "app/core/dataservice/DescPictureUploader.h"

#include "Network/HttpOp.h"
#include "Network/NetworkController.h"
#include "Network/SendOnce.h"
#include "app/core/dataservice/PicMoveConfig.h"
#include "common/Base64Coding.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/UrlEncode.h"

#include <utility>
#include <vector>

namespace {

constexpr int32_t kStatusOk = 200;

// Upper-case Base64 of the upper-case hexadecimal MD5 of the secret followed by the UTF-8 of the
// parameters' names and values run together.
QString PicMoveSign(const QString& secret, const std::vector<std::pair<QString, QString>>& params) {
    QString text;
    for (const auto& [name, value] : params)
        text += name + value;
    const QByteArray hex = Md5Hex(secret.toLatin1() + text.toUtf8()).toUpper().toLatin1();
    QByteArray encoded;
    CBase64Coding().Encode(hex, encoded);
    return QString::fromLatin1(encoded).toUpper();
}

}  // namespace

bool CDescPictureUploader::RequestPicMoveVolume(int32_t volume, const QString& userId) {
    if (volume == 0)
        return false;
    const QString secret = GetPicMoveConfig()->PicMove.VolumeSecret;
    if (secret.isEmpty())
        return false;
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();

    std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("volume"), QString::number(volume)},
        {QStringLiteral("timestamp"), CNetworkController::GetServerTimestamp()},
    };
    params.emplace_back(QStringLiteral("sign"), PicMoveSign(secret, params));

    QString body;
    for (const auto& [name, value] : params)
        body += name + u'=' + CURLEncode::EncodeUtf8(value) + u'&';
    while (body.endsWith(u'&'))
        body.chop(1);

    try {
        QByteArray answer;
        int32_t status = 0;
        // The report adds to a count: a second send of one whose answer was lost or refused may add it twice.
        // It goes once, one try of the transport, and a report that is not acknowledged is dropped: the
        // count is a courtesy to the marketplace, and one report short harms nobody.
        CSendOnceScope once;
        Http().Post(cfg->ZOPServer.PicMoveIncrementUrl, cfg->ZOPServer.ExtraHeader, body.toLatin1(), answer, status);
        return status == kStatusOk && QString::fromLatin1(answer).compare(u"ok", Qt::CaseInsensitive) == 0;
    } catch (...) {
        return false;
    }
}
