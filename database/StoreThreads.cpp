#include "database/StoreThreads.h"

namespace {

std::atomic<uint32_t> g_nextThreadId{1};

// Made on a thread's first call and destroyed when the thread ends (the main thread's at exit).
class CStoreThreadMark {
public:
    CStoreThreadMark() : m_alive(std::make_shared<std::atomic<bool>>(true)) {}
    ~CStoreThreadMark() { m_alive->store(false); }
    CStoreThreadMark(const CStoreThreadMark&) = delete;
    CStoreThreadMark& operator=(const CStoreThreadMark&) = delete;

    uint32_t Id() const { return m_id; }
    const std::shared_ptr<std::atomic<bool>>& Alive() const { return m_alive; }

private:
    uint32_t m_id = g_nextThreadId.fetch_add(1);
    std::shared_ptr<std::atomic<bool>> m_alive;
};

CStoreThreadMark& ThisThread() {
    thread_local CStoreThreadMark mark;
    return mark;
}

}  // namespace

uint32_t CurrentStoreThreadId() { return ThisThread().Id(); }

std::shared_ptr<const std::atomic<bool>> CurrentThreadAliveFlag() { return ThisThread().Alive(); }
