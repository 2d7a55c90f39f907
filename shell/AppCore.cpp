#include "shell/AppCore.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "maintenance/widgets/OldGoodsMigrationDlg.h"

namespace {

std::unique_ptr<CAppCore>& AppCoreHolder() {
    static std::unique_ptr<CAppCore> core;
    return core;
}

}  // namespace

CAppCore::CAppCore() : m_webKiss(std::make_unique<CWebKiss>()), m_userCenter(std::make_unique<CUserCenter>()) {
    InstallWebKiss(m_webKiss.get());
    InstallUserCenter(m_userCenter.get());
    // A member's goods store of an old layout is migrated at login with a progress dialog.
    InstallOldGoodsMigration();
}

CAppCore::~CAppCore() {
    UninstallOldGoodsMigration();
    // The goods synchronisation's feature installs the category downloader with the main window.
    CUserCategoriesMgr::InstallCategoryDownloader(nullptr);
    InstallUserCenter(nullptr);
    InstallWebKiss(nullptr);
    m_userCenter.reset();
    m_webKiss.reset();
}

IWebKiss* CAppCore::GetWebKiss() const { return m_webKiss.get(); }

IUserCenter* CAppCore::GetUserCenter() const { return m_userCenter.get(); }

void CreateAppCore() {
    if (!AppCoreHolder())
        AppCoreHolder() = std::make_unique<CAppCore>();
}

void DestroyAppCore() { AppCoreHolder().reset(); }

CAppCore* GetAppCore() { return AppCoreHolder().get(); }
