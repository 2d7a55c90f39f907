#pragma once
// The application core: the one process-wide object that holds the data service (CWebKiss) and the user
// centre (CUserCenter) for the whole run. Creating it installs both as the services every layer reaches
// (GetWebKiss, GetUserCenter and the foundation's hooks); destroying it removes them first.
//
// It also has a category the seller picks downloaded (CUserCategoriesMgr's downloader): the category's
// properties and values, on a worker under the shared progress dialog, a failure told in a message box.
//
// The data service is made first, so that the user centre, which may close a member's stores through it,
// goes first at the end. Created and destroyed on the UI thread; workers only read the installed
// services while the program runs.

#include <cstdint>
#include <memory>

class CUserCenter;
class CWebKiss;
class IUserCenter;
class IWebKiss;

class CAppCore {
public:
    CAppCore();
    ~CAppCore();
    CAppCore(const CAppCore&) = delete;
    CAppCore& operator=(const CAppCore&) = delete;

    IWebKiss* GetWebKiss() const;
    IUserCenter* GetUserCenter() const;

private:
    // In this order: the user centre is destroyed before the data service.
    std::unique_ptr<CWebKiss> m_webKiss;
    std::unique_ptr<CUserCenter> m_userCenter;
};

// Makes the core and installs its services; a second call does nothing.
void CreateAppCore();
// Removes the services, destroys the user centre (every member still logged in closes its data) and then
// the data service; nothing without a core.
void DestroyAppCore();
// The core; null before CreateAppCore and after DestroyAppCore.
CAppCore* GetAppCore();
