#include "app/core/dataservice/WebKiss.h"

#include "app/core/dataservice/WebKissController.h"
#include "common/NetworkCfg.h"

void CWebKiss::UploadPictureToSpace(const ZopSpaceUploadRequest& request, int64_t& pictureId, QString& pictureUrl,
                                    int64_t& size, QString& code, QString& message) {
    ZopPictureResult result;
    m_controller->UploadPictureToSpace(request, result, code, message);
    if (!IsSuccessCode(code))
        return;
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
    std::vector<ZopPictureCategoryRecord> answered;
    m_controller->GetPictureCategories(answered, code, message);
    if (IsSuccessCode(code))
        categories.insert(categories.end(), answered.begin(), answered.end());
}

bool CWebKiss::IsPictureDeleted(const QString& pictureId, QString& code, QString& message) {
    return IsPictureDeleted(*m_controller, pictureId, code, message);
}

bool CWebKiss::IsPictureDeleted(CWebKissController& connection, const QString& pictureId, QString& code,
                                QString& message) {
    QString status;
    connection.GetPicture(pictureId, status, code, message);
    return IsSuccessCode(code) && (status.isEmpty() || status == QLatin1String("deleted"));
}

std::unique_ptr<CWebKissController> CWebKiss::OpenPictureCheckConnection() {
    if (m_controller->GetCommunicator().GetMode() != CCommunicator::ModeHttp)
        return nullptr;
    auto connection = std::make_unique<CWebKissController>();
    // Both read the same settings; should they differ, the checks stay on this service's connection.
    if (connection->GetCommunicator().GetMode() != CCommunicator::ModeHttp)
        return nullptr;
    TakeSession(*connection);
    return connection;
}

void CWebKiss::TakeSession(CWebKissController& connection) {
    connection.SetSessionId(m_controller->GetSessionId(true), true);
    connection.SetLoginNick(m_controller->GetLoginNick());
}
