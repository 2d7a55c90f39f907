/*
 * Refreshes the reference data as a chain of requests: the general ones first, then the properties
 * and property values of a list of categories. Run checks the session, settles which categories
 * are meant and hands each request to Step, which sets the status text, makes the call, keeps a
 * failure's text, reports progress and spaces the calls. The first step that returns false ends
 * the run and leaves NotCompleted as it was. The status and message texts share one mutex, so they
 * can be read while the run writes them.
 */
#include "goodssync/UpdateDataRun.h"

#include "app/core/AppNotifier.h"
#include "app/core/UserCategoriesMgr.h"
#include "app/core/WebKissReference.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/TickCounter.h"
#include "goodssync/SyncPauses.h"
#include "goodssync/SyncWorker.h"

CUpdateDataRun::CUpdateDataRun(IWebKissReference& reference, bool fullUpdate, int64_t categoryId)
    : m_reference(reference), m_fullUpdate(fullUpdate), m_callerGaveId(categoryId != 0) {
    if (categoryId != 0)
        m_categoryIds.push_back(categoryId);
    // Stands until a failed step brings its own text, so a run that ends at the session check
    // still has a message.
    m_messageText = GetMainLanguage()->Strings.UpdatingFailedReasonError;
}

QString CUpdateDataRun::StatusText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_statusText;
}

QString CUpdateDataRun::MessageText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_messageText;
}

void CUpdateDataRun::SetMessageText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_messageText = text;
}

void CUpdateDataRun::SetStatusText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_statusText = text;
}

void CUpdateDataRun::Reach(int32_t progress) {
    Progress = progress;
    if (Checkpoint)
        Checkpoint(progress);
}

// False when the run was cancelled before or during the step, or when the call failed. A cancel
// during a successful call still lets its progress be reported.
bool CUpdateDataRun::Step(QString statusText, const std::function<void(QString& code, QString& message)>& call,
                          int32_t progress) {
    if (Cancel)
        return false;
    const uint32_t minDelay = GetNetworkCfg()->AuctionWSServer.UpdateDataMinDelay;
    CTickCounter started;
    // The rest of the pacing time since the call began: calls stay at least that far apart.
    const auto pace = [&] {
        const uint32_t elapsed = started.Elapsed();
        // With a delay of 1000 ms, a call of 300 ms is followed by a 700 ms wait; one of 1200 ms
        // by none, and the unsigned difference cannot wrap.
        if (elapsed < minDelay)
            SyncSleep(minDelay - elapsed);
        started.Start();
    };
    SetStatusText(statusText);
    QString failure;
    // Passing pace as the action before a repeat keeps the repeated call at its distance too.
    const int32_t result = RunSyncOperation(failure, call, pace);
    if (result != ServiceResultSuccess) {
        // A lost session keeps the general text: the session check has told the seller.
        if (result == ServiceResultFailure)
            SetMessageText(failure);
        return false;
    }
    Reach(progress);
    pace();
    return !Cancel;
}

void CUpdateDataRun::Run() {
    Progress = 0;
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    SetStatusText(strings.ProgressValidatingUser);
    if (!ValidateUserSession())
        return;

    std::vector<int64_t> memberIds;
    if (CUserCategoriesMgr* categories = GetUserCategoriesMgr())
        memberIds = categories->GetCategoryIds();
    // Without ids the general steps are the whole run and climb to 1000 themselves; with ids they
    // stop at 600 and leave the rest to the property steps.
    const bool noIds = !m_callerGaveId && memberIds.empty();
    const bool generalSteps = m_fullUpdate || !m_callerGaveId;
    const bool single = IsSingleCategory();
    const bool force = m_fullUpdate;

    if (generalSteps) {
        if (!Step(
                strings.ProgressUpdatingCategories,
                [&](QString& code, QString& message) { m_reference.UpdateCategories(code, message, force); },
                noIds ? 700 : 200))
            return;
        if (!Step(
                strings.ProgressUpdatingShopCategories,
                [&](QString& code, QString& message) { m_reference.UpdateShopCategories(code, message, force); },
                noIds ? 900 : 400))
            return;
        if (!Step(
                strings.ProgressUpdatingPostPages,
                [&](QString& code, QString& message) { m_reference.UpdatePostPages(code, message, force); },
                noIds ? 1000 : 600))
            return;
        emit CAppNotifier::Instance().refreshDetail();
    }

    // A category given by the caller stays the only one, even in a full update.
    if (m_categoryIds.empty())
        m_categoryIds = memberIds;
    if (m_categoryIds.empty()) {
        NotCompleted = false;
        emit CAppNotifier::Instance().reloadGroupView();
        return;
    }
    const std::vector<int64_t> ids = m_categoryIds;
    const int32_t count = int32_t(ids.size());
    if (!Step(
            strings.ProgressUpdatingCategoryProperty,
            [&](QString& code, QString& message) {
                m_reference.UpdateCategoryProperties(ids.data(), count, code, message, force, single);
            },
            generalSteps ? 800 : 500))
        return;
    if (!Step(
            strings.ProgressUpdatingCategoryPropertyValue,
            [&](QString& code, QString& message) {
                m_reference.UpdatePropertyValues(ids.data(), count, code, message, force, single);
            },
            1000))
        return;
    if (generalSteps)
        emit CAppNotifier::Instance().reloadGroupView();
    // Reached only when each step succeeded; a cancel during the last pause still leaves the flag
    // alone.
    NotCompleted = false;
}
