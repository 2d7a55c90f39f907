#pragma once
// Which thread strategy is in force and which framework thread the caller runs on, and the message with
// which one thread runs work on another and waits for its result.

#include "zvclient/ZVThread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

enum EZVThreadStrategy { kZVStrategyNone = 0, kZVStrategySingleWorker = 1, kZVStrategyMultiWorker = 2 };

class CZVThreadManager {
public:
    static CZVThreadManager* Instance();

    // Sets the strategy once per process: -1 when one is already set, else 0.
    int SetStrategy(int strategy);
    int Strategy() const { return m_strategy.load(); }

    // The framework thread of the caller: with the single-worker strategy the default thread on the
    // thread that runs the default reactor and the worker thread everywhere else; with the multi-worker
    // strategy that strategy's pick; none (with an Error line) before a strategy is set.
    CZVThread* GetCurrentThread();

private:
    CZVThreadManager() = default;
    std::atomic<int> m_strategy{kZVStrategyNone};
};

// Wraps a message that a caller sends to another thread: the target runs the payload and wakes the
// caller; the caller takes the result and hands the wrapper back, so that it is deleted on the target
// thread after the result has been read.
class CZVSynchCallMsg : public IZVMessage {
public:
    explicit CZVSynchCallMsg(IZVMessage* payload);
    ~CZVSynchCallMsg() override;

    int32_t ProcessMessage() override;
    void Destroy() override;
    void Cancel() override;

    // Waits until the payload has run (or was cancelled) and answers its result.
    int32_t WaitReturn();

private:
    int32_t m_result = 0;
    IZVMessage* m_payload;
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_done = false;
    bool m_needDestroy = false;
};
