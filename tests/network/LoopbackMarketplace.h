#pragma once
// A scripted marketplace on the loopback HTTP server for the controller's tests: the login service
// (timestamp, check-code question and picture, login, safe login), the session container and the ZOP
// gateway with zanvel.time.get. It checks request signatures on its own (from the application secret,
// without the controller's code) and issues a new session for every login. The live tests run the same
// flows against the stand-in marketplace; these keep the controller's unit tests self-contained.

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace test {

inline const QString kTestAppKey = QStringLiteral("TEST_APP_KEY_01XYZ");
inline const QString kTestAppSecret = QStringLiteral("{8F3A2C1B9D7E4F60a1b2c3d4e5f60718}");

// Installs the test application's key and secret.
void UseTestApp(const QString& key = kTestAppKey, const QString& secret = kTestAppSecret);

// A form body split into its fields, values percent-decoded and read as UTF-8 (ZOP bodies) or in the
// ANSI code page (login forms).
std::map<QString, QString> DecodeForm(const QByteArray& body, bool utf8);

// The text fields of a multipart/form-data request (values read as UTF-8 when they are valid UTF-8, else
// in the ANSI code page) and the names of its file parts; empty when the body is not well formed.
std::map<QString, QString> DecodeMultipartFields(const SRecordedRequest& request,
                                                 std::vector<QString>* fileParts = nullptr);

// The parameters of a gateway request, URL-encoded or multipart.
std::map<QString, QString> GatewayParams(const SRecordedRequest& request);

// The signature of a parameter set, computed the marketplace's way.
QString MarketplaceSign(const std::map<QString, QString>& params, const QString& secret = kTestAppSecret);

class LoopbackMarketplace {
public:
    struct Script {
        QByteArray loginTimeAnswer = "{\"time\":\"1299000000000\"}";
        QByteArray needCodeAnswer = "{\"needcode\":false}";
        QByteArray loginAnswer = "ok";
        QByteArray safeLoginAnswer = "ok";
        bool breakContainerSign = false;
        QByteArray containerSessionSuffix;  // appended to the issued session in the answer (e.g. "\r\n")
        int gatewayStatus = 200;
        int expiredCode = 27;
        QString serverTime = QStringLiteral("2011-03-01 08:30:05");
        // Answers the gateway's methods other than zanvel.time.get once signature and session passed:
        // the method's answer body from its parameters. Without it they are refused as unknown.
        std::function<QByteArray(const QString& method, const std::map<QString, QString>& params)> methods;
    };

    LoopbackMarketplace();

    // Points the login and ZOP addresses of network.ini here, with the transport mode.
    void UseSettings(const char* networkType = "2");

    Script& GetScript() { return m_script; }
    // The session that the gateway accepts ("" until the first login).
    QString ValidSession();
    // Makes the current session invalid, as the marketplace does when it expires.
    void ExpireSession();

    // The requests to paths that start with the prefix, in order.
    std::vector<SRecordedRequest> Requests(const QByteArray& pathPrefix) const;
    size_t Count(const QByteArray& pathPrefix) const { return Requests(pathPrefix).size(); }
    // The decoded parameters of the gateway requests of one method (every method when empty), in order.
    std::vector<std::map<QString, QString>> GatewayCalls(const QString& method = QString()) const;
    QString Url(const QString& path) const { return m_server.Url(path); }

private:
    QByteArray Answer(const SRecordedRequest& request);
    QByteArray Gateway(const SRecordedRequest& request);

    Script m_script;
    std::mutex m_lock;
    int m_logins = 0;
    QString m_validSession;
    LoopbackHttpServer m_server;
};

}  // namespace test
