/*
 * Sends the description uploader's volume report to an HTTP server in the same process and checks
 * what arrives there and what the caller is told. Each test starts the service, points the network
 * configuration at its port, calls RequestPicMoveVolume and then reads the recorded posts. The
 * secret and the address travel through process-wide configuration holders, so both must be in
 * place before that call. Posts are recorded on the server's thread and read on the test's, hence
 * the lock around them.
 */
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/dataservice/PicMoveConfig.h"

#include "Network/HttpOp.h"
#include "common/NetworkCfg.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kDescPicVolumeSecret = QStringLiteral("pixel_ledger_407");

// Installed as the pause between HTTP tries: it returns at once, so a test that meets repeated
// tries does not wait for them.
void DescPicNoPause(uint32_t) {}

// The volume service on 127.0.0.1: records every post and answers with the scripted statuses in turn
// (the last one repeats).
class DescPicVolumeService {
public:
    // The list needs at least one answer, since the handler takes an index from its size. The
    // handler is registered before the server starts, and the constructor returns once the server
    // runs or after 5000 short waits.
    explicit DescPicVolumeService(std::vector<std::pair<int, std::string>> answers) : m_answers(std::move(answers)) {
        m_server.Post("/picture/pmove/picture_move_volume.htm",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard<std::mutex> guard(m_lock);
                          m_bodies.push_back(req.body);
                          m_contentTypes.push_back(req.get_header_value("Content-Type"));
                          // The body is already stored, so the size is this post's number, counted
                          // from 1. With two answers the first post takes index min(1, 2) - 1 = 0
                          // and the third min(3, 2) - 1 = 1.
                          const auto& answer = m_answers[std::min(m_bodies.size(), m_answers.size()) - 1];
                          res.status = answer.first;
                          res.set_content(answer.second, "text/plain");
                      });
        m_server.set_read_timeout(5, 0);
        m_server.set_write_timeout(5, 0);
        // The system picks a free port. Binding before the thread starts means m_port is settled
        // by the time Url() reads it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only reaches a server that is listening already.
        for (int waited = 0; !m_server.is_running() && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes the listening call return, and only then can join() finish. Destroying a thread
    // that is still joinable would end the process.
    ~DescPicVolumeService() {
        m_server.stop();
        m_thread.join();
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/picture/pmove/picture_move_volume.htm").arg(m_port);
    }
    std::vector<std::string> Bodies() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bodies;
    }
    // Uses at(), so asking for a post that did not arrive throws instead of reading past the list.
    std::string ContentType(size_t i) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_contentTypes.at(i);
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_lock;
    std::vector<std::pair<int, std::string>> m_answers;
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_contentTypes;
};

class DescPictureVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        SetHttpRetryPause(&DescPicNoPause);
        UseSecret(kDescPicVolumeSecret);
    }
    // The pause and the configuration holder are shared by the whole process, so neither the
    // test's function nor its secret may stay behind.
    void TearDown() override {
        SetHttpRetryPause(nullptr);
        CAutoLoadConfigIni<CPicMoveConfig>::instance().Reset(new CPicMoveConfig());
    }
    // Installs a whole new configuration with only the secret set. It may be called again in the
    // middle of a test to change the secret for the next report.
    static void UseSecret(const QString& secret) {
        auto* config = new CPicMoveConfig();
        config->PicMove.VolumeSecret = secret;
        CAutoLoadConfigIni<CPicMoveConfig>::instance().Reset(config);
    }
    // Works on a copy of the present network settings, so everything but the address and the retry
    // setting stays as it was.
    static void PointAt(const DescPicVolumeService& service) {
        auto* cfg = new CNetworkCfg(*GetNetworkCfg());
        cfg->ZOPServer.PicMoveIncrementUrl = service.Url();
        cfg->AuctionWSServer.ZopRetryTimes = 1;
        CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
    }
    // Splits the body at '&' and each pair at its first '=', then undoes the percent escapes of
    // the value. A repeated name would overwrite the earlier one, so the size counts distinct
    // names.
    static std::map<QString, QString> Fields(const std::string& body) {
        std::map<QString, QString> fields;
        for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
            const qsizetype equals = pair.indexOf('=');
            fields[QString::fromLatin1(pair.left(equals))] = QUrl::fromPercentEncoding(pair.mid(equals + 1));
        }
        return fields;
    }
};

TEST_F(DescPictureVolumeTest, TheReportIsSignedWithTheServicesSecretAndAnsweredOk) {
    DescPicVolumeService service({{200, "OK"}});
    PointAt(service);
    CDescPictureUploader uploader(nullptr);
    EXPECT_TRUE(uploader.RequestPicMoveVolume(123456, QStringLiteral("卖家1001")));

    const std::vector<std::string> bodies = service.Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Fields in their order, values escaped as UTF-8.
    EXPECT_TRUE(
        QByteArray::fromStdString(bodies[0]).startsWith("user_id=%E5%8D%96%E5%AE%B61001&volume=123456&timestamp="));
    EXPECT_EQ(service.ContentType(0), "application/x-www-form-urlencoded");
    const std::map<QString, QString> fields = Fields(bodies[0]);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields.at(QStringLiteral("user_id")), QStringLiteral("卖家1001"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(fields.at(QStringLiteral("timestamp")))
                    .hasMatch());
    // The signature, computed here the service's way.
    const QByteArray signed_ =
        kDescPicVolumeSecret.toLatin1() +
        (QStringLiteral("user_id卖家1001volume123456timestamp") + fields.at(QStringLiteral("timestamp"))).toUtf8();
    // The hash covers the secret and then each name followed directly by its value, with no
    // separators. The Base64 text is upper-cased as well, so it can be compared but no longer
    // decoded.
    const QByteArray expected =
        QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex().toUpper().toBase64().toUpper();
    EXPECT_EQ(fields.at(QStringLiteral("sign")), QString::fromLatin1(expected));
    // MD5 gives 16 bytes, which are 32 hex digits. Base64 writes 4 characters for every 3 bytes
    // begun: 11 groups, so 44 characters.
    EXPECT_EQ(fields.at(QStringLiteral("sign")).size(), 44);
}

// The return value alone would not show that nothing was posted, so the recorded bodies are
// checked after both refusals.
TEST_F(DescPictureVolumeTest, NothingIsSentForNoVolumeOrWithoutTheSecret) {
    DescPicVolumeService service({{200, "ok"}});
    PointAt(service);
    CDescPictureUploader uploader(nullptr);
    EXPECT_FALSE(uploader.RequestPicMoveVolume(0, QStringLiteral("1001")));
    UseSecret(QString());
    EXPECT_FALSE(uploader.RequestPicMoveVolume(10, QStringLiteral("1001")));
    EXPECT_TRUE(service.Bodies().empty());
}

TEST_F(DescPictureVolumeTest, AReportIsPostedOnceWhateverItsAnswerAndOnlyOkCounts) {
    // The service adds each report to a count: a refused or unanswered one is dropped, never sent again,
    // with the transport's own tries on.
    struct SCase {
        int status;
        const char* body;
        bool counted;
    };
    // "okay" with status 200 shows that the whole body has to match, not just its beginning.
    for (const SCase& c :
         {SCase{503, "busy", false}, SCase{500, "error", false}, SCase{200, "okay", false}, SCase{200, "ok", true}}) {
        // The second answer is a good one: a repeated post would turn a failing case into a
        // success as well as raise the number of bodies to 2.
        DescPicVolumeService service({{c.status, c.body}, {200, "ok"}});
        PointAt(service);
        CDescPictureUploader uploader(nullptr);
        EXPECT_EQ(uploader.RequestPicMoveVolume(5, QStringLiteral("1001")), c.counted) << c.status << c.body;
        EXPECT_EQ(service.Bodies().size(), 1u) << c.status << c.body;
    }
}

}  // namespace
