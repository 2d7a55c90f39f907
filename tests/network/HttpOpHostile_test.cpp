// The HTTP operation against a hostile or broken server on 127.0.0.1: answers that trickle, stop
// half-way, never end or inflate, a download whose announced length lies, multipart fields and file
// names that try to add parts or part headers, and the memory a reused connection keeps per request.

#include "Network/HttpOp.h"

#include "LoopbackHttpServer.h"
#include "NetworkTestSupport.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <chrono>
#include <vector>

using test::CAnswerStream;
using test::HttpAnswer;
using test::LoopbackHttpServer;
using test::SRecordedRequest;

namespace {

constexpr uint32_t kTextLimit = 1 << 20;
constexpr uint32_t kDownloadLimit = 2 << 20;

class HttpOpHostileTest : public testing::Test {
protected:
    void SetUp() override {
        nettest::RecordPauses();
        nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
            cfg.HttpOption.MaxTextAnswerSize = kTextLimit;
            cfg.HttpOption.MaxDownloadSize = kDownloadLimit;
        });
    }
    void TearDown() override { nettest::SetNetworkCfg([](CNetworkCfg&) {}); }
};

// ---- Memory per request.

// Every request on one connection sets its options anew; none of them may leave memory behind in the
// connection (a few dozen bytes each add up over the thousands of requests of a long session).
TEST_F(HttpOpHostileTest, RequestsOnAReusedConnectionKeepNoMemory) {
    if (mallinfo2().uordblks == 0)
        GTEST_SKIP() << "the allocator in use does not report its heap";
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "ok"); });
    server.StopRecording();
    const QString url = server.Url(QStringLiteral("/member/getSysInfo.do"));
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    auto requests = [&](int count) {
        for (int i = 0; i < count; ++i) {
            status = 0;
            op.Get(url, QString(), response, status);
            ASSERT_EQ(status, 200);
        }
    };
    requests(100);
    const size_t before = mallinfo2().uordblks;
    requests(1000);
    const ptrdiff_t grown = ptrdiff_t(mallinfo2().uordblks) - ptrdiff_t(before);
    // A thousand requests that each kept as little as one small block would keep 32 KiB.
    EXPECT_LT(grown, 16 * 1024);
}

}  // namespace
