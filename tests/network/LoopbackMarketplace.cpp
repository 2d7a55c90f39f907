/*
 * Plays the login, container and gateway sides of a marketplace, and decodes recorded requests so
 * that tests can check them. Answer runs on the server's thread and picks the reply by path: a
 * successful login sets a numbered cookie, the container turns the cookie into a session, and the
 * gateway wants that session together with a correct signature. The session and the login counter
 * are shared with the test's thread under the lock. The script is handed out without it, so a test
 * should change the script between requests, not during one.
 */
#include "LoopbackMarketplace.h"

#include "NetworkTestSupport.h"

#include "Network/ZopAppConfig.h"

#include "platform/AnsiCodec.h"

#include <QCryptographicHash>

namespace test {

namespace {

// Turns "%41" into "A". A plus sign stays a plus sign, and a percent sign with fewer than two
// characters after it is copied as it is.
QByteArray PercentDecode(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.append(char(QByteArray(text.mid(i + 1, 2)).toInt(nullptr, 16)));
            i += 2;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

QByteArray Md5Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

QByteArray TextAnswer(const QByteArray& body, const QByteArray& headers = QByteArray()) {
    return HttpAnswer(200, body, true, headers);
}

}  // namespace

void UseTestApp(const QString& key, const QString& secret) {
    auto* config = new CZopAppConfig();
    config->ZopApp.AppKey = key;
    config->ZopApp.AppSecret = secret;
    CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(config);
}

std::map<QString, QString> DecodeForm(const QByteArray& body, bool utf8) {
    std::map<QString, QString> fields;
    // "a=1&&b" gives a = "1" and an empty b: empty pieces are skipped and a name needs no value.
    // Names are not percent-decoded, and the last of several equal names wins.
    for (const QByteArray& piece : body.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        const QByteArray name = equals >= 0 ? piece.left(equals) : piece;
        const QByteArray value = equals >= 0 ? PercentDecode(piece.mid(equals + 1)) : QByteArray();
        fields[QString::fromLatin1(name)] = utf8 ? QString::fromUtf8(value) : platform::FromAnsi(value);
    }
    return fields;
}

std::map<QString, QString> DecodeMultipartFields(const SRecordedRequest& request, std::vector<QString>* fileParts) {
    std::map<QString, QString> fields;
    const QByteArray type = request.Header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return fields;
    // Skips the 9 characters of "boundary=" and takes all the rest, so the boundary has to be
    // unquoted and the last parameter of the header.
    const QByteArray delimiter = "--" + type.mid(at + 9);
    const QByteArray& body = request.body;
    qsizetype start = body.indexOf(delimiter);
    while (start >= 0) {
        start += delimiter.size();
        if (body.mid(start, 2) == "--")
            break;
        start += 2;  // CR LF
        // The CR LF before a delimiter belongs to the delimiter, not to the content. Moving to
        // next + 2 at the end of the loop puts start on the delimiter's first dash, where the next
        // round expects it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        // A malformed part drops the fields read so far as well, but file names already added to
        // fileParts stay there.
        if (next < 0)
            return {};
        const QByteArray part = body.mid(start, next - start);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return {};
        const QByteArray head = part.left(headEnd);
        const QByteArray content = part.mid(headEnd + 4);
        // Takes the first match. Since filename=" contains the same text, the name has to come
        // before the file name in the part's header.
        const qsizetype nameAt = head.indexOf("name=\"");
        const qsizetype nameEnd = nameAt < 0 ? -1 : head.indexOf('"', nameAt + 6);
        if (nameEnd < 0)
            return {};
        const QString name = QString::fromUtf8(head.mid(nameAt + 6, nameEnd - nameAt - 6));
        if (head.contains("filename=")) {
            if (fileParts)
                fileParts->push_back(name);
        } else {
            const QString utf8 = QString::fromUtf8(content);
            // Bytes that are not valid UTF-8 decode to replacement characters and do not encode
            // back to the same bytes; such content is read in the ANSI code page instead.
            fields[name] = utf8.toUtf8() == content ? utf8 : platform::FromAnsi(content);
        }
        start = next + 2;
    }
    return fields;
}

std::map<QString, QString> GatewayParams(const SRecordedRequest& request) {
    if (request.Header("Content-Type").startsWith("multipart/form-data"))
        return DecodeMultipartFields(request);
    return DecodeForm(request.body, true);
}

// For a=1 and b=x the hashed text is the secret's MD5 in hex followed by "a1bx", with no
// separators. The sign parameter is left out because it carries the result.
QString MarketplaceSign(const std::map<QString, QString>& params, const QString& secret) {
    QByteArray base = Md5Hex(secret.toLatin1());
    for (const auto& [name, value] : params)  // std::map<QString> orders by UTF-16 code units
        if (name != u"sign")
            base += (name + value).toUtf8();
    return QString::fromLatin1(Md5Hex(base).toUpper());
}

// The server is the last member: it starts after everything Answer uses exists, and is destroyed
// first, which joins its thread before the script and the lock go away.
LoopbackMarketplace::LoopbackMarketplace()
    : m_server([this](const SRecordedRequest& request) { return Answer(request); }) {}

// Each instance listens on a port of its own, so a test that creates another marketplace has to
// call this again.
void LoopbackMarketplace::UseSettings(const char* networkType) {
    nettest::SetNetworkCfg([&](CNetworkCfg& cfg) {
        cfg.CommunicateMode.NetworkType = QString::fromUtf8(networkType);
        cfg.LoginServer.LoginSysInfo = Url(QStringLiteral("/member/getSysInfo.do?"));
        cfg.LoginServer.LoginIsNeedCheckcode = Url(QStringLiteral("/member/request_nick_check.do?"));
        cfg.LoginServer.CheckCodeUrl = Url(QStringLiteral("/auction/checkcode"));
        cfg.LoginServer.ServerUrlForHttp = Url(QStringLiteral("/member/login.htm"));
        cfg.LoginServer.ServerUrlForSafe = Url(QStringLiteral("/member/loginBySafe.do?"));
        cfg.ZOPServer.ZOPGetSessionIdUrl = Url(QStringLiteral("/container?"));
        cfg.ZOPServer.ServerUrl = Url(QStringLiteral("/openapi/rest?"));
    });
}

QString LoopbackMarketplace::ValidSession() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_validSession;
}

void LoopbackMarketplace::ExpireSession() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Changes only the marketplace's copy. The client keeps sending the old session, which the
    // gateway then refuses.
    m_validSession = QStringLiteral("expired-") + m_validSession;
}

std::vector<SRecordedRequest> LoopbackMarketplace::Requests(const QByteArray& pathPrefix) const {
    std::vector<SRecordedRequest> matching;
    for (const SRecordedRequest& request : m_server.Requests())
        if (request.target.startsWith(pathPrefix))
            matching.push_back(request);
    return matching;
}

std::vector<std::map<QString, QString>> LoopbackMarketplace::GatewayCalls(const QString& method) const {
    std::vector<std::map<QString, QString>> calls;
    for (const SRecordedRequest& request : Requests("/openapi/rest")) {
        std::map<QString, QString> params = GatewayParams(request);
        const auto found = params.find(QStringLiteral("method"));
        if (method.isEmpty() || (found != params.end() && found->second == method))
            calls.push_back(std::move(params));
    }
    return calls;
}

QByteArray LoopbackMarketplace::Answer(const SRecordedRequest& request) {
    // Held for the whole answer, including the script's methods callback, so that callback must
    // not call ValidSession or ExpireSession: the mutex is not recursive.
    std::lock_guard<std::mutex> guard(m_lock);
    const QByteArray& path = request.target;
    if (path.startsWith("/member/getSysInfo.do"))
        return TextAnswer(m_script.loginTimeAnswer);
    if (path.startsWith("/member/request_nick_check.do"))
        return TextAnswer(m_script.needCodeAnswer);
    if (path.startsWith("/auction/checkcode"))
        return TextAnswer("GIF89a check code picture");
    if (path.startsWith("/member/login.htm") || path.startsWith("/member/loginBySafe.do")) {
        const QByteArray answer =
            path.startsWith("/member/login.htm") ? m_script.loginAnswer : m_script.safeLoginAnswer;
        // Any answer but "ok" is sent without a cookie and leaves the counter alone, so the
        // container has no login to build a session from.
        if (answer != "ok")
            return TextAnswer(answer);
        ++m_logins;
        return TextAnswer(answer, "Set-Cookie: zvlogin=" + QByteArray::number(m_logins) + "; Path=/\r\n");
    }
    if (path.startsWith("/container")) {
        const QByteArray cookie = request.Header("Cookie");
        if (!cookie.startsWith("zvlogin="))
            return TextAnswer("error=no login");
        // The 8 characters of "zvlogin=" are cut off, so the second login's "zvlogin=2" becomes
        // SESSION-2. It replaces the earlier session, which is no longer accepted.
        m_validSession = QStringLiteral("SESSION-") + QString::fromLatin1(cookie.mid(8));
        const QByteArray first = "zanvel";
        const QByteArray session = m_validSession.toLatin1();
        // The signature covers the suffix, while the stored session lacks it: a client has to
        // verify with the suffix and call the gateway without it.
        QByteArray sign = QCryptographicHash::hash(
                              first + session + m_script.containerSessionSuffix + Md5Hex(kTestAppSecret.toLatin1()),
                              QCryptographicHash::Md5)
                              .toBase64();
        if (m_script.breakContainerSign)
            sign = "AAAA" + sign.mid(4);
        return TextAnswer("top_appkey=" + first + "&top_session=" + session + m_script.containerSessionSuffix +
                          "&top_sign=" + sign);
    }
    if (path.startsWith("/openapi/rest"))
        return Gateway(request);
    return HttpAnswer(404, "not here");
}

QByteArray LoopbackMarketplace::Gateway(const SRecordedRequest& request) {
    if (m_script.gatewayStatus != 200)
        return HttpAnswer(m_script.gatewayStatus, "gateway trouble");
    const std::map<QString, QString> params = GatewayParams(request);
    const auto value = [&](const char* name) {
        const auto found = params.find(QString::fromLatin1(name));
        return found != params.end() ? found->second : QString();
    };
    // The signature is always computed with kTestAppSecret, whatever secret the program has
    // installed; a test can therefore provoke code 25 by installing another one.
    if (value("api_key") != kTestAppKey || value("sign") != MarketplaceSign(params))
        return TextAnswer("{\"error_response\":{\"code\":25,\"msg\":\"Invalid signature\"}}");
    // A missing parameter reads as empty, and so does the valid session before the first login.
    // Calls without a session therefore pass until someone logs in.
    if (value("session") != m_validSession)
        return TextAnswer("{\"error_response\":{\"code\":" + QByteArray::number(m_script.expiredCode) +
                          ",\"msg\":\"Invalid session\",\"sub_code\":\"session-expired\"}}");
    if (value("method") == u"zanvel.time.get")
        return TextAnswer("{\"time_get_response\":{\"time\":\"" + m_script.serverTime.toUtf8() + "\"}}");
    if (m_script.methods)
        return TextAnswer(m_script.methods(value("method"), params));
    return TextAnswer("{\"error_response\":{\"code\":22,\"msg\":\"Invalid method\"}}");
}

}  // namespace test
