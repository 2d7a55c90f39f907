/*
 * Records the process's thread strategy, maps the caller to a framework thread by it, and
 * implements the wrapper behind synchronous sends. The wrapper goes through the target's queue
 * twice: the first pass runs the payload and wakes the sender, the second deletes the wrapper.
 * m_needDestroy tells the passes apart.
 */
#include "zvclient/ZVThreadManager.h"

#include "zvclient/ZVLog.h"
#include "zvclient/ZVMultiWorker.h"

CZVThreadManager* CZVThreadManager::Instance() {
    static CZVThreadManager manager;
    return &manager;
}

int CZVThreadManager::SetStrategy(int strategy) {
    int expected = kZVStrategyNone;
    // Swaps only from kZVStrategyNone, so asking again for the strategy already in force also
    // answers -1.
    return m_strategy.compare_exchange_strong(expected, strategy) ? 0 : -1;
}

CZVThread* CZVThreadManager::GetCurrentThread() {
    const int strategy = m_strategy.load();
    if (strategy == kZVStrategySingleWorker) {
        CZVSingleWorkerTS* ts = CZVSingleWorkerTS::Existing();
        if (!ts)
            return nullptr;
        if (ts->DefaultThread()->IsCurrentThread())
            return ts->DefaultThread();
        return ts->WorkerThread();
    }
    if (strategy == kZVStrategyMultiWorker)
        return CZVMultiWorkerTS::Instance()->GetCurrentThread();
    ZV_LOG_ERROR("CZVThreadManager::GetCurrentThread: hasn't initialized, m_strategy=" << strategy);
    return nullptr;
}

CZVSynchCallMsg::CZVSynchCallMsg(IZVMessage* payload) : m_payload(payload) {
    ZV_LOG_INFO(this, "CZVSynchCallMsg::CZVSynchCallMsg: m_PayloadMsg=" << static_cast<const void*>(payload));
}

CZVSynchCallMsg::~CZVSynchCallMsg() {
    ZV_LOG_INFO(this, "CZVSynchCallMsg::~CZVSynchCallMsg: m_PayloadMsg=" << static_cast<const void*>(m_payload));
    m_payload = nullptr;
}

int32_t CZVSynchCallMsg::ProcessMessage() {
    ZV_LOG_INFO(this, "CZVSynchCallMsg::ProcessMessage: begin, m_needDestroy=" << (m_needDestroy ? 1 : 0));
    if (m_needDestroy)
        return 0;
    const int32_t result = m_payload->ProcessMessage();
    // The payload is disposed of before the sender wakes, so references it held are already
    // dropped when SendMsg returns.
    m_payload->Destroy();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_result = result;
        m_done = true;
        m_condition.notify_all();
    }
    ZV_LOG_INFO(this, "CZVSynchCallMsg::ProcessMessage: end");
    return 0;
}

// Called after both passes: the first call finds m_needDestroy false and sets it, the second finds
// it true and deletes.
void CZVSynchCallMsg::Destroy() {
    ZV_LOG_INFO(this, "CZVSynchCallMsg::Destroy: m_needDestroy=" << (m_needDestroy ? 1 : 0));
    if (m_needDestroy)
        delete this;
    else
        m_needDestroy = true;
}

void CZVSynchCallMsg::Cancel() {
    if (m_needDestroy) {
        delete this;
        return;
    }
    // The caller is still waiting: free it with a failure; it hands the wrapper back as usual.
    m_payload->Cancel();
    // Set before the sender is woken, because the sender hands the wrapper back at once and the
    // next Cancel or Destroy must delete it.
    m_needDestroy = true;
    std::lock_guard<std::mutex> guard(m_lock);
    m_result = -1;
    m_done = true;
    m_condition.notify_all();
}

int32_t CZVSynchCallMsg::WaitReturn() {
    ZV_LOG_INFO(this, "CZVSynchCallMsg::WaitReturn: begin");
    int32_t result = 0;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate also covers a payload that finished before the wait began.
        m_condition.wait(guard, [this] { return m_done; });
        result = m_result;
    }
    ZV_LOG_INFO(this, "CZVSynchCallMsg::WaitReturn: end");
    return result;
}
