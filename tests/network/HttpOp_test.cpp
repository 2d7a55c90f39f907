// The HTTP operation against a loopback server that records every request: what goes on the wire,
// how answers are read, the retry rule, downloads that never leave a bad file behind, multipart bodies
// byte for byte, shared cookies and the HEAD checks.

#include "Network/HttpOp.h"
#include "Network/InternetSession.h"
#include "Network/SendOnce.h"

#include "common/XException.h"

#include "LoopbackHttpServer.h"
#include "NetworkTestSupport.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <atomic>

using test::HttpAnswer;
using test::LoopbackHttpServer;
using test::SRecordedRequest;

namespace {

// Runs CHttpOp against loopback servers whose handler lambdas choose every answer, then compares
// what the server recorded with what the caller got back. The response and status are variables of
// the caller that a call fills in, so tests preset them to tell an untouched value from a written
// one. Settings, recorded pauses, cookies and the multipart boundary source live outside a single
// CHttpOp, so a test puts them in a known state before sending. Recorded requests are read by
// index after the calls return, which makes the order of the calls part of each check.
class HttpOpTest : public testing::Test {
protected:
    void SetUp() override {
        // Starts a new, empty record, so a later look at Pauses() counts only the failed tries of
        // the current test.
        nettest::RecordPauses();
        nettest::SetNetworkCfg([](CNetworkCfg&) {});  // the built-in settings, whatever a test before changed
    }
};

// What a call leaves behind when all its tries fail under the built-in settings: three tries, each
// followed by a pause, the last one too.
const std::vector<uint32_t> kThreePauses = {kHttpRetryPauseMs, kHttpRetryPauseMs, kHttpRetryPauseMs};

TEST_F(HttpOpTest, GetSendsTheSessionHeadersAndReadsTheBody) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"time\":\"1\"}"); });
    CHttpOp op;
    // Preset so the comparison below also shows that the answer replaces old content and is not
    // appended to it.
    QByteArray response = "old";
    int32_t status = 0;
    op.Get(server.Url(QStringLiteral("/member/getSysInfo.do?seed=12")), QStringLiteral("X-One: 1\r\nX-Two: two\r\n"),
           response, status);

    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, "{\"time\":\"1\"}");
    ASSERT_EQ(server.RequestCount(), 1u);
    // Copies the record out of the list, so it stays valid whatever becomes of the list that
    // Requests() handed over.
    const SRecordedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/member/getSysInfo.do?seed=12");
    EXPECT_TRUE(request.head.startsWith("GET /member/getSysInfo.do?seed=12 HTTP/1.1\r\n"));
    EXPECT_EQ(request.Header("User-Agent"), "Zanvel Quillmate V4.7");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("X-One"), "1");
    EXPECT_EQ(request.Header("X-Two"), "two");
    // A pause follows each failed try, so an empty record means that the first try was enough.
    EXPECT_TRUE(nettest::Pauses().empty());
}

TEST_F(HttpOpTest, AnAnswerWithoutLengthIsReadUntilTheServerCloses) {
    // With false as its third argument the answer declares no length, so only the closing of the
    // connection marks its end. 100000 bytes are too many for one small read, so the client has to
    // go on collecting until then.
    const QByteArray body(100000, 'x');
    LoopbackHttpServer server([&](const SRecordedRequest&) { return HttpAnswer(200, body, false); });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.Get(server.Url(QStringLiteral("/page")), QString(), response, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, body);
}

// One row of the retry table: the status the server gives to every request, then how many requests
// and how many pauses one call must cause. The row {404, 3, 3} means that three requests arrive
// and each is followed by a pause.
struct RetryCase {
    int answer;
    size_t requests;
    size_t pauses;
};

// Takes the fixture's SetUp from HttpOpTest and only the parameter from WithParamInterface.
// TestWithParam would bring in testing::Test a second time, as HttpOpTest already derives from it.
class HttpOpRetry : public HttpOpTest, public testing::WithParamInterface<RetryCase> {};

// Below 400 ends the call, a redirect included (it is not followed); 400 and above are tried again,
// with a pause after every failed try, the last one included.
TEST_P(HttpOpRetry, TriesUntilAnAnswerBelow400) {
    const RetryCase& c = GetParam();
    LoopbackHttpServer server([&](const SRecordedRequest&) {
        // The status is repeated in the body, so the check on the response shows that it holds one
        // answer. After three tries at 500 it must read "answer 500" once, not three times in a
        // row. The Location header is there only for 302, where following it would show up as an
        // additional request.
        return HttpAnswer(c.answer, "answer " + QByteArray::number(c.answer), true,
                          c.answer == 302 ? QByteArray("Location: /elsewhere\r\n") : QByteArray());
    });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.Post(server.Url(QStringLiteral("/openapi/rest?")), QString(), "a=1", response, status);
    EXPECT_EQ(status, c.answer);
    EXPECT_EQ(response, "answer " + QByteArray::number(c.answer));
    EXPECT_EQ(server.RequestCount(), c.requests);
    EXPECT_EQ(nettest::Pauses(), std::vector<uint32_t>(c.pauses, kHttpRetryPauseMs));
}

// 399 and 400 sit on either side of the limit: 399 ends the call after one request without a
// pause, 400 uses up all three tries.
INSTANTIATE_TEST_SUITE_P(Statuses, HttpOpRetry,
                         testing::Values(RetryCase{200, 1, 0}, RetryCase{201, 1, 0}, RetryCase{302, 1, 0},
                                         RetryCase{399, 1, 0}, RetryCase{400, 3, 3}, RetryCase{404, 3, 3},
                                         RetryCase{500, 3, 3}, RetryCase{503, 3, 3}));

TEST_F(HttpOpTest, ASecondTryThatSucceedsEndsTheCallWithOnlyItsAnswer) {
    // Atomic because the handler has to run on another thread: the test's own thread is waiting
    // inside Get while the server answers.
    std::atomic<int> calls{0};
    LoopbackHttpServer server([&](const SRecordedRequest&) {
        return ++calls == 1 ? HttpAnswer(500, "first, failed") : HttpAnswer(200, "second");
    });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.Get(server.Url(QStringLiteral("/")), QString(), response, status);
    EXPECT_EQ(status, 200);
    // The body of the failed first try must be gone; a response that was not emptied between tries
    // would read "first, failedsecond".
    EXPECT_EQ(response, "second");
    // One failed try gives one pause, and the good second try adds none.
    EXPECT_EQ(nettest::Pauses(), std::vector<uint32_t>{kHttpRetryPauseMs});
}

TEST_F(HttpOpTest, TheRetrySettingDecidesTheTriesAndBelowOneIsOne) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(500, "busy"); });
    // Pairs of setting and expected tries. 5 and 1 are taken as they stand, while 0 and -3 must
    // still give one try, since a call that sent nothing would leave the caller without any
    // answer.
    for (const auto& [setting, tries] : std::vector<std::pair<int32_t, size_t>>{{5, 5}, {1, 1}, {0, 1}, {-3, 1}}) {
        // The init-capture makes a plain copy, because before C++20 a lambda cannot capture a
        // structured binding by its name.
        nettest::SetNetworkCfg([setting = setting](CNetworkCfg& cfg) { cfg.AuctionWSServer.ZopRetryTimes = setting; });
        // One server serves all four rounds and its count keeps growing (5, 6, 7, 8), so each
        // round is measured as a difference.
        const size_t before = server.RequestCount();
        CHttpOp op;
        QByteArray response;
        int32_t status = 0;
        op.Get(server.Url(QStringLiteral("/")), QString(), response, status);
        EXPECT_EQ(server.RequestCount() - before, tries) << "ZopRetryTimes " << setting;
        EXPECT_EQ(status, 500);
    }
}

// A request that must reach the marketplace at most once (an item add) is sent once whatever the retry
// setting says; the scope covers only its own thread and ends with itself.
TEST_F(HttpOpTest, ARequestInASendOnceScopeGetsOneTry) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(500, "busy"); });
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) { cfg.AuctionWSServer.ZopRetryTimes = 3; });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    {
        // The scope is not handed to the operation; it takes effect by existing on this thread
        // while Post runs, so it must be opened before the call and stay alive until the call
        // returns.
        const CSendOnceScope sendOnce;
        op.Post(server.Url(QStringLiteral("/openapi/rest?")), QString(), "method=add", response, status);
        EXPECT_EQ(server.RequestCount(), 1u);
        // Sends from a second thread while the scope of the first is still open. It uses an
        // operation and variables of its own, so only the scope could limit it. Its three tries
        // bring the count from 1 to 4.
        std::thread other([&] {
            CHttpOp otherOp;
            QByteArray otherResponse;
            int32_t otherStatus = 0;
            otherOp.Post(server.Url(QStringLiteral("/openapi/rest?")), QString(), "method=get", otherResponse,
                         otherStatus);
        });
        // Joined before the block ends; otherwise the other request might run after the scope was
        // gone and prove nothing about threads.
        other.join();
        EXPECT_EQ(server.RequestCount(), 4u) << "another thread keeps its tries";
    }
    // The same operation as inside the scope, now with its three tries again: 4 + 3 = 7. The limit
    // belonged to the scope and did not stick to the operation.
    op.Post(server.Url(QStringLiteral("/openapi/rest?")), QString(), "method=get", response, status);
    EXPECT_EQ(server.RequestCount(), 7u) << "the scope has ended";
}

// Failures inside the tries never reach the caller: the status stays as the caller set it when no try
// got an answer.
TEST_F(HttpOpTest, UnusableUrlsFailEveryTryAndKeepTheCallersStatus) {
    for (const QString& url : {QStringLiteral("ftp://127.0.0.1/file"), QStringLiteral("not a url"), QString(),
                               QStringLiteral("http://127.0.0.1:1/closed-port")}) {
        // Starts the record again for each url, since the three pauses of the one before would
        // otherwise be counted too.
        nettest::RecordPauses();
        CHttpOp op;
        QByteArray response = "kept?";
        // No server sends -7, so finding it afterwards shows that no try wrote to the status. A
        // preset of 0 could not be told from a status that was cleared.
        int32_t status = -7;
        EXPECT_NO_THROW(op.Get(url, QString(), response, status)) << url.toStdString();
        EXPECT_EQ(status, -7) << url.toStdString();
        EXPECT_TRUE(response.isEmpty()) << "every try empties the response first";
        EXPECT_EQ(nettest::Pauses(), kThreePauses) << url.toStdString();
    }
}

// One operation that goes from server to server, with unusable urls in between: every request reaches
// the server its own url names, and an unusable url fails however often a usable one came before it.
TEST_F(HttpOpTest, EachRequestGoesWhereItsOwnUrlSays) {
    LoopbackHttpServer first([](const SRecordedRequest&) { return HttpAnswer(200, "first"); });
    LoopbackHttpServer second([](const SRecordedRequest&) { return HttpAnswer(200, "second"); });
    const QString one = first.Url(QStringLiteral("/rest"));
    const QString two = second.Url(QStringLiteral("/rest"));
    // The expected result of each request in turn. Unusable urls stand between usable ones and
    // must not be sent to the server used last, and "not a url" comes twice running, so a repeated
    // url has to fail the second time as well. -7 and an empty answer mean that nothing came back.
    const struct {
        QString url;
        int32_t status;
        QByteArray answer;
    } steps[] = {
        {one, 200, "first"},
        {one, 200, "first"},
        {two, 200, "second"},
        {QStringLiteral("ftp://127.0.0.1/rest"), -7, ""},
        {one, 200, "first"},
        {QStringLiteral("not a url"), -7, ""},
        {QStringLiteral("not a url"), -7, ""},
        {two, 200, "second"},
    };
    // One operation for all steps, since the test is about what it carries over from one url to
    // the next.
    CHttpOp op;
    for (const auto& step : steps) {
        QByteArray response;
        int32_t status = -7;
        op.Get(step.url, QString(), response, status);
        EXPECT_EQ(status, step.status) << step.url.toStdString();
        EXPECT_EQ(response, step.answer) << step.url.toStdString();
    }
    // Three of the steps name the first server and two the second. The totals show that none of
    // the three unusable steps ended up at either of them.
    EXPECT_EQ(first.RequestCount(), 3u);
    EXPECT_EQ(second.RequestCount(), 2u);
}

TEST_F(HttpOpTest, PostSendsTheBodyAsItIsAndAnEmptyBodyAsNone) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "ok"); });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    // The percent signs must arrive as they are, neither decoded nor encoded a second time. The
    // long tail brings the body to 10032 bytes.
    const QByteArray body = "LGN_username=%D6%D0&ticket=ab&x=" + QByteArray(10000, 'y');
    op.Post(server.Url(QStringLiteral("/member/login.htm")),
            QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"), body, response, status);
    op.Post(server.Url(QStringLiteral("/container?")), QString(), QByteArray(), response, status);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Header("Content-Length"), QByteArray::number(body.size()));
    // libcurl can announce a larger POST with "Expect: 100-continue" and wait for the server's
    // go-ahead before it sends the body. The header must be absent, so the body goes out without
    // that wait.
    EXPECT_TRUE(requests[0].Header("Expect").isEmpty());
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_TRUE(requests[1].body.isEmpty());
    // An empty POST still has to declare its length; without it a server could not tell that no
    // body follows.
    EXPECT_EQ(requests[1].Header("Content-Length"), "0");
}

// A body held in memory goes out with the head; on a connection the server closed after each answer the
// next request is sent whole again on a new one, and requests of other verbs in between carry no body.
TEST_F(HttpOpTest, InMemoryBodiesArriveWholeOnReusedAndRenewedConnections) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "ok"); });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    const QString url = server.Url(QStringLiteral("/openapi/rest"));
    // Keeps every body that was sent, to compare with the records after the loop.
    std::vector<QByteArray> bodies;
    // The padding grows from 0 to 3000, 6000 and 9000 bytes, so a length or pointer left over from
    // the request before would show as a wrong body. The GET after each POST checks that the body
    // is dropped when the verb changes.
    for (int i = 0; i < 4; ++i) {
        bodies.push_back("method=zanvel.item.get&num_iid=" + QByteArray::number(i) +
                         "&pad=" + QByteArray(i * 3000, 'p'));
        // Cleared so that the 200 of the round before cannot pass for the answer to this POST.
        status = 0;
        op.Post(url, QString(), bodies.back(), response, status);
        EXPECT_EQ(status, 200) << i;
        op.Get(url, QString(), response, status);
        EXPECT_EQ(status, 200) << i;
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 8u);
    // Each round made two requests, so the POST of round i is at 2 * i and its GET right after it;
    // round 3 is at 6 and 7.
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(requests[2 * i].method, "POST");
        EXPECT_EQ(requests[2 * i].body, bodies[i]) << i;
        EXPECT_EQ(requests[2 * i].Header("Content-Length"), QByteArray::number(bodies[i].size())) << i;
        EXPECT_EQ(requests[2 * i + 1].method, "GET");
        EXPECT_TRUE(requests[2 * i + 1].body.isEmpty()) << i;
    }
}

// A body in memory goes out with the head, a file through the read callback: one connection serving both
// in turn sends each request with its own body only, and a GET after them none.
TEST_F(HttpOpTest, BodiesInMemoryAndFromFilesTakeTurnsOnOneConnection) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "ok"); });
    const QString file = test::NewTempFolder() + QStringLiteral("pic.png");
    // 5000 bytes of one letter that can be searched for as a block inside the multipart body
    // below.
    test::WriteBytes(file, QByteArray(5000, 'p'));
    const QByteArray first = "tid=1&content=" + QByteArray(3000, 'a');
    const QByteArray second = "tid=2";
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.Post(server.Url(QStringLiteral("/openapi/rest?")), QString(), first, response, status);
    op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("img"), file, {}, response,
                     status);
    // A short body in memory after the file upload: the length and the way of reading set up for
    // the file must both be gone, or this request would go out with the wrong body.
    op.Post(server.Url(QStringLiteral("/openapi/rest?")), QString(), second, response, status);
    op.Get(server.Url(QStringLiteral("/page")), QString(), response, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, "ok");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].body, first);
    EXPECT_EQ(requests[0].Header("Content-Length"), QByteArray::number(first.size()));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_TRUE(requests[1].body.contains(QByteArray(5000, 'p')));
    EXPECT_FALSE(requests[1].body.contains("tid=")) << "nothing of the body before";
    EXPECT_EQ(requests[2].body, second);
    EXPECT_EQ(requests[2].Header("Content-Length"), QByteArray::number(second.size()));
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_TRUE(requests[3].body.isEmpty());
    // Not even a length of zero: the GET must keep nothing of the POST before it.
    EXPECT_TRUE(requests[3].Header("Content-Length").isEmpty());
}

TEST_F(HttpOpTest, SendAlwaysReportsSuccessAndLeavesTheOutcomeInTheStatus) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(500, "down"); });
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    // The return value is 1 even though every try got a 500, so callers have to look at the status
    // to learn how the request went.
    EXPECT_EQ(op.Send(server.Url(QStringLiteral("/")), QString(), "a=1", response, status), 1);
    EXPECT_EQ(status, 500);
    // Stays 0 because no try reaches a server on this port, and a status is written only when an
    // answer arrives.
    int32_t unreachable = 0;
    EXPECT_EQ(op.Send(QStringLiteral("http://127.0.0.1:1/"), QString(), "a=1", response, unreachable), 1);
    EXPECT_EQ(unreachable, 0);
}

// ---- Downloads.

QStringList FolderEntries(const QString& folder) {
    // Hidden files are listed too, so a temporary file whose name begins with a dot would not be
    // missed by the checks for leftovers.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_F(HttpOpTest, DownloadWritesTheBodyIntoTheFile) {
    // As 7 and 256 have no common factor, i * 7 runs through all 256 byte values, zero and line
    // ends included. A download that treated the body as text would change or cut it.
    QByteArray picture;
    for (int i = 0; i < 70000; ++i)
        picture.append(char(i * 7));
    LoopbackHttpServer server([&](const SRecordedRequest&) { return HttpAnswer(200, picture); });
    const QString folder = test::NewTempFolder();
    const QString file = folder + QStringLiteral("CheckCode.jpg");
    // The name is already taken, so the download has to replace a file and not merely create one.
    test::WriteBytes(file, "an older, longer picture than the new one would be? no: a stale one");
    CHttpOp op;
    int32_t status = 0;
    op.Download(server.Url(QStringLiteral("/auction/checkcode")), QString(), file, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(test::ReadBytes(file), picture);
    EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("CheckCode.jpg")}) << "no temporary file stays";
}

// A download that never got a good answer leaves no file under the name: neither the error page nor an
// older file that would pass for this download's answer.
TEST_F(HttpOpTest, AFailedDownloadLeavesNoFileThatLooksGood) {
    struct Case {
        const char* name;
        QByteArray answer;
    };
    // Two ways to fail. The 404 is a complete answer with a bad status. The other has status 200
    // but promises 5000 bytes and closes after 11, so the status alone must not make it a good
    // download.
    const Case cases[] = {
        {"error page", HttpAnswer(404, "<html>not found</html>")},
        {"cut-off body", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nonly a part"},
    };
    for (const Case& c : cases) {
        nettest::RecordPauses();
        // A new server for each case, so its request count starts at zero.
        LoopbackHttpServer server([&](const SRecordedRequest&) { return c.answer; });
        const QString folder = test::NewTempFolder();
        const QString file = folder + QStringLiteral("picture.zvi");
        // Put there beforehand because the check below expects an empty folder: the failed
        // download has to remove this file as well as anything it wrote itself.
        test::WriteBytes(file, "an older picture");
        CHttpOp op;
        int32_t status = 0;
        op.Download(server.Url(QStringLiteral("/i1/picture.jpg")), QString(), file, status);
        // The cut-off body is tried three times like the error page, so a short body counts as a
        // failed try despite its 200.
        EXPECT_EQ(server.RequestCount(), 3u) << c.name;
        EXPECT_EQ(nettest::Pauses(), kThreePauses) << c.name;
        EXPECT_TRUE(FolderEntries(folder).isEmpty()) << c.name;
    }
}

// A 302 is below 400 and therefore ends the tries, yet its body is not the picture. The caller
// gets the status, and nothing is stored under the name.
TEST_F(HttpOpTest, ARedirectEndsTheDownloadWithoutAFile) {
    LoopbackHttpServer server([](const SRecordedRequest&) {
        return HttpAnswer(302, "<html>moved</html>", true, "Location: /elsewhere.jpg\r\n");
    });
    const QString folder = test::NewTempFolder();
    CHttpOp op;
    int32_t status = 0;
    op.Download(server.Url(QStringLiteral("/picture.jpg")), QString(), folder + QStringLiteral("p.jpg"), status);
    EXPECT_EQ(status, 302);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(nettest::Pauses().empty());
    EXPECT_TRUE(FolderEntries(folder).isEmpty());
}

TEST_F(HttpOpTest, ADownloadIntoAMissingFolderRaisesToTheCaller) {
    CHttpOp op;
    int32_t status = 0;
    try {
        // The file cannot be created because its folder does not exist. Unlike a failure within
        // the tries, which shows only in the status, this one reaches the caller as an exception.
        op.Download(QStringLiteral("http://127.0.0.1:1/x"), QString(), test::NewTempFolder() + "no/such/file.jpg",
                    status);
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_CREATE_WRITING_FILE"));
        EXPECT_TRUE(e.Desc.contains(QStringLiteral("no/such/file.jpg")));
    }
    // Every failed try would leave a pause, and this port gives no answer, so an empty record
    // shows that the file is dealt with before the first request.
    EXPECT_TRUE(nettest::Pauses().empty()) << "nothing was tried";
}

// ---- Multipart uploads.

TEST_F(HttpOpTest, TheMultipartFileNameEndsInJpg) {
    // Only the name after the last slash is used, and its extension gives way to jpg whatever the
    // file really holds.
    EXPECT_EQ(CHttpOp::MultipartFileName(QStringLiteral("/tmp/a/Picture.png")), QStringLiteral("Picture.jpg"));
    EXPECT_EQ(CHttpOp::MultipartFileName(QStringLiteral("/tmp/a/ABCDEF.zvi")), QStringLiteral("ABCDEF.jpg"));
    // Without an extension there is nothing to replace, so jpg is appended.
    EXPECT_EQ(CHttpOp::MultipartFileName(QStringLiteral("/tmp/a/noext")), QStringLiteral("noext.jpg"));
    // Only the last dot of the name counts: "two.dots" stays whole, and the dot in the folder name
    // plays no part.
    EXPECT_EQ(CHttpOp::MultipartFileName(QStringLiteral("/tmp/a.b/two.dots.gif")), QStringLiteral("two.dots.jpg"));
}

// Boundaries come from one draw of the system's source each: every one is "zvqm" and forty letters and
// digits, none repeats, and over a few hundred of them every letter and digit turns up.
TEST_F(HttpOpTest, RandomMultipartBoundariesAreFortyLettersOrDigitsAndDiffer) {
    std::set<QByteArray> boundaries;
    std::set<char> digits;
    for (int i = 0; i < 300; ++i) {
        const QByteArray boundary = CHttpOp::RandomMultipartBoundary();
        // Four characters of fixed prefix and forty drawn ones. This is an ASSERT because the loop
        // below relies on the prefix being there to skip.
        ASSERT_EQ(boundary.size(), 44) << boundary.toStdString();
        ASSERT_TRUE(boundary.startsWith("zvqm")) << boundary.toStdString();
        for (const char c : boundary.mid(4)) {
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                << boundary.toStdString();
            digits.insert(c);
        }
        boundaries.insert(boundary);
    }
    EXPECT_EQ(boundaries.size(), 300u);
    // 10 digits, 26 capitals and 26 small letters. The 300 boundaries hold 12000 drawn characters,
    // about 190 for each of the 62 if the draw is even, so one that never turns up points to a
    // faulty draw and not to chance.
    EXPECT_EQ(digits.size(), 62u);
}

TEST_F(HttpOpTest, AMultipartUploadSendsTheFieldsAndTheFileByteForByte) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "{\"ok\":1}"); });
    // A name outside ASCII, because the encoding of the file name in the request differs from that
    // of the field values, as the expected body shows.
    const QString file = test::NewTempFolder() + QStringLiteral("图片.png");
    // Holds every byte value from 0 to 255 many times over, so any conversion or stop at a zero
    // byte would show.
    QByteArray content;
    for (int i = 0; i < 10000; ++i)
        content.append(char(i % 256));
    test::WriteBytes(file, content);
    // Filled in the order v, method, title, but expected on the wire as method, title, v: the
    // parts follow the order of the keys, not that of insertion.
    ZopMultipartParams fields;
    fields[QStringLiteral("v")] = "2.0";
    fields[QStringLiteral("method")] = "zanvel.picture.upload";
    fields[QStringLiteral("title")] = QStringLiteral("标题").toUtf8();

    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.PostMultipart(server.Url(QStringLiteral("/upload")),
                     QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\nX-Kept: yes\r\n"),
                     QStringLiteral("img"), file, fields, response, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, "{\"ok\":1}");

    ASSERT_EQ(server.RequestCount(), 1u);
    const SRecordedRequest request = server.Requests()[0];
    const QByteArray type = request.Header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=zvqm")) << type.toStdString();
    // The boundary is random, so it is taken from the header that was sent and then used to build
    // the expected body. This also proves that header and body use the same one.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    EXPECT_EQ(boundary.size(), 44);
    // QChar alone would accept Latin-1 letters such as an accented e; the comparison with 0x80
    // keeps the boundary within ASCII.
    for (const char c : boundary.mid(4))
        EXPECT_TRUE(QChar::fromLatin1(c).isLetterOrNumber() && uchar(c) < 0x80) << c;
    // The whole body spelled out: each part opens with two dashes and the boundary, the file comes
    // after all the fields, and the last boundary has two more dashes behind it. The field values
    // are UTF-8, while the two characters of the file name are two bytes each, their GBK form.
    const QByteArray expected =
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"method\"\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\nzanvel.picture.upload\r\n"
        "--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"title\"\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
        QStringLiteral("标题").toUtf8() +
        "\r\n"
        "--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"v\"\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n2.0\r\n"
        "--" +
        boundary +
        "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"\xCD\xBC\xC6\xAC.jpg\"\r\n"
        "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
        content + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(request.body, expected);
    // Only the head is counted, since each part of the body has a Content-Type of its own. Two
    // such lines in the head would leave it open which boundary applies.
    EXPECT_EQ(request.head.count("Content-Type:"), 1) << "the caller's Content-Type is replaced";
    EXPECT_EQ(request.Header("X-Kept"), "yes");
}

// The first try reads the file to its end, so the second must begin again at the start; otherwise
// its body would lack the picture.
TEST_F(HttpOpTest, AMultipartRetrySendsTheWholeFileAgain) {
    std::atomic<int> calls{0};
    LoopbackHttpServer server(
        [&](const SRecordedRequest&) { return ++calls == 1 ? HttpAnswer(500, "first") : HttpAnswer(200, "last"); });
    const QString file = test::NewTempFolder() + QStringLiteral("a.zvi");
    test::WriteBytes(file, QByteArray(20000, 'p'));
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("image"), file, {}, response,
                     status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, "last");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Equality covers the boundary too: it is chosen once for the call and kept for every try.
    EXPECT_EQ(requests[0].body, requests[1].body);
    EXPECT_TRUE(requests[1].body.contains(QByteArray(20000, 'p')));
}

// A picture held in memory goes out as the same request as the file of its bytes: head and body byte for
// byte, the boundary passed over when the bytes hold it, and the whole body again on a second try.
TEST_F(HttpOpTest, AMultipartUploadFromMemorySendsWhatTheFileUploadSends) {
    // Static so that the boundary source below can use it without a capture. It is set back to
    // zero before each upload, so both kinds of upload are offered the same candidates in the same
    // order.
    static std::atomic<int> next{0};
    // Replaces the random boundaries with two known words. Without this the file upload and the
    // memory upload would differ in their boundary and could not be compared byte for byte.
    SetMultipartBoundarySource([] {
        static const QByteArray candidates[] = {"Quartz", "Zephyr"};
        return candidates[next++ % 2];
    });
    std::atomic<int> calls{0};
    // Each case makes three requests: the file upload (1, answered 200), the first try from memory
    // (2, answered 500) and its second try (3, answered 200). The remainder by 3 keeps this rhythm
    // over all cases.
    LoopbackHttpServer server(
        [&](const SRecordedRequest&) { return ++calls % 3 == 2 ? HttpAnswer(500, "again") : HttpAnswer(200, "ok"); });
    QByteArray large(70000, 'p');
    // Puts the word at bytes 65533 to 65538, three on either side of 65536, and keeps the size at
    // 70000. A search that went through the content in blocks of 64 KiB without joining their
    // edges would miss it there.
    large.replace(65536 - 3, 6, "Quartz");
    // The first case lacks the first candidate, the second holds it in plain sight, and the third
    // holds it across the block edge.
    const QByteArray cases[] = {"\xFF\xD8 small picture", "\xFF\xD8 Quartz inside", large};
    const ZopMultipartParams fields = {{QStringLiteral("title"), QStringLiteral("标题").toUtf8()},
                                       {QStringLiteral("v"), "2.0"}};
    const QString folder = test::NewTempFolder();
    for (const QByteArray& content : cases) {
        const QString file = folder + QStringLiteral("picmove.bin");
        test::WriteBytes(file, content);
        CHttpOp op;
        QByteArray response;
        int32_t status = 0;
        const size_t before = server.RequestCount();
        next = 0;
        op.PostMultipart(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("img"), file, fields,
                         response, status);
        next = 0;
        // The memory upload's first try fails (every third request does), the second is sent whole again.
        op.PostMultipartBytes(server.Url(QStringLiteral("/upload")), QString(), QStringLiteral("img"),
                              QStringLiteral("picmove.bin"), content, fields, response, status);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(response, "ok");
        const auto requests = server.Requests();
        // An ASSERT, because the indexes up to before + 2 are used below.
        ASSERT_EQ(requests.size(), before + 3);
        const SRecordedRequest& fromFile = requests[before];
        // Both requests from memory, the failed try and the repeated one, must equal the single
        // request from the file.
        for (size_t i = before + 1; i < before + 3; ++i) {
            EXPECT_EQ(requests[i].head, fromFile.head) << content.left(20).toStdString();
            EXPECT_EQ(requests[i].body, fromFile.body) << content.left(20).toStdString();
        }
        // A boundary that also occurs in the picture would end its part too early. With "Quartz"
        // in the content the choice has to move on to "Zephyr"; without it the first candidate
        // stands.
        const bool holdsFirst = content.contains("Quartz");
        EXPECT_TRUE(fromFile.Header("Content-Type").endsWith(holdsFirst ? "Zephyr" : "Quartz"));
        EXPECT_TRUE(fromFile.body.contains("filename=\"picmove.jpg\""));
        EXPECT_TRUE(fromFile.body.contains(content));
    }
    // The source is not tied to one operation, so it is taken away here; otherwise later uploads
    // would keep getting the two fixed words.
    SetMultipartBoundarySource(nullptr);
}

// A file that cannot be opened is reported by an exception, as with a download that has nowhere to
// write. Trying again could not help, and the status alone would not tell the caller why.
TEST_F(HttpOpTest, AMultipartUploadOfAMissingFileRaisesToTheCaller) {
    CHttpOp op;
    QByteArray response;
    int32_t status = 0;
    try {
        op.PostMultipart(QStringLiteral("http://127.0.0.1:1/"), QString(), QStringLiteral("image"),
                         test::NewTempFolder() + QStringLiteral("missing.jpg"), {}, response, status);
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_CREATE_READING_FILE"));
    }
}

// ---- The shared session and HEAD checks.

TEST_F(HttpOpTest, CookiesOfOneOperationGoWithTheRequestsOfAnother) {
    // Only the login page sets a cookie, so a cookie on the other request can have come only from
    // the answer to the first operation.
    LoopbackHttpServer server([](const SRecordedRequest& request) {
        if (request.target.startsWith("/member/login.htm"))
            return HttpAnswer(200, "ok", true, "Set-Cookie: zvsession=abc123; Path=/\r\n");
        return HttpAnswer(200, "container");
    });
    CHttpOp login, container;
    QByteArray response;
    int32_t status = 0;
    login.Post(server.Url(QStringLiteral("/member/login.htm")), QString(), "a=1", response, status);
    container.Post(server.Url(QStringLiteral("/container?")), QString(), "tid=26", response, status);
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_TRUE(server.Requests()[0].Header("Cookie").isEmpty());
    EXPECT_EQ(server.Requests()[1].Header("Cookie"), "zvsession=abc123");
}

// Connections that have already made requests keep taking and sending the shared cookies: what one
// request's options set up for the cookies outlives the reset between requests.
TEST_F(HttpOpTest, CookiesGoOnWithLaterRequestsOfConnectionsInUse) {
    LoopbackHttpServer server([](const SRecordedRequest& request) {
        if (request.target.startsWith("/member/login.htm"))
            return HttpAnswer(200, "ok", true, "Set-Cookie: zvlater=def456; Path=/\r\n");
        return HttpAnswer(200, "page");
    });
    CHttpOp login, container;
    QByteArray response;
    int32_t status = 0;
    // Both operations make a request before any login, so the cookie arrives when their handles
    // have already been used and reset.
    login.Get(server.Url(QStringLiteral("/before")), QString(), response, status);
    container.Get(server.Url(QStringLiteral("/before")), QString(), response, status);
    login.Post(server.Url(QStringLiteral("/member/login.htm")), QString(), "a=1", response, status);
    login.Get(server.Url(QStringLiteral("/after")), QString(), response, status);
    container.Post(server.Url(QStringLiteral("/container?")), QString(), "tid=26", response, status);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    // Requests 0 to 2 are the two early pages and the login itself, all sent before the cookie was
    // known. Only zvlater is looked for, so other cookies in the shared jar would not disturb the
    // check.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(requests[i].Header("Cookie").contains("zvlater")) << i;
    // Request 3 comes from the operation that received the cookie, request 4 from the one that
    // only shares the jar.
    EXPECT_TRUE(requests[3].Header("Cookie").contains("zvlater=def456"));
    EXPECT_TRUE(requests[4].Header("Cookie").contains("zvlater=def456"));
}

// Emptying the jar (a log-out) takes the cookies from every operation: those made before, with
// connections in use, and those made after.
TEST_F(HttpOpTest, AnEmptiedCookieJarSendsNoCookieOfBefore) {
    LoopbackHttpServer server([](const SRecordedRequest& request) {
        if (request.target.startsWith("/member/login.htm"))
            return HttpAnswer(200, "ok", true, "Set-Cookie: zvgone=ghi789; Path=/\r\n");
        return HttpAnswer(200, "page");
    });
    CHttpOp login, container;
    QByteArray response;
    int32_t status = 0;
    // Puts the second operation's connection in use before the login, so the emptied jar has to
    // take effect on a handle that is not new.
    container.Get(server.Url(QStringLiteral("/before")), QString(), response, status);
    login.Post(server.Url(QStringLiteral("/member/login.htm")), QString(), "a=1", response, status);
    // Shows that the cookie really was being sent; without this step its absence afterwards would
    // prove nothing.
    container.Get(server.Url(QStringLiteral("/kept")), QString(), response, status);
    // Goes through the shared instance and not through one of the operations, as the jar belongs
    // to all of them.
    CInternetProtocols::instance()->ClearCookies();
    container.Get(server.Url(QStringLiteral("/after")), QString(), response, status);
    login.Get(server.Url(QStringLiteral("/after")), QString(), response, status);
    CHttpOp later;
    later.Get(server.Url(QStringLiteral("/after")), QString(), response, status);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[2].Header("Cookie"), "zvgone=ghi789");
    // Requests 3 to 5 come from the operation that had sent the cookie, the one that had received
    // it, and one made after the clearing.
    for (size_t i = 3; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].Header("Cookie").isEmpty()) << i;
}

TEST_F(HttpOpTest, HeadChecksAnswerWithoutRetries) {
    LoopbackHttpServer server([](const SRecordedRequest& request) {
        if (request.target == "/alive.jpg")
            return HttpAnswer(200, QByteArray(1234, 'x'));
        if (request.target == "/moved.jpg")
            return HttpAnswer(301, QByteArray(), true, "Location: /alive.jpg\r\n");
        return HttpAnswer(404, "gone");
    });
    CHttpOp op;
    EXPECT_EQ(op.CheckUrl(server.Url(QStringLiteral("/alive.jpg")), QString()), 1);
    // A redirect counts as alive because 301 is below 400. It is not followed, which the total of
    // five requests confirms.
    EXPECT_EQ(op.CheckUrl(server.Url(QStringLiteral("/moved.jpg")), QString()), 1);
    EXPECT_EQ(op.CheckUrl(server.Url(QStringLiteral("/gone.jpg")), QString()), 0);
    // This address and the ftp one after it fail before any request gets to the server, so they
    // add nothing to the count.
    EXPECT_EQ(op.CheckUrl(QStringLiteral("http://127.0.0.1:1/x.jpg"), QString()), 0);
    EXPECT_EQ(op.CheckUrl(QStringLiteral("ftp://127.0.0.1/x.jpg"), QString()), 0);
    int32_t length = -1;
    EXPECT_EQ(op.GetContentLength(server.Url(QStringLiteral("/alive.jpg")), QString(), length), 1);
    // The length comes from the answer's Content-Length header, as a HEAD request brings no body
    // whose bytes could be counted.
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(op.GetContentLength(server.Url(QStringLiteral("/gone.jpg")), QString(), length), 0);
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.method, "HEAD");
    // Three checks and two length queries reached the server, one request each: the 404 answers
    // were not tried again.
    EXPECT_EQ(server.RequestCount(), 5u);
    EXPECT_TRUE(nettest::Pauses().empty());
}

// A probe tells an address whose server says nothing is there from one that gave no such word: a time-out,
// a refused or cut-off connection and any other error status leave it unknown.
TEST_F(HttpOpTest, AProbeTakesOnlyA404Or410AsGone) {
    LoopbackHttpServer server([](const SRecordedRequest& request, test::CAnswerStream& out) {
        // 1500 ms without a byte is well beyond the 300 ms the client allows, so the client gives
        // up first.
        if (request.target == "/slow.jpg") {
            out.Pause(1500);
            return;
        }
        // The connection ends in the middle of a header. The status line had arrived with 200, yet
        // an incomplete head must not count as an answer.
        if (request.target == "/cut.jpg") {
            out.Send("HTTP/1.1 200 OK\r\nContent-");
            return;
        }
        // "/<status>.jpg"
        out.Send(HttpAnswer(request.target.mid(1, 3).toInt(), QByteArray()));
    });
    struct Case {
        QString url;
        CHttpOp::EUrlState state;
    };
    using S = CHttpOp::EUrlState;
    // Below 400 the address answers, 304 included. Only 404 and 410 say that nothing is there.
    // Everything else, from 403 to a connection that was never made, leaves the question open, so
    // a caller does not take a passing trouble for a missing picture.
    const Case cases[] = {
        {server.Url(QStringLiteral("/200.jpg")), S::Answers},
        {server.Url(QStringLiteral("/304.jpg")), S::Answers},
        {server.Url(QStringLiteral("/404.jpg")), S::Gone},
        {server.Url(QStringLiteral("/410.jpg")), S::Gone},
        {server.Url(QStringLiteral("/403.jpg")), S::Unknown},
        {server.Url(QStringLiteral("/500.jpg")), S::Unknown},
        {server.Url(QStringLiteral("/503.jpg")), S::Unknown},
        {server.Url(QStringLiteral("/cut.jpg")), S::Unknown},
        // Last of the server's: it keeps the server busy past the client's deadline.
        {server.Url(QStringLiteral("/slow.jpg")), S::Unknown},
        {QStringLiteral("http://127.0.0.1:1/x.jpg"), S::Unknown},
        {QStringLiteral("ftp://127.0.0.1/x.jpg"), S::Unknown},
    };
    CHttpOp op;
    // Short limits keep the slow case quick while leaving a loopback server ample time for the
    // others.
    op.SetConnectTimeout(300);
    op.SetSendTimeout(300);
    op.SetReceiveTimeout(300);
    for (const Case& c : cases) {
        EXPECT_EQ(op.ProbeUrl(c.url, QString()), c.state) << c.url.toStdString();
        // The same address through the simpler check, which knows only yes and no: Gone and
        // Unknown both become 0, so its 0 is no proof that the picture is missing.
        EXPECT_EQ(op.CheckUrl(c.url, QString()), c.state == S::Answers ? 1 : 0) << c.url.toStdString();
    }
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.method, "HEAD");
    EXPECT_TRUE(nettest::Pauses().empty());
}

TEST_F(HttpOpTest, TimeOutsCanBeSetAtAnyTime) {
    LoopbackHttpServer server([](const SRecordedRequest&) { return HttpAnswer(200, "ok"); });
    CHttpOp op;
    // Zero must not turn into a deadline that has already passed: the request that follows still
    // has to get its 200.
    op.SetConnectTimeout(0);
    op.SetSendTimeout(0);
    op.SetReceiveTimeout(0);
    QByteArray response;
    int32_t status = 0;
    op.Get(server.Url(QStringLiteral("/")), QString(), response, status);
    EXPECT_EQ(status, 200);
    // Changed on an operation that has already made a request; the next request must work with the
    // new values.
    EXPECT_NO_THROW(op.SetConnectTimeout(60000));
    EXPECT_NO_THROW(op.SetSendTimeout(60000));
    EXPECT_NO_THROW(op.SetReceiveTimeout(1));
    op.Get(server.Url(QStringLiteral("/")), QString(), response, status);
    EXPECT_EQ(status, 200);
}

TEST_F(HttpOpTest, TheSessionIdIsPlainState) {
    CHttpOp op;
    EXPECT_TRUE(op.GetSessionId().isEmpty());
    op.SetSessionId(QStringLiteral("6200d1ea"));
    EXPECT_EQ(op.GetSessionId(), QStringLiteral("6200d1ea"));
    // No server runs in this test: both calls return 0 without one, whatever name and password are
    // given.
    EXPECT_EQ(op.Login(QStringLiteral("n"), QStringLiteral("p")), 0);
    EXPECT_EQ(op.Logout(), 0);
}

// ---- Streams.

TEST_F(HttpOpTest, StreamsMoveBytesInPieces) {
    const QByteArray text = "0123456789";
    CHttpOp::StringASource source(text);
    char buffer[16] = {};
    EXPECT_EQ(source.GetLength(), 10);
    EXPECT_EQ(source.Read(buffer, 4), 4);
    // Asks for more than is left and gets the remaining 6 of 10 bytes. The count is larger than
    // the buffer, so the call relies on Read never copying beyond the end of the source.
    EXPECT_EQ(source.Read(buffer, 100), 6);
    EXPECT_EQ(QByteArray(buffer, 6), "456789");
    // Zero marks the end of the source and is repeatable only until Rewind, which starts it over
    // for another try.
    EXPECT_EQ(source.Read(buffer, 100), 0);
    source.Rewind();
    EXPECT_EQ(source.Read(buffer, 3), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "012");

    // The target writes straight into this array, so the old content stays until Reset empties it.
    QByteArray sink = "old";
    CHttpOp::StringATarget target(sink);
    target.Reset();
    // Makes room without changing the size: the bytes written next start at the front, and the
    // result is "abcd" with nothing before it.
    target.Reserve(1000);
    EXPECT_GE(sink.capacity(), 1000);
    target.Write("ab", 2);
    target.Write("cd", 2);
    EXPECT_EQ(sink, "abcd");

    const QString path = test::NewTempFolder() + QStringLiteral("target.bin");
    test::WriteBytes(path, "previous content");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Works on the descriptor of the QFile opened above, so that object has to stay open for as
    // long as the target writes.
    CHttpOp::FileTarget fileTarget(file.handle(), path);
    // Has to cut the file as well as go back to its start. Otherwise the 16 old bytes would be
    // overwritten only in part, leaving "wxyzious content".
    fileTarget.Reset();
    fileTarget.Reserve(4);
    fileTarget.Write("wxyz", 4);
    // Closed before the file is read back by its path, so the check sees the finished content.
    file.close();
    EXPECT_EQ(test::ReadBytes(path), "wxyz");

    CHttpOp::FileSource fileSource(path);
    EXPECT_EQ(fileSource.GetLength(), 4);
    EXPECT_EQ(fileSource.Read(buffer, 2), 2);
    // After two of the four bytes have been read, going back must make all four available again; a
    // repeated upload of a file depends on this.
    fileSource.Rewind();
    EXPECT_EQ(fileSource.Read(buffer, 16), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "wxyz");
}

}  // namespace
