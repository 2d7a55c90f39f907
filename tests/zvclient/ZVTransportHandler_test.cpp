// The socket transport on the worker thread's reactor, over a connected socket pair.

#include "zvclient/ZVTransportHandler.h"
#include "zvclient/ZVThreadManager.h"

#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

class CHandlerCallMsg : public IZVMessage {
public:
    // Used through SendMsg, which waits, so the function may refer to the caller's locals.
    explicit CHandlerCallMsg(std::function<void()> call) : m_call(std::move(call)) {}
    int32_t ProcessMessage() override {
        m_call();
        return 0;
    }

private:
    std::function<void()> m_call;
};

// Collects what the transport reports on the worker thread. The lock covers the lists and the
// total, which the test thread reads through the pair's getters; sends is atomic and needs no
// lock.
class CThreadSafeSink : public IZVTransportSink {
public:
    void OnReceive(ACE_Message_Block* message, const CZVTransportRef&) override {
        std::lock_guard<std::mutex> guard(lock);
        // Takes the length of this one block, so each entry is the size of one delivery and total
        // is their sum.
        chunks.push_back(message->length());
        total += message->length();
    }
    void OnDisconnect(int reason, const CZVTransportRef&) override {
        std::lock_guard<std::mutex> guard(lock);
        disconnects.push_back(reason);
    }
    void OnSend(const CZVTransportRef&) override { ++sends; }

    std::mutex lock;
    std::vector<std::size_t> chunks;
    std::size_t total = 0;
    std::vector<int> disconnects;
    std::atomic<int> sends{0};
};

// Joins a transport handler on the worker's reactor to a plain descriptor held by the test.
// Whatever is written to peer arrives in sink, and closing peer looks like a lost connection to
// the handler.
struct SSocketPair {
    SSocketPair() {
        CZVThreadManager::Instance()->SetStrategy(kZVStrategySingleWorker);
        worker = CZVSingleWorkerTS::Instance()->WorkerThread();
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        // The handler is made and opened on the worker, where its reactor runs. Capturing fds by
        // reference works because OnWorker waits for the call to finish.
        OnWorker([&] {
            handler = new CZVTransportHandler(1);
            // The socket is set before open, and from here on the handler has charge of fds[0];
            // the destructor below closes only the peer end.
            handler->peer().set_handle(fds[0]);
            handler->open(nullptr);
            handler->OpenWithSink(&sink);
        });
    }
    ~SSocketPair() {
        // The reference is dropped on the worker while that thread still exists, so this has to
        // come before Shutdown.
        OnWorker([&] { handler.Reset(); });
        // A test that closed the peer itself sets it to -1, so the same number is not closed
        // twice.
        if (peer >= 0)
            ::close(peer);
        CZVSingleWorkerTS::Shutdown();
    }
    void OnWorker(std::function<void()> call) { worker->SendMsg(new CHandlerCallMsg(std::move(call))); }
    std::size_t Total() {
        std::lock_guard<std::mutex> guard(sink.lock);
        return sink.total;
    }
    std::vector<int> Disconnects() {
        std::lock_guard<std::mutex> guard(sink.lock);
        return sink.disconnects;
    }

    CZVThread* worker = nullptr;
    CZVRef<CZVTransportHandler> handler;
    CThreadSafeSink sink;
    int peer = -1;
};

}  // namespace

TEST(ZVTransportHandler, ReadsComeUpInChunksOfAtMost131070Bytes) {
    SSocketPair pair;
    // More than one read can hold: 200000 bytes against 131070 need at least two chunks.
    const std::string data(200000, 'd');
    std::size_t written = 0;
    // A write may take only part of the data, so the loop goes on from where the last one ended.
    while (written < data.size()) {
        const ssize_t n = ::write(pair.peer, data.data() + written, data.size() - written);
        ASSERT_GT(n, 0);
        written += std::size_t(n);
    }
    ASSERT_TRUE(zvtest::WaitUntil([&] { return pair.Total() == data.size(); }));
    // The guard is declared after pair and so released before pair's destructor runs.
    std::lock_guard<std::mutex> guard(pair.sink.lock);
    for (std::size_t chunk : pair.sink.chunks)
        EXPECT_LE(chunk, CZVTransportHandler::kReadSize);
}

TEST(ZVTransportHandler, APeerThatClosesIsReportedOnce) {
    SSocketPair pair;
    ::close(pair.peer);
    // Tells the destructor that this end is closed already.
    pair.peer = -1;
    ASSERT_TRUE(zvtest::WaitUntil([&] { return !pair.Disconnects().empty(); }));
    // A Disconnect after the loss must not add a second report, so the list has to hold exactly
    // the one reason.
    pair.OnWorker([&] { pair.handler->Disconnect(0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(pair.Disconnects(), std::vector<int>{kZVReasonSocketLost});
}

// A read with nothing there (a spurious wake-up) answers 0, which keeps the handler in its reactor: the
// data that comes later is still read.
TEST(ZVTransportHandler, AReadThatWouldBlockKeepsTheHandlerRegistered) {
    SSocketPair pair;
    // A start value different from the expected 0, so the check shows that the call really
    // answered.
    int answer = -7;
    // Calls the read handler by hand while the peer has written nothing, on the worker as the
    // reactor would.
    pair.OnWorker([&] { answer = pair.handler->handle_input(pair.handler->get_handle()); });
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(::write(pair.peer, "late", 4), 4);
    ASSERT_TRUE(zvtest::WaitUntil([&] { return pair.Total() == 4; }));
    EXPECT_TRUE(pair.Disconnects().empty());
}

TEST(ZVTransportHandler, DisconnectFromAboveReportsNothing) {
    zvtest::CLogCapture log;
    SSocketPair pair;
    pair.OnWorker([&] {
        pair.handler->Disconnect(0);
        // The second call is logged again but finds the handler already removed, hence two
        // Disconnect lines and one remove_handler line below.
        pair.handler->Disconnect(0);
    });
    ::close(pair.peer);
    pair.peer = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(pair.Disconnects().empty());
    EXPECT_EQ(log.Count("CZVTransportHandler:::Disconnect: nReason=0"), 2);
    EXPECT_EQ(log.Count("CZVTransportHandler::Close_i: remove_handler"), 1);
    int result = 0;
    pair.OnWorker([&] {
        // The smart pointer keeps the block; SendData gets only a plain pointer, and a failed send
        // leaves nothing for the test to free.
        ZVBlockPtr message = ZVBlockFromBytes("late");
        result = pair.handler->SendData(message.get());
    });
    EXPECT_EQ(result, -1) << "writes after Disconnect fail";
}

TEST(ZVTransportHandler, AShortWriteWaitsForTheSocketAndReportsWhenWritable) {
    SSocketPair pair;
    int size = 4096;
    int result = 0;
    // 4 << 20 is 4194304 bytes, far more than the socket takes at once while nobody reads the
    // other end.
    std::size_t length = 4u << 20;
    pair.OnWorker([&] {
        // An option value travels as the raw bytes of an int. Option 1 is accepted and option 3 is
        // refused with -1.
        EXPECT_EQ(pair.handler->SetOption(1, std::string(reinterpret_cast<char*>(&size), sizeof size)), 0);
        EXPECT_EQ(pair.handler->SetOption(3, std::string(reinterpret_cast<char*>(&size), sizeof size)), -1);
        ZVBlockPtr header = ZVBlockFromBytes(std::string(20, 'h'));
        // The body gives up its own pointer with release because it now hangs on the header block.
        // Together they make 20 + 4194284 bytes.
        header->cont(ZVBlockFromBytes(std::string(length - 20, 'b')).release());
        // A short write answers the number of bytes taken, neither an error nor the full length.
        result = pair.handler->SendData(header.get());
    });
    EXPECT_GT(result, 0);
    EXPECT_LT(std::size_t(result), length);
    char buffer[65536];
    ASSERT_TRUE(zvtest::WaitUntil([&] {
        // The peer has to be emptied before the socket can become writable again. MSG_DONTWAIT
        // ends the loop when nothing is there, so the condition is checked again instead of
        // blocking.
        while (::recv(pair.peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        return pair.sink.sends > 0;
    }));
}
