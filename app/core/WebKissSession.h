#pragma once
// The data service's face for the member's session: the product-server login, the marketplace login with
// its check code and second verification, the member's user info and shop services, the service checks
// and the product server's pushes. Results and threads as for the whole data service (app/core/WebKiss.h):
// synchronous calls on the calling thread, mostly a worker; the result classification and the server
// time come with every face (common/ServiceHooks.h).

#include "Network/LoginResult.h"
#include "common/ServiceHooks.h"

#include <QString>

#include <cstdint>

class IWebKissSession : public virtual IDataServiceHooks {
public:
    // The product server's login with the login password hash: 0 logged in; 1 without doing anything in
    // the HTTP-only transport mode.
    virtual int32_t LoginProductServer(const QString& nick, const QString& passwordHash) = 0;
    virtual int32_t LogoutProductServer() = 0;
    virtual bool IsCheckCodeNeeded(const QString& nick) = 0;
    // The login result (ELoginResult): LoginOk, 2 to 20 the login service's failure kinds
    // (LoginSecondVerification: the second verification is needed), LoginFailed for any other failure. A
    // plain password is hashed before it is sent.
    virtual int32_t ValidateUser(const QString& nick, const QString& password, const QString& checkCode,
                                 bool passwordIsHash, QString* message) = 0;
    // The login after the second verification, with its token; a login result as above.
    virtual int32_t SafeLogin(const QString& nick, const QString& token, QString* message) = 0;
    // Fills the record from the marketplace's user data and the shop services on success; any other code
    // leaves it untouched.
    virtual void GetUserInfo(const QString& nick, SUserInfo& info, QString& code, QString& message) = 0;
    // Stores the check-code picture at the path; nonzero when stored.
    virtual int32_t GetCheckCodeImage(const QString& filePath) = 0;
    // The suite of a service the member subscribed to.
    virtual void GetSuites(const QString& serviceCode, int32_t& suiteId, QString& code, QString& message) = 0;
    // Each sets or clears its bit of the member's MediaSupport (video 2, flash 4, picture space 1) by the
    // marketplace's service counters and gives the bit.
    virtual void CheckVideoService(bool& available) = 0;
    virtual void CheckFlashService(bool& available) = 0;
    virtual void CheckPictureSpaceService(bool& available) = 0;
    // Has the product server's pushes shown in the main window; once, at start-up.
    virtual void RegisterZopNotifyHandler() = 0;

    ~IWebKissSession() override = default;
};

// The installed data service's session face; null until one is installed.
IWebKissSession* GetWebKissSession();
