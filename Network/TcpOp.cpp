#include "Network/TcpOp.h"

#include "common/ExactlyTime.h"
#include "common/NetworkCfg.h"
#include "platform/AnsiCodec.h"

namespace {

std::string Narrow(const QByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

TcpOpFactory& Factory() {
    static TcpOpFactory factory;
    return factory;
}

}  // namespace

void InstallTcpOpFactory(TcpOpFactory factory) {
    std::lock_guard<std::mutex> guard(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<CNetworkOpBase> CreateTcpOp() {
    TcpOpFactory factory;
    {
        std::lock_guard<std::mutex> guard(FactoryLock());
        factory = Factory();
    }
    std::unique_ptr<CNetworkOpBase> op = factory ? factory() : nullptr;
    return op ? std::move(op) : std::make_unique<CTcpOp>();
}

void CZVQClientSink::SetNotifyHandler(ZopNotifyHandler handler) {
    if (!handler)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_handler = handler;
}

ZopNotifyHandler CZVQClientSink::Handler() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handler;
}

void CZVQClientSink::OnLogin(int result) {
    if (!m_owner)
        return;
    // A login starts a new connection: what the old one owed will not come.
    m_owner->m_answers.Forget();
    m_owner->m_loginWaiter.SetResult(result, std::string());
}

void CZVQClientSink::OnKeepAlive(uint32_t serverTime) {
    // The wire carries the lower 32 bits unsigned; widened without sign, times after 2038 still count.
    CExactlyTime::instance()->SetTime(CTime(serverTime));
}

void CZVQClientSink::OnAppData(int result, const std::string& msg) {
    // Only the waiting request's own answer ends its wait; a late one of a request that gave up is dropped.
    if (m_owner)
        m_owner->m_answers.Offer(result, msg, m_owner->m_requestWaiter);
}

void CZVQClientSink::OnZopNotify(const std::string& msg) {
    if (ZopNotifyHandler handler = Handler())
        handler(QString::fromUtf8(msg.data(), qsizetype(msg.size())));
}

void CZVQClientSink::OnDisconnect() {
    if (m_owner)
        m_owner->m_answers.Forget();
    if (ZopNotifyHandler handler = Handler())
        handler(QStringLiteral("连接断开"));
}

CTcpOp::CTcpOp() : m_sink(std::make_unique<CZVQClientSink>(this)) {}

CTcpOp::~CTcpOp() {
    Logout();
    // The client's threads end with it, so no callback reaches the sink after this.
    if (m_client)
        DestroyZVQClientInstance();
    m_client = nullptr;
    m_sink.reset();
}

void CTcpOp::SetNotifyHandler(ZopNotifyHandler handler) { m_sink->SetNotifyHandler(handler); }

int32_t CTcpOp::Login(const QString& userID, const QString& password) {
    std::lock_guard<std::recursive_mutex> guard(m_opLock);
    m_client = GetZVQClientInstance();
    const auto cfg = GetNetworkCfg();
    const std::string address = Narrow(platform::ToAnsi(cfg->CommunicateMode.ZVQM_URL));
    m_loginWaiter.Arm();
    const int32_t prepared = m_client->Initialize(m_sink.get(), address, IsPlainFraming(*cfg), IsNetworkLogOn(*cfg));
    const int64_t wait = prepared != 0 ? 1 : ZvqmTimeoutMilliseconds(*cfg);
    // No time to wait fails at once, whatever the speed of the answer: nothing is sent that could log in
    // behind the caller's back.
    if (wait <= 0)
        return 1;
    m_client->Login(Narrow(platform::ToAnsi(userID)), Narrow(platform::ToAnsi(password)));
    if (m_loginWaiter.Wait(wait) != CWaitForEvent::EOutcome::Signalled)
        return 1;
    return m_loginWaiter.Result();
}

int32_t CTcpOp::Send(const QString&, const QString&, const QByteArray& body, QByteArray& response, int32_t& status) {
    std::lock_guard<std::recursive_mutex> guard(m_opLock);
    m_lastSendLeft = false;
    if (!m_client || !m_client->IsLogined())
        return 0;
    const auto cfg = GetNetworkCfg();
    const std::string request = Narrow(body);
    m_requestWaiter.Arm();
    m_answers.Begin(CTcpOpAnswers::AnswerKeyOfRequest(request));
    // A request the client could not take gets no answer: no use waiting for one.
    if (m_client->ZopRequest(request) != 0) {
        m_answers.Withdraw();
        return 0;
    }
    m_lastSendLeft = true;
    if (m_requestWaiter.Wait(ZvqmTimeoutMilliseconds(*cfg)) != CWaitForEvent::EOutcome::Signalled) {
        m_answers.GiveUp();
        return 0;
    }
    const std::string text = m_requestWaiter.Text();
    response = QByteArray(text.data(), qsizetype(text.size()));
    status = m_requestWaiter.Result();
    if (status != 0)
        return 0;
    status = 200;
    return 1;
}

int32_t CTcpOp::Logout() {
    std::lock_guard<std::recursive_mutex> guard(m_opLock);
    if (m_client && m_client->IsLogined())
        return m_client->Logout();
    return 1;
}
