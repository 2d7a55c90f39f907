#pragma once
// Test doubles of the client framework: a socket transport that records what it is given, a sink that
// records what it is told, and a capture of the framework's log lines.

#include "zvclient/ZVBlock.h"
#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVTransport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

// Stands in for the socket: keeps the bytes it is asked to write and the calls it gets.
class CFakeSocket : public IZVTransport {
public:
    int OpenWithSink(IZVTransportSink* sink) override {
        m_sink = sink;
        ++opens;
        return 0;
    }
    IZVTransportSink* GetSink() override { return m_sink; }
    int SendData(ACE_Message_Block* message) override {
        if (refuse)
            return -1;
        if (wouldBlock)
            return 0;
        const std::string bytes = ZVChainBytes(message);
        sent += bytes;
        messages.push_back(bytes);
        return int(bytes.size());
    }
    int SetOption(int, const std::string&) override { return -1; }
    int ReservedOption(int, const std::string&) override { return -1; }
    int Disconnect(int) override {
        ++disconnects;
        m_sink = nullptr;
        return 0;
    }

    // Hands bytes to the sink as the socket would.
    void Deliver(const std::string& bytes) {
        if (!m_sink)
            return;
        ZVBlockPtr chunk = ZVBlockFromBytes(bytes);
        m_sink->OnReceive(chunk.get(), CZVTransportRef(this));
    }

    std::string sent;
    std::vector<std::string> messages;
    int opens = 0;
    int disconnects = 0;
    bool wouldBlock = false;
    bool refuse = false;

private:
    IZVTransportSink* m_sink = nullptr;
};

class CRecordingSink : public IZVTransportSink {
public:
    void OnReceive(ACE_Message_Block* message, const CZVTransportRef&) override {
        packages.push_back(ZVChainBytes(message));
    }
    void OnDisconnect(int reason, const CZVTransportRef&) override { disconnects.push_back(reason); }

    std::vector<std::string> packages;
    std::vector<int> disconnects;
};

// Collects the framework's log lines while it lives.
class CLogCapture {
public:
    CLogCapture() {
        zvlog::SetObserver([this](EZVLogLevel level, const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back({level, line});
        });
    }
    ~CLogCapture() { zvlog::SetObserver(nullptr); }

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> lines;
        for (const auto& entry : m_lines)
            lines.push_back(entry.second);
        return lines;
    }
    int Count(const std::string& part) {
        int count = 0;
        for (const std::string& line : Lines())
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    bool AnyContains(const std::string& part) { return Count(part) > 0; }

private:
    std::mutex m_lock;
    std::vector<std::pair<EZVLogLevel, std::string>> m_lines;
};

// Installs framework settings for this process.
inline void UseSettings(const std::function<void(CZVClientConfig::SProductServer&)>& change) {
    auto* config = new CZVClientConfig();
    change(config->ProductServer);
    CAutoLoadConfigIni<CZVClientConfig>::instance().Reset(config);
}

// Framework settings for as long as it lives: the settings before come back at its end, so that the next
// test of the process starts with what it would have had in a process of its own.
class CScopedSettings {
public:
    explicit CScopedSettings(const std::function<void(CZVClientConfig::SProductServer&)>& change)
        : m_before(CAutoLoadConfigIni<CZVClientConfig>::instance().Get()) {
        UseSettings(change);
    }
    ~CScopedSettings() { CAutoLoadConfigIni<CZVClientConfig>::instance().Reset(new CZVClientConfig(*m_before)); }
    CScopedSettings(const CScopedSettings&) = delete;
    CScopedSettings& operator=(const CScopedSettings&) = delete;

private:
    ref_ptr<CZVClientConfig> m_before;
};

// Waits until the predicate holds or the time is up; answers the predicate's last value.
inline bool WaitUntil(const std::function<bool()>& predicate,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes.push_back(char(value));
    return bytes;
}

}  // namespace zvtest
