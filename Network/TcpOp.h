#pragma once
// The product-server operation of the communicator: it tunnels ZOP requests through the product-server
// client, logs the member in to the product server and hands pushed notifications to a handler. It comes
// with the product-server client, which installs its factory at start-up. Until one is installed the
// communicator gets CAbsentTcpOp, which behaves like a product server that cannot be reached: in the
// mixed transport mode every request then goes by HTTP.

#include "Network/NetworkOpBase.h"

#include <functional>
#include <memory>

using TcpOpFactory = std::function<std::unique_ptr<CNetworkOpBase>()>;

// Installs the factory of the product-server operation for communicators made from now on; an empty
// factory goes back to CAbsentTcpOp.
void InstallTcpOpFactory(TcpOpFactory factory);

// A new product-server operation from the installed factory, or a CAbsentTcpOp.
std::unique_ptr<CNetworkOpBase> CreateTcpOp();

class CAbsentTcpOp : public CNetworkOpBase {
public:
    const QString& GetSessionId() override { return m_sessionId; }
    void SetSessionId(const QString& sessionId) override { m_sessionId = sessionId; }
    // Not logged in: nothing is sent, the status is 0.
    int32_t Send(const QString&, const QString&, const QByteArray&, QByteArray&, int32_t& status) override {
        status = 0;
        return 0;
    }
    // Form posts, multipart uploads, downloads and GET requests always go by HTTP.
    void Post(const QString&, const QString&, const QByteArray&, QByteArray&, int32_t&) override {}
    void PostMultipart(const QString&, const QString&, const QString&, const QString&, const ZopMultipartParams&,
                       QByteArray&, int32_t&) override {}
    void Download(const QString&, const QString&, const QString&, int32_t&) override {}
    void Get(const QString&, const QString&, QByteArray&, int32_t&) override {}
    void SetNotifyHandler(ZopNotifyHandler) override {}
    // No login result ever arrives.
    int32_t Login(const QString&, const QString&) override { return 1; }
    int32_t Logout() override { return 1; }

private:
    QString m_sessionId;
};
