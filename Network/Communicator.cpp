#include "Network/Communicator.h"

#include "Network/SendOnce.h"
#include "Network/TcpOp.h"

#include "common/DebugLog.h"
#include "common/MsgLog.h"
#include "common/NetworkCfg.h"
#include "common/SecretMask.h"
#include "platform/AnsiCodec.h"

CCommunicator::CCommunicator() : m_tcpOp(CreateTcpOp()), m_httpOp(std::make_unique<CHttpOp>()) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    m_httpOp->SetConnectTimeout(cfg->HttpOption.ConnectTimeout);
    m_httpOp->SetSendTimeout(cfg->HttpOption.SendTimeout);
    m_httpOp->SetReceiveTimeout(cfg->HttpOption.RecvTimeout);

    const QString& type = cfg->CommunicateMode.NetworkType;
    if (type == u"1") {
        m_mode = ModeTcp;
    } else if (type == u"2") {
        m_mode = ModeHttp;
    } else if (type == u"3") {
        m_mode = ModeTcpThenHttp;
    } else {
        m_mode = ModeHttp;
        CDebugLog::instance().Normal(QStringLiteral("NetworkType '%s' is not 1, 2 or 3: requests go by HTTP."), {type});
    }
    m_currentOp = m_mode == ModeHttp ? static_cast<CNetworkOpBase*>(m_httpOp.get()) : m_tcpOp.get();
    if (IsZopNotifyLogOn(*cfg))
        m_log = std::make_unique<CMsgLog>(QStringLiteral("Communicator.log"));
}

CCommunicator::~CCommunicator() = default;

namespace {

// No whole answer (the status is still 0) to a request that may have arrived: whether it was carried out is
// unknown, which the opener of a send-once scope must learn to look the result up.
void NoteUnknownOutcome(int32_t status, const CNetworkOpBase& op) {
    if (status == 0 && op.LastSendMayHaveArrived())
        CSendOnceScope::NoteOutcomeUnknown();
}

// The tunnel failed a request it may have passed on: whatever result code the product server gave (it
// answers one when it cannot reach the gateway, or loses the gateway's answer), the marketplace may have
// carried the request out.
void NoteTunnelFailure(const CNetworkOpBase& op) {
    if (op.LastSendMayHaveArrived())
        CSendOnceScope::NoteOutcomeUnknown();
}

}  // namespace

QString CCommunicator::BodyForLog(const QByteArray& body) {
    QStringList names = SecretParameterNames();
    names << QStringLiteral("session") << QStringLiteral("session_uid") << QStringLiteral("sign")
          << QStringLiteral("password");
    return MaskSecretParameters(platform::FromAnsi(body), names);
}

void CCommunicator::SendData(const QString& url, const QString& extraHeader, QByteArray& body, QByteArray& response,
                             int32_t& status, ZopParamMap& params, SendDataCallback callback,
                             CNetworkController* controller) {
    const auto noteUnknownOutcome = [&](const CNetworkOpBase& op) { NoteUnknownOutcome(status, op); };
    response.clear();
    status = 0;
    if (m_currentOp->Send(url, extraHeader, body, response, status)) {
        noteUnknownOutcome(*m_currentOp);
        return;
    }
    if (m_log)
        m_log->Write(QStringLiteral("SendData失败：") + BodyForLog(body));
    // Only the tunnel fails a send (an HTTP send always gives its status).
    if (m_mode != ModeTcpThenHttp) {
        NoteTunnelFailure(*m_currentOp);
        return;
    }
    // A request that must arrive once is not sent again when the product server may have delivered it.
    if (CSendOnceScope::IsActive() && m_currentOp->LastSendMayHaveArrived()) {
        NoteTunnelFailure(*m_currentOp);
        return;
    }

    response.clear();
    status = 0;
    m_httpOp->Send(url, extraHeader, body, response, status);
    if (!callback || !callback(QString::fromUtf8(response), params, controller, body)) {
        noteUnknownOutcome(*m_httpOp);
        return;
    }
    // The session was renewed and the body rewritten: one more request, whose answer is final.
    if (m_log)
        m_log->Write(QStringLiteral("SendData SessionId无效：") + BodyForLog(body));
    response.clear();
    status = 0;
    m_httpOp->Send(url, extraHeader, body, response, status);
    noteUnknownOutcome(*m_httpOp);
}

void CCommunicator::PostFileByMultiPart(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                                        const QString& filePath, ZopMultipartParams& textFields, QByteArray& response,
                                        int32_t& status, MultipartCallback callback, CNetworkController* controller,
                                        const QByteArray* fileContent) {
    const auto post = [&] {
        if (fileContent)
            m_httpOp->PostMultipartBytes(url, extraHeader, fileFieldName, filePath, *fileContent, textFields, response,
                                         status);
        else
            m_httpOp->PostMultipart(url, extraHeader, fileFieldName, filePath, textFields, response, status);
        // As in SendData: an upload may have made its picture although no whole answer came back.
        NoteUnknownOutcome(status, *m_httpOp);
    };
    post();
    if (!callback || !callback(QString::fromUtf8(response), textFields, controller))
        return;
    if (m_log)
        m_log->Write(QStringLiteral("PostFileByMultiPart SessionId无效：") + filePath);
    response.clear();
    status = 0;
    post();
}

QString CCommunicator::GetSessionId(bool useHttp) {
    return useHttp ? m_httpOp->GetSessionId() : m_currentOp->GetSessionId();
}

void CCommunicator::SetSessionId(const QString& sessionId, bool useHttp) {
    (useHttp ? static_cast<CNetworkOpBase*>(m_httpOp.get()) : m_currentOp)->SetSessionId(sessionId);
}

int32_t CCommunicator::LoginProductServer(const QString& nick, const QString& password) {
    return m_mode == ModeHttp ? 1 : m_tcpOp->Login(nick, password);
}

int32_t CCommunicator::LogoutProductServer() { return m_mode == ModeHttp ? 1 : m_tcpOp->Logout(); }

void CCommunicator::SetNotifyHandler(ZopNotifyHandler handler) { m_tcpOp->SetNotifyHandler(handler); }

void CCommunicator::Post(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                         int32_t& status) {
    m_httpOp->Post(url, extraHeader, body, response, status);
}

void CCommunicator::Get(const QString& url, const QString& extraHeader, QByteArray& response, int32_t& status) {
    m_httpOp->Get(url, extraHeader, response, status);
}

void CCommunicator::DownloadBytes(const QString& url, const QString& extraHeader, QByteArray& body, int32_t& status) {
    m_httpOp->DownloadBytes(url, extraHeader, body, status);
}

void CCommunicator::Download(const QString& url, const QString& extraHeader, const QString& filePath, int32_t& status) {
    m_httpOp->Download(url, extraHeader, filePath, status);
}
