#include "shell/AppCore.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/dataservice/WebKiss.h"
#include "app/widgets/ProcessDlg.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"
#include "maintenance/widgets/OldGoodsMigrationDlg.h"

namespace {

std::unique_ptr<CAppCore>& AppCoreHolder() {
    static std::unique_ptr<CAppCore> core;
    return core;
}

}  // namespace

void DownloadPickedCategory(IWebKissReference& webKiss, int64_t categoryId) {
    const auto catalogue = GetMainLanguage();
    QString code, message;
    ProcessDlg dialog;
    dialog.SetTitle(catalogue->Strings.ProgressUpdatingCategoryProperty);
    const bool ran = dialog.RunWorker([&](CWorkerProgress& progress) {
        const int64_t ids[] = {categoryId};
        webKiss.UpdateCategoryProperties(ids, 1, code, message, false, true);
        progress.SetPercent(50);
        QString valuesCode, valuesMessage;
        webKiss.UpdatePropertyValues(ids, 1, valuesCode, valuesMessage, false, true);
        // The first failure is the one to tell.
        if (webKiss.IsSuccessCode(code)) {
            code = valuesCode;
            message = valuesMessage;
        }
        progress.SetPercent(100);
    });
    // A worker that ended by an exception was reported when the dialog closed.
    if (ran && !webKiss.IsSuccessCode(code))
        ShowMessageBox(nullptr, message.isEmpty() ? code : message, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::Ok, EMsgIcon::Warning);
}

CAppCore::CAppCore() : m_webKiss(std::make_unique<CWebKiss>()), m_userCenter(std::make_unique<CUserCenter>()) {
    InstallWebKiss(m_webKiss.get());
    InstallUserCenter(m_userCenter.get());
    CUserCategoriesMgr::InstallCategoryDownloader(
        [webKiss = m_webKiss.get()](int64_t categoryId) { DownloadPickedCategory(*webKiss, categoryId); });
    // A member's goods store of an old layout is migrated at login with a progress dialog.
    InstallOldGoodsMigration();
}

CAppCore::~CAppCore() {
    UninstallOldGoodsMigration();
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
