/*
 * Builds the signed address of the verification page and judges what comes back from it.
 * BuildTwiceVerifyUrl takes the address and code type from the configuration and has
 * MakeTwiceVerifySign sign the request over a password digest, so the password hash itself is not
 * passed in. IsTwiceVerifyPage and ParseVerifyResult serve the way back: one compares a page's
 * origin, the other reads its answer into a result whose mode must be set beforehand.
 */
#include "Network/TwiceVerifyRequest.h"

#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/UrlEncode.h"

#include <QUrl>

#include <nlohmann/json.hpp>

QString TwiceVerifyPasswordDigest(const QString& passwordHash) { return Md5Hex(passwordHash.toUtf8()); }

QString MakeTwiceVerifySign(const QString& nick, const QString& codeType, int32_t mode, const QString& passwordDigest) {
    // The parts are joined without separators, so their order matters: nick "ab", type "c" and
    // mode 2 sign "abc2" plus the digest. The nick is signed unencoded, although the address
    // carries it percent-encoded.
    return Md5Hex((nick + codeType + QString::number(mode) + passwordDigest).toUtf8());
}

QString BuildTwiceVerifyUrl(const QString& nick, int32_t mode, const QString& passwordDigest, int64_t unixSeconds) {
    // Holding this reference keeps the configuration alive while codeType refers into it.
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const QString& codeType = cfg->LoginServer.TwiceVerificationCodeType;
    return cfg->LoginServer.TwiceVerificationUrl + QStringLiteral("?_input_charset=utf-8") + QStringLiteral("&nick=") +
           QString::fromLatin1(CURLEncode::EncodeBytes(nick.toUtf8())) + QStringLiteral("&type=") + codeType +
           QStringLiteral("&priority=") + QString::number(mode) + QStringLiteral("&sign=") +
           MakeTwiceVerifySign(nick, codeType, mode, passwordDigest) + QStringLiteral("&time=") +
           QString::number(unixSeconds);
}

void ParseVerifyResult(const QString& answer, SVerifyResult& result) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    const nlohmann::json value = nlohmann::json::parse(answer.toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return;
    const auto success = value.find("success");
    if (success == value.end())
        return;
    result.success = false;
    if (!success->is_boolean())
        return;
    if (success->get<bool>()) {
        // Cleared first, so a success without a token does not pass on one from an earlier answer.
        result.token.clear();
        const auto token = value.find("token");
        if (token != value.end()) {
            if (!token->is_string())
                return;
            result.token = QString::fromStdString(token->get<std::string>());
        }
        // Set last: a token that is not a string has already returned with success still false.
        result.success = true;
    } else {
        result.failureFlag = result.mode != 1 ? 1 : 0;
    }
}

bool IsTwiceVerifyPage(const QUrl& pageUrl, const QString& verificationUrl) {
    const QUrl expected(verificationUrl);
    if (!pageUrl.isValid() || !expected.isValid() || expected.host().isEmpty())
        return false;
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == u"https" ? 443 : 80; };
    return pageUrl.scheme() == expected.scheme() && (pageUrl.scheme() == u"https" || pageUrl.scheme() == u"http") &&
           pageUrl.host().compare(expected.host(), Qt::CaseInsensitive) == 0 &&
           pageUrl.port(defaultPort(pageUrl)) == expected.port(defaultPort(expected));
}
