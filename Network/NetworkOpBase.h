#pragma once
// The request operation through which the communicator drives either transport: the HTTP operation
// (CHttpOp) or the product-server operation that tunnels requests through the product-server client.
//
// Urls, extra headers, file paths, names and session ids are UTF-16 texts; bodies, text-field values and
// answers are narrow byte strings; the status is an HTTP status (or what the product server reports).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

#include "Network/ZopParamMap.h"  // Utf16CodeUnitLess

// The text fields of a multipart request, in name order (UTF-16 code units): name to narrow value.
using ZopMultipartParams = std::map<QString, QByteArray, Utf16CodeUnitLess>;

// The handler of the product server's pushed texts (and of the text "连接断开" when its connection is lost).
using ZopNotifyHandler = void (*)(const QString& text);

class CNetworkOpBase {
public:
    virtual ~CNetworkOpBase() = default;

    virtual const QString& GetSessionId() = 0;
    virtual void SetSessionId(const QString& sessionId) = 0;
    virtual void Post(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                      int32_t& status) = 0;
    // One ZOP request; nonzero when the operation reached the other side and got an answer it accepts.
    virtual int32_t Send(const QString& url, const QString& extraHeader, const QByteArray& body, QByteArray& response,
                         int32_t& status) = 0;
    // Whether the request of the last failed Send may have reached the server (and been carried out):
    // true unless the operation knows that it never left. A failed send of a request that must arrive
    // once is not repeated over another transport when it may have arrived.
    virtual bool LastSendMayHaveArrived() const { return true; }
    virtual void PostMultipart(const QString& url, const QString& extraHeader, const QString& fileFieldName,
                               const QString& filePath, const ZopMultipartParams& textFields, QByteArray& response,
                               int32_t& status) = 0;
    virtual void Download(const QString& url, const QString& extraHeader, const QString& filePath, int32_t& status) = 0;
    virtual void Get(const QString& url, const QString& extraHeader, QByteArray& response, int32_t& status) = 0;
    virtual void SetNotifyHandler(ZopNotifyHandler handler) = 0;
    // 0 when logged in.
    virtual int32_t Login(const QString& nick, const QString& password) = 0;
    virtual int32_t Logout() = 0;
};
