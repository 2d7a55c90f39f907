// The marketplace login: the check-code question and picture, the login timestamp, the login with
// password hash and ticket or with a second-verification token, the session container, and three plain
// downloads. All of them are plain HTTP requests through the communicator's HTTP operation, sharing its
// cookies: the container answers for the login that the same internet session has just made. Each step
// that names a member first hands the cookies to it (CInternetProtocols::BeginMemberLogin): a login of
// another member than the one before starts from no cookie of that one.
//
// Values put into the login forms are percent-encoded in the ANSI code page, so a member name, check
// code, ticket or token holding "&" or "=" stays one value and cannot add fields to the form.

#include "Network/NetworkController.h"

#include "Network/InternetSession.h"
#include "Network/NetworkErrors.h"
#include "Network/NetworkRenewal.h"
#include "Network/ZopAnswerText.h"
#include "Network/ZopAppConfig.h"

#include "common/Base64Coding.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/PasswordHash.h"
#include "common/ProgramVersion.h"
#include "common/TickCounter.h"
#include "common/UrlEncode.h"
#include "platform/AnsiCodec.h"

#include <QDateTime>

#include <map>

namespace {

const char kSource[] = "NetworkController";

// Built on first use and kept for the rest of the run, so the returned reference stays valid.
const CNetworkCfg& BuiltInNetworkCfg() {
    static const CNetworkCfg builtIn;
    return builtIn;
}

using LoginServerText = QString CNetworkCfg::SLoginServer::*;

// A login-service text of network.ini filled with the values; the built-in text when the file's text
// does not fit them.
QString FormatLoginText(const CNetworkCfg& cfg, LoginServerText key, XArgs values) {
    // The member pointer picks the same field from both configurations, so the fall-back is the
    // counterpart of the text that did not fit.
    return FormatText(cfg.LoginServer.*key, BuiltInNetworkCfg().LoginServer.*key, values);
}

// A value of a login form.
QString FormValue(const QString& value) { return CURLEncode::Encode(value); }

// Does not return, so the code after a caller's status check runs only for status 200. The caller
// passes its own __LINE__, because one taken here would name this helper.
[[noreturn]] void RaiseStatusError(int line, const QString& code, QString error_msgs_detail::SHttpController::*key,
                                   XArgs values) {
    RaiseCatalogueError(QString::fromUtf8(kSource), line, code, QString(), &CErrorMsgs::HttpController, key, values);
}

// The login service's failure codes and their login results.
int32_t LoginResultOfFailureCode(qlonglong code) {
    // Left is the service's code, right the login result: 3425 gives 5, 18888 gives 18. A code
    // that is not in the table becomes LoginFailed.
    static const std::map<qlonglong, int32_t> results = {
        {5, 2},     {3501, 3},  {1000, 4},  {3425, 5},  {4, 7},     {3101, 8},  {3104, 9},   {3421, 10},  {3422, 11},
        {3423, 12}, {3526, 13}, {3527, 14}, {3424, 15}, {3127, 16}, {3128, 17}, {18888, 18}, {80000, 19}, {3445, 20},
    };
    const auto found = results.find(code);
    return found != results.end() ? found->second : LoginFailed;
}

}  // namespace

bool CNetworkController::IsCheckCodeNeeded(const QString& nick) {
    CInternetProtocols::instance()->BeginMemberLogin(nick);
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const QByteArray body = platform::ToAnsi(QStringLiteral("username=") + FormValue(nick));
    QByteArray answer;
    int32_t status = 0;
    m_communicator.Post(cfg->LoginServer.LoginIsNeedCheckcode, cfg->LoginServer.ExtraHeader, body, answer, status);
    // Lower-casing makes {"needCode":true} match too, but a blank after the colon would not. A
    // failed request counts as "no check code needed" and raises nothing.
    if (status != 200 || !answer.toLower().contains("{\"needcode\":true}"))
        return false;
    // The value is dropped here. A status other than 200 still raises out of this method, so true
    // is returned only after this request has succeeded as well.
    QString timestamp;
    GetLoginTimestamp(timestamp);
    return true;
}

// Names no member and leaves the cookies as they are, so the picture is asked for in the session
// of the member step that ran before.
void CNetworkController::GetCheckCodeImage(const QString& filePath) {
    int32_t status = 0;
    m_communicator.Download(GetNetworkCfg()->LoginServer.CheckCodeUrl, QString(), filePath, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_GET_CHECKCODE"),
                         &error_msgs_detail::SHttpController::GetCheckCode, {status});
}

void CNetworkController::GetLoginTimestamp(QString& timestamp) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    // One clock reading serves both the request and the fall-back below, so the two cannot differ.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch();
    const QString url =
        cfg->LoginServer.LoginSysInfo + FormatLoginText(*cfg, &CNetworkCfg::SLoginServer::LoginTimestampForm,
                                                        {ProgramVersion(), (long long)seconds, int(GetTickCount())});
    QByteArray answer;
    int32_t status = 0;
    m_communicator.Get(url, cfg->LoginServer.ExtraHeader, answer, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_GET_LOGIN_TIMESTAMP"),
                         &error_msgs_detail::SHttpController::GetLoginTimeStampError, {status});
    // The converter's local fall-back, also for an answer that has no time at all.
    timestamp = LoginTimestampText(seconds);
    m_converter.ParseLoginTimestamp(QString::fromUtf8(answer), timestamp);
}

// Keeps a session that is still alive for the same member; otherwise it fetches a timestamp,
// builds the ticket from it, posts the form and leaves the answer to FinishLogin. A refused login
// comes back as a result number, while an HTTP status other than 200 raises.
int32_t CNetworkController::ValidateUser(const QString& nick, const QString& password, const QString& checkCode,
                                         bool passwordIsHash, QString* message) {
    // Has to stand before the first request, because GetServerTime below may already report the
    // expired session. The mark goes when the method is left, also through a raised error.
    const CSessionRenewalScope renewal;
    CInternetProtocols::instance()->BeginMemberLogin(nick);

    // Only the result code counts here; the time and the text are ignored. The nick must match as
    // well, or a live session of another member would pass for this login.
    if (!GetSessionId(true).isEmpty()) {
        QString time, code, text;
        GetServerTime(time, code, text);
        if (!IsSessionExpiredResultCode(code) && GetLoginNick() == nick)
            return LoginOk;
    }

    // A password that is already hashed must not be hashed again, or the ticket would come out
    // different.
    const QString passwordHash = passwordIsHash ? password : MakeLoginPasswordHash(password);
    QString timestamp;
    GetLoginTimestamp(timestamp);
    // The ticket covers the timestamp text directly followed by the password hash. The form below
    // sends this same timestamp, so both have to come from one GetLoginTimestamp call.
    const QString ticket = Md5Hex(platform::ToAnsi(timestamp + passwordHash));

    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    // The values fill the form by position. The fourth only tells whether a check code is present:
    // "ab12" is followed by "1", an empty code by an empty text.
    const QByteArray body = platform::ToAnsi(FormatLoginText(
        *cfg, &CNetworkCfg::SLoginServer::LoginDoubleCheck,
        {FormValue(nick), FormValue(ticket), FormValue(checkCode),
         checkCode.isEmpty() ? QString() : QStringLiteral("1"), FormValue(ProgramVersion()), FormValue(timestamp)}));
    QByteArray answer;
    int32_t status = 0;
    m_communicator.Post(cfg->LoginServer.ServerUrlForHttp, cfg->LoginServer.ExtraHeader, body, answer, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_VALIDATE_USER"),
                         &error_msgs_detail::SHttpController::ValidateUser, {status});
    return FinishLogin(answer, nick, message);
}

// The token takes the place of password hash, ticket and timestamp. Unlike ValidateUser, this does
// not look for a live session first: each call posts the form.
int32_t CNetworkController::SafeLogin(const QString& nick, const QString& token, QString* message) {
    CInternetProtocols::instance()->BeginMemberLogin(nick);
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const QByteArray body =
        platform::ToAnsi(FormatLoginText(*cfg, &CNetworkCfg::SLoginServer::LoginFormSafe,
                                         {FormValue(nick), FormValue(token), FormValue(ProgramVersion())}));
    QByteArray answer;
    int32_t status = 0;
    m_communicator.Post(cfg->LoginServer.ServerUrlForSafe, cfg->LoginServer.ExtraHeader, body, answer, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_SAFE_LOGIN"),
                         &error_msgs_detail::SHttpController::SaveLogin, {status});
    return FinishLogin(answer, nick, message);
}

// Common end of both logins. The nick is stored last, after the session id, because ValidateUser
// reuses a session on the strength of that pair. On a failure here the stored nick stays as it
// was.
int32_t CNetworkController::FinishLogin(const QByteArray& answer, const QString& nick, QString* message) {
    const int32_t result = ParseLoginResult(answer, message);
    if (result != LoginOk)
        return result;
    if (!GetSessionFromContainer())
        return LoginFailed;
    SetLoginNick(nick);
    return LoginOk;
}

// Besides a plain "ok", it reads answers such as "fail|3425-text": the bar is at 4, the digits end
// at 9, and code 3425 gives result 5. An answer of neither shape is LoginFailed.
int32_t CNetworkController::ParseLoginResult(const QByteArray& answer, QString* message) {
    const QString text = platform::FromAnsi(answer);
    if (text == u"ok")
        return LoginOk;
    // The status word is the shortest start followed by "|", one or more digits and "-".
    for (qsizetype bar = text.indexOf(u'|'); bar >= 0; bar = text.indexOf(u'|', bar + 1)) {
        qsizetype end = bar + 1;
        while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
            ++end;
        // This bar does not end the status word, so the search moves to the next: in "a|b|5-x" the
        // word is "a|b". The length test must come before text.at(end).
        if (end == bar + 1 || end >= text.size() || text.at(end) != u'-')
            continue;
        if (QStringView(text).left(bar) != u"fail")
            return LoginFailed;
        bool ok = false;
        // A run of digits too long for the type leaves ok false and ends as LoginFailed.
        const qlonglong code = QStringView(text).mid(bar + 1, end - bar - 1).toLongLong(&ok);
        const int32_t result = ok ? LoginResultOfFailureCode(code) : LoginFailed;
        // Only this result hands the service's own text on; for the others the caller's message
        // stays untouched. A null message is allowed.
        if (result == LoginServiceMessage && message)
            *message = text.mid(end + 1);
        return result;
    }
    return LoginFailed;
}

bool CNetworkController::GetSessionFromContainer() {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    QByteArray answer;
    int32_t status = 0;
    m_communicator.Post(cfg->ZOPServer.ZOPGetSessionIdUrl, cfg->ZOPServer.ExtraHeader, QByteArrayLiteral("tid=26"),
                        answer, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_GET_SESSIONID"),
                         &error_msgs_detail::SHttpController::GetSessionId, {status});

    QString values[3];
    int count = 0;
    // Values are taken by position, not by name, and cut at the first "=", which keeps the "="
    // padding of a Base64 signature: "x=a&y=b&z=c==" gives "a", "b" and "c==". Missing pieces stay
    // empty, and the break keeps count inside the array.
    for (const QString& piece : platform::FromAnsi(answer).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        values[count] = equals >= 0 ? piece.mid(equals + 1) : piece;
        if (++count == 3)
            break;
    }
    // The signature covers the first two values as received, so line breaks may be taken out of
    // the session id only after this comparison.
    if (VerifyContainerSign(values[0] + values[1]) != values[2])
        return false;
    QString session = values[1];
    session.remove(u'\r');
    session.remove(u'\n');
    SetSessionId(session, true);
    return true;
}

// Computes the expected signature and leaves the comparison to the caller: the text is joined with
// the hex MD5 of the application secret, and the raw 16-byte MD5 of that is written as Base64.
QString CNetworkController::VerifyContainerSign(const QString& text) {
    const QString secretDigest = Md5Hex(GetZopAppConfig()->ZopApp.AppSecret.toLatin1());
    QByteArray base64;
    CBase64Coding().Encode(Md5Raw(text.toUtf8() + secretDigest.toLatin1()), base64);
    return QString::fromLatin1(base64);
}

void CNetworkController::DownloadAuctionImage(const QString& url, const QString& filePath) {
    int32_t status = 0;
    m_communicator.Download(url, QString(), filePath, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_DWONLOAD_AUCTION_IMAGE"),
                         &error_msgs_detail::SHttpController::DownloadAuctionImage, {url, status});
}

// Returns the status instead of raising, unlike DownloadAuctionImage. The bytes are emptied on
// failure, so the body of an error answer is not taken for a picture.
int32_t CNetworkController::FetchAuctionImage(const QString& url, QByteArray& bytes) {
    int32_t status = 0;
    m_communicator.DownloadBytes(url, QString(), bytes, status);
    if (status != 200)
        bytes.clear();
    return status;
}

void CNetworkController::DownloadImage(const QString& url, const QString& filePath) {
    int32_t status = 0;
    m_communicator.Download(url, QString(), filePath, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_DWONLOAD_AUCTION_IMAGE"),
                         &error_msgs_detail::SHttpController::DownloadImageFromUrl, {url, status});
}

void CNetworkController::DownloadFile(const QString& url, QString& text) {
    QByteArray body;
    int32_t status = 0;
    m_communicator.Get(url, QString(), body, status);
    if (status != 200)
        RaiseStatusError(__LINE__, QStringLiteral("HTTPCTLERR_DWONLOAD"),
                         &error_msgs_detail::SHttpController::DownloadImageFromUrl, {url, status});
    // Reached only with status 200, so a failed download leaves the caller's text unchanged. The
    // body is read in the ANSI code page.
    text = platform::FromAnsi(body);
}
