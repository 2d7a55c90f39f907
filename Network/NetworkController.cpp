/*
 * Builds signed requests for the ZOP server, sends them through the communicator and turns any
 * status but 200 into a catalogue error. An ordinary request gets its system parameters, then the
 * caller's own, then the signature over them, and last its encoded body. While it is being sent,
 * OnSendDataResult looks at the answer; if that reports an invalid session, the member is logged
 * in again and the same parameters are signed anew. Multipart requests keep their text fields in a
 * separate map with its own signing step. The converter is told the method of each answer before
 * the text is handed back.
 */
#include "Network/NetworkController.h"

#include "Network/NetworkErrors.h"
#include "Network/NetworkRenewal.h"
#include "Network/ZopAppConfig.h"
#include "Network/ZopNotifyLog.h"

#include "common/CommonConfiguration.h"
#include "common/DateTime.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "platform/AnsiCodec.h"

#include <algorithm>
#include <ctime>

namespace {

const QString kSession = QStringLiteral("session");
const QString kSign = QStringLiteral("sign");
const QString kTimestamp = QStringLiteral("timestamp");

// The Windows language id of Chinese (Hong Kong).
constexpr int32_t kLanguageHongKong = 3076;

}  // namespace

CNetworkController::CNetworkController() { m_ownsNotifyLog = OpenZopNotifyLog(); }

CNetworkController::~CNetworkController() {
    // Only the controller whose own open call returned true closes the log, so the end of another
    // one leaves it open.
    if (m_ownsNotifyLog)
        CloseZopNotifyLog();
}

QString CNetworkController::GetSessionId(bool useHttp) {
    CCritSecLock guard(m_lock);
    return m_communicator.GetSessionId(useHttp);
}

void CNetworkController::SetSessionId(const QString& sessionId, bool useHttp) {
    CCritSecLock guard(m_lock);
    m_communicator.SetSessionId(sessionId, useHttp);
}

// The nick is copied under the lock, so the caller's text stays unchanged when another thread sets
// a new one.
QString CNetworkController::GetLoginNick() {
    CCritSecLock guard(m_lock);
    return m_loginNick;
}

void CNetworkController::SetLoginNick(const QString& nick) {
    CCritSecLock guard(m_lock);
    m_loginNick = nick;
}

QString CNetworkController::GetServerTimestamp() {
    // The text changes once a second; every request of that second takes the same.
    thread_local std::time_t second = -1;
    thread_local QString format;
    thread_local QString text;
    const std::time_t now = std::time(nullptr);
    const auto cfg = GetNetworkCfg();
    const QString& currentFormat = cfg->ZOPServer.DateTimeFormat;
    // The format is compared as well, so a changed setting takes effect within the same second.
    // The cached values belong to the thread and need no lock.
    if (now != second || currentFormat != format) {
        text = FormatUtcTime(currentFormat, CTime(now));
        format = currentFormat;
        second = now;
    }
    return text;
}

// Has to run before signing, since the signature must cover these values. Without a logged-in
// member, or with an empty user name, session_uid is left out altogether rather than sent empty.
void CNetworkController::AddSystemParams(const QString& method, ZopParamMap& params) {
    params.Set(QStringLiteral("v"), QStringLiteral("2.0"));
    params.Set(QStringLiteral("api_key"), GetZopAppConfig()->ZopApp.AppKey);
    params.Set(kSession, GetSessionId(true));
    if (IMemberHooks* member = GetLoggedInMemberHooks()) {
        const QString userName = member->GetUserInfo().UserName;
        if (!userName.isEmpty())
            params.Set(QStringLiteral("session_uid"), userName);
    }
    params.Set(QStringLiteral("format"), QStringLiteral("json"));
    params.Set(kTimestamp, GetServerTimestamp());
    params.Set(QStringLiteral("method"), method);
    const ref_ptr<CCommonConfiguration> common = GetCommonConfigHolder().Get();
    // Without a configuration the language counts as 0 and, like every id other than 3076, gives
    // zh_CN.
    const int32_t language = common ? common->Language.LanguageID.load() : 0;
    params.Set(QStringLiteral("lang"),
               language == kLanguageHongKong ? QStringLiteral("zh_HK") : QStringLiteral("zh_CN"));
}

// The signature is the MD5 of the secret's hex digest followed by the UTF-8 sign base, written as
// 32 upper-case hex digits. The secret itself is never hashed together with the parameters, only
// its digest is.
QString CNetworkController::Sign(const QString& signBase) {
    // The digest of the secret is the same for every request until the secret changes; each thread keeps
    // its own, so no lock is taken for it.
    thread_local QString secret;
    thread_local QByteArray secretDigest;
    const auto config = GetZopAppConfig();
    const QString& current = config->ZopApp.AppSecret;
    // The emptiness test makes a thread compute its first digest even when the configured secret
    // equals the cached text's initial value.
    if (secretDigest.isEmpty() || current != secret) {
        secret = current;
        secretDigest = Md5Hex(current.toLatin1()).toLatin1();
    }
    CMd5 md5;
    md5.Update(secretDigest);
    md5.Update(signBase.toUtf8());
    return md5.FinishHex().toUpper();
}

// Gives 1 after a renewal was tried, with the parameters and body signed anew for a resend; 0
// leaves both as they were.
int32_t CNetworkController::OnSendDataResult(const QString& answer, ZopParamMap& params, CNetworkController* controller,
                                             QByteArray& body) {
    if (!controller || !controller->RenewExpiredSession(answer))
        return 0;
    controller->ResignParams(params, body);
    return 1;
}

// True means that a renewal was attempted, not that it succeeded: a login that raises still gives
// true. False means that the answer reported no invalid session, that this thread is already
// renewing, or that no member is logged in whose stored nick and password hash could be used.
bool CNetworkController::RenewExpiredSession(const QString& answer) {
    if (!m_converter.IsSessionInvalid(answer))
        return false;
    // A renewal in progress on this thread (the server-time check of a login) never starts another.
    if (IsSessionRenewalRunning())
        return false;
    IMemberHooks* member = GetLoggedInMemberHooks();
    if (!member)
        return false;
    try {
        ValidateUser(member->GetNick(), member->GetPasswordHash(), QString(), true, nullptr);
    } catch (const CXException&) {
        // Already in the diagnostic log; the resend's answer decides.
    }
    return true;
}

// The signature covers the session, so a new session id needs a new signature, and the body has to
// be rebuilt last to carry both.
void CNetworkController::ResignParams(ZopParamMap& params, QByteArray& body) {
    params.Set(kSession, GetSessionId(true));
    params.Set(kSign, Sign(params.BuildSignBase()));
    body = platform::ToAnsi(params.BuildQuery());
}

// Signs the text fields as they stand, after refreshing session and timestamp; the file is not
// part of the signature. Names and values are joined in map order without separators, so format =
// json and v = 2.0 contribute "formatjson" and "v2.0".
void CNetworkController::ResignMultipartParams(ZopMultipartParams& textFields) {
    textFields[kSession] = platform::ToAnsi(GetSessionId(true));
    textFields[kTimestamp] = platform::ToAnsi(GetServerTimestamp());
    QString signBase;
    for (const auto& [name, value] : textFields) {
        // The old signature must stay out of the base, or signing a second time would cover the
        // first result.
        if (name == kSign)
            continue;
        signBase += name;
        // The values are held in the ANSI encoding for sending, but Sign hashes UTF-8, so they are
        // turned back into text first.
        signBase += platform::FromAnsi(value);
    }
    textFields[kSign] = platform::ToAnsi(Sign(signBase));
}

int32_t CNetworkController::LoginProductServer(const QString& nick, const QString& password) {
    return m_communicator.LoginProductServer(nick, password);
}

int32_t CNetworkController::LogoutProductServer() { return m_communicator.LogoutProductServer(); }

// Sends whichever identities are known: an empty iid or a num_iid of 0 or less is left out, and
// both may go together.
void CNetworkController::SetItemIdentity(ZopParamMap& params, const QString& iid, int64_t numIid) {
    if (!iid.isEmpty())
        params.Set(QStringLiteral("iid"), iid);
    if (numIid > 0)
        params.Set(QStringLiteral("num_iid"), numIid);
}

QString CNetworkController::SendZopRequest(const QString& method, const std::function<void(ZopParamMap&)>& ownParams,
                                           const QString& errorCode, HttpControllerText errorText) {
    SZopRequest request;
    BuildZopRequest(method, ownParams, request);
    return SendBuiltZopRequest(request, errorCode, errorText);
}

void CNetworkController::BuildZopRequest(const QString& method, const std::function<void(ZopParamMap&)>& ownParams,
                                         SZopRequest& request) {
    // Starting from an empty map keeps parameters of an earlier build out when the caller reuses
    // the request.
    request.params = ZopParamMap();
    AddSystemParams(method, request.params);
    // The caller's parameters must be in place before the signature is made; an empty function
    // means there are none.
    if (ownParams)
        ownParams(request.params);
    request.params.Set(kSign, Sign(request.params.BuildSignBase()));
    request.body = platform::ToAnsi(request.params.BuildQuery());
}

QString CNetworkController::SendBuiltZopRequest(SZopRequest& request, const QString& errorCode,
                                                HttpControllerText errorText) {
    // Holding the configuration for the whole call keeps the address and header texts alive while
    // the request is under way.
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    QByteArray answer;
    // Starting at 0 makes a send that sets no status fail the test for 200 below.
    int32_t status = 0;
    // The request's own parameters go along so that the callback can sign them again; after a
    // renewal they differ from what the caller built.
    m_communicator.SendData(cfg->ZOPServer.ServerUrl, cfg->ZOPServer.ExtraHeader, request.body, answer, status,
                            request.params, &CNetworkController::OnSendDataResult, this);
    if (status != 200) {
        RaiseCatalogueError(QStringLiteral("NetworkController"), __LINE__, errorCode, QString(),
                            &CErrorMsgs::HttpController, errorText, {status});
    }
    m_converter.NoteAnswerOf(request.params.Value(QStringLiteral("method")));
    return QString::fromUtf8(answer);
}

// Sets no signature. ResignMultipartParams adds it over the fields present at that moment, so a
// field added afterwards would go unsigned.
void CNetworkController::AddMultipartSystemParams(const QString& method, ZopMultipartParams& textFields) {
    textFields[QStringLiteral("v")] = "2.0";
    textFields[QStringLiteral("api_key")] = platform::ToAnsi(GetZopAppConfig()->ZopApp.AppKey);
    textFields[kSession] = platform::ToAnsi(GetSessionId(true));
    textFields[QStringLiteral("format")] = "json";
    textFields[kTimestamp] = platform::ToAnsi(GetServerTimestamp());
    textFields[QStringLiteral("method")] = platform::ToAnsi(method);
}

// Sends the fields as given, so they must be signed before the call. The caller chooses the
// callback that judges the answer, whereas SendBuiltZopRequest uses OnSendDataResult.
QString CNetworkController::PostZopMultipart(const QString& fileFieldName, const QString& filePath,
                                             ZopMultipartParams& textFields, MultipartCallback callback,
                                             const QString& errorCode, HttpControllerText errorText,
                                             const QByteArray* fileContent) {
    QByteArray answer;
    int32_t status = 0;
    m_communicator.PostFileByMultiPart(GetNetworkCfg()->ZOPServer.ServerUrl, QString(), fileFieldName, filePath,
                                       textFields, answer, status, callback, this, fileContent);
    if (status != 200) {
        RaiseCatalogueError(QStringLiteral("NetworkController"), __LINE__, errorCode, QString(),
                            &CErrorMsgs::HttpController, errorText, {status});
    }
    const auto method = textFields.find(QStringLiteral("method"));
    // A request without a method field is noted under an empty name.
    m_converter.NoteAnswerOf(method == textFields.end() ? QString() : QString::fromUtf8(method->second));
    return QString::fromUtf8(answer);
}

// A status other than 200 raises before anything is parsed, so time, code and message then keep
// the caller's values.
void CNetworkController::GetServerTime(QString& time, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPTimeGet,
        [](ZopParamMap& params) { params.Set(QStringLiteral("fields"), QStringLiteral("time")); },
        QStringLiteral("HTTPCTLERR_GET_SERVERTIME"), &error_msgs_detail::SHttpController::GetServerTime);
    m_converter.ParseServerTime(answer, time, code, message);
}

// Reads the number between "code:" and the first comma: in "code:26,text" the comma is at 7, so
// the two characters from 5 give 26 and the result is true. "code:260,text" gives 260 and is
// false, as is a text without a comma or with something other than a number there.
bool IsSessionExpiredResultCode(const QString& code) {
    if (!code.startsWith(QStringLiteral("code:")))
        return false;
    const qsizetype comma = code.indexOf(u',', 5);
    if (comma < 0)
        return false;
    bool ok = false;
    const int value = QStringView(code).mid(5, comma - 5).toInt(&ok);
    return ok && (value == 26 || value == 27);
}
