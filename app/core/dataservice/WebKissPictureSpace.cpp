/*
 * Passes picture-space requests to the controller and hands the answers out. A picture's deletion
 * can be checked on the service's own controller or on a second one that takes over its session
 * and login nick. Both ways share one rule for reading the answer, and the second is offered when
 * both controllers speak HTTP.
 */
#include "app/core/dataservice/WebKiss.h"

#include "app/core/dataservice/ResultCodes.h"
#include "app/core/dataservice/WebKissController.h"
#include "common/NetworkCfg.h"

void CWebKiss::UploadPictureToSpace(const ZopSpaceUploadRequest& request, int64_t& pictureId, QString& pictureUrl,
                                    int64_t& size, QString& code, QString& message) {
    ZopPictureResult result;
    m_controller->UploadPictureToSpace(request, result, code, message);
    if (!IsSuccessCode(code))
        return;
    // The outputs are written after a success alone, so a refused upload leaves the caller's
    // values as they were.
    pictureId = result.picture_id;
    pictureUrl = result.picture_path;
    size = result.sizes;
}

void CWebKiss::DeleteSpacePictures(const QString& pictureIds, QString& code, QString& message) {
    bool deleted = false;
    m_controller->DeleteSpacePictures(pictureIds, deleted, code, message);
}

void CWebKiss::GetPictureSpaceInfo(const QString& fields, int64_t& total, int64_t& left, QString& code,
                                   QString& message) {
    ZopSpaceInfoRequest request;
    request.fields = fields;
    request.serv_code = GetNetworkCfg()->ZOPServer.ZOPAppSeviceSpace;
    ZopServiceTimes times;
    m_controller->GetUserSpaceInfo(request, times, code, message);
    if (!IsSuccessCode(code))
        return;
    total = times.total;
    left = times.left;
}

void CWebKiss::GetPictureCategories(std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                                    QString& message) {
    // Read into a list of its own, then appended: the caller's earlier entries stay, and a refused
    // request adds nothing.
    std::vector<ZopPictureCategoryRecord> answered;
    m_controller->GetPictureCategories(answered, code, message);
    if (IsSuccessCode(code))
        categories.insert(categories.end(), answered.begin(), answered.end());
}

namespace {

// The answer a picture's record gives: deleted when the service answered and its status is empty or
// "deleted".
bool IsPictureDeletedOn(CWebKissController& controller, const QString& pictureId, QString& code, QString& message) {
    QString status;
    controller.GetPicture(pictureId, status, code, message);
    // The code has to be tested along with the status: a failed request can leave the status
    // empty, which would otherwise read as deleted.
    return IsZopSuccessCode(code) && (status.isEmpty() || status == QLatin1String("deleted"));
}

// A controller of its own beside the service's, on the service's session.
class CPictureCheckConnection : public IPictureCheckConnection {
public:
    explicit CPictureCheckConnection(CWebKissController& service) : m_service(service) { TakeSession(); }
    // Takes the session and nick as they are at the time of the call. After the service logs in
    // anew, this must be called again, or the checks go on with the earlier session.
    void TakeSession() override {
        m_own.SetSessionId(m_service.GetSessionId(true), true);
        m_own.SetLoginNick(m_service.GetLoginNick());
    }
    bool IsPictureDeleted(const QString& pictureId, QString& code, QString& message) override {
        return IsPictureDeletedOn(m_own, pictureId, code, message);
    }
    bool SpeaksHttpOnly() { return m_own.GetCommunicator().GetMode() == CCommunicator::ModeHttp; }

private:
    // Held by reference: the service's controller must outlive this connection, as each
    // TakeSession reads from it.
    CWebKissController& m_service;
    CWebKissController m_own;
};

}  // namespace

bool CWebKiss::IsPictureDeleted(const QString& pictureId, QString& code, QString& message) {
    return IsPictureDeletedOn(*m_controller, pictureId, code, message);
}

// Gives the caller a connection to own, or null when the checks have to stay on the service's own
// controller, so the result must be tested before use.
std::unique_ptr<IPictureCheckConnection> CWebKiss::OpenPictureCheckConnection() {
    if (m_controller->GetCommunicator().GetMode() != CCommunicator::ModeHttp)
        return nullptr;
    auto connection = std::make_unique<CPictureCheckConnection>(*m_controller);
    // Both read the same settings; should they differ, the checks stay on this service's connection.
    if (!connection->SpeaksHttpOnly())
        return nullptr;
    return connection;
}
