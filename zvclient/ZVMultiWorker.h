#pragma once
// The multi-worker thread strategy, in which every connection belongs to one of several framework
// threads (its home thread) and calls from other threads are carried there by messages. The program
// runs the single-worker strategy; this one is complete as far as connections go, but nothing creates
// its threads yet: whoever selects it must fill the main and worker threads.

#include "zvclient/ZVConnCompressEncrypt.h"
#include "zvclient/ZVConnHeaderOnlyLength.h"
#include "zvclient/ZVConnector.h"
#include "zvclient/ZVThread.h"

#include <list>
#include <mutex>

class CZVMultiWorkerTS {
public:
    static CZVMultiWorkerTS* Instance();

    // The main thread on the main thread's OS thread; otherwise the worker thread with the caller's id,
    // searched from the last entry to the first; none when nothing matches.
    CZVThread* GetCurrentThread();

    void SetMainThread(CZVThread* thread);
    void AddWorkerThread(CZVThread* thread);
    void Clear();

private:
    std::mutex m_lock;
    CZVThread* m_mainThread = nullptr;
    std::list<CZVThread*> m_workerThreads;
};

class CZVClient : public IZVConnector {
public:
    explicit CZVClient(int encrypt);
    ~CZVClient() override;
    int Connect(CZVTransportRef& connection, const ACE_INET_Addr& address, const ACE_Time_Value& timeout) override;

private:
    CZVRef<CZVConnectorHandler> m_connector;
    int m_encrypt;
};

class CZVConnWithCompressAndEncryptMW : public CZVConnWithCompressAndEncrypt {
public:
    CZVConnWithCompressAndEncryptMW(const CZVTransportRef& transport, CZVThread* home);
    ~CZVConnWithCompressAndEncryptMW() override;
    // On the home thread: the framing's own SendData. Elsewhere the message is posted there; -1 when the
    // post fails.
    int SendData(ACE_Message_Block* message) override;
    int SetOption(int option, const std::string& value) override;

    int SendDataHere(ACE_Message_Block* message) { return CZVConnWithCompressAndEncrypt::SendData(message); }
    int SetOptionHere(int option, const std::string& value) {
        return CZVConnWithCompressAndEncrypt::SetOption(option, value);
    }

private:
    CZVThread* m_pZVThread;
};

class CZVConnWithHeaderOnlyLengthMW : public CZVConnWithHeaderOnlyLength {
public:
    CZVConnWithHeaderOnlyLengthMW(const CZVTransportRef& transport, CZVThread* home);
    ~CZVConnWithHeaderOnlyLengthMW() override;
    int SendData(ACE_Message_Block* message) override;

    int SendDataHere(ACE_Message_Block* message) { return CZVConnWithHeaderOnlyLength::SendData(message); }

private:
    CZVThread* m_pZVThread;
};
