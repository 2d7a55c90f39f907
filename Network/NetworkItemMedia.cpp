// Item pictures and videos and the picture space: link an uploaded picture to an item, delete an item
// picture, upload a file as an item picture (renewing an expired session once), attach and detach item
// videos, ask whether a picture still exists, and in the picture space upload, delete, list the
// categories and read the quota. The two uploads are multipart requests without session_uid and lang.

#include "Network/NetworkController.h"

#include "common/NetworkCfg.h"
#include "platform/AnsiCodec.h"

namespace {

using HttpTexts = error_msgs_detail::SHttpController;

// The signature is added under this name only after the sign base has been built, so the field
// never becomes part of the text it signs.
const QString kSign = QStringLiteral("sign");

// "0" stands for a picture without a marketplace id when it is linked.
bool HasPictureId(const QString& id) { return !id.isEmpty() && id != u"0"; }

}  // namespace

// Links a picture the marketplace already has, so request.path is sent as the pic_path parameter
// and no file is read. A transport status other than 200 raises inside SendZopRequest before the
// converter runs, which leaves result, code and message as the caller passed them.
void CNetworkController::JointItemImage(const ZopItemImageRequest& request, ZopItemImageResult& result, QString& code,
                                        QString& message) {
    // Holding the reference for the whole call keeps the configuration object alive while the
    // method name chosen from it is in use.
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const bool property = request.propertyPicture != 0;
    const QString answer = SendZopRequest(
        property ? cfg->ZOPServer.ZOPImgUrlForSellProp : cfg->ZOPServer.ZOPImgUrlForGoods,
        [&](ZopParamMap& params) {
            // A new link carries no id: both an empty id and "0" leave the parameter out, while an
            // id such as "123" is sent.
            if (HasPictureId(request.id))
                params.Set(QStringLiteral("id"), request.id);
            // The two picture kinds exclude each other's parameter. A property picture names its
            // pid:vid pair and never carries is_major, even at position 0; a goods picture always
            // carries is_major, true at position 0 and false at position 2, for example.
            if (property)
                params.Set(QStringLiteral("properties"), request.properties);
            else
                params.Set(QStringLiteral("is_major"), request.position == 0);
            SetItemIdentity(params, request.iid, request.num_iid);
            params.Set(QStringLiteral("position"), request.position);
            params.Set(QStringLiteral("pic_path"), request.path);
        },
        QStringLiteral("HTTPCTLERR_ADD_IMG_URL"), &HttpTexts::AddImgUrl);
    m_converter.ParseItemImageJoint(answer, result, code, message);
}

// The same switch on propertyPicture as in linking picks the method, but the id is sent exactly as
// given, without the HasPictureId test. The caller therefore has to supply the marketplace id of
// the picture.
void CNetworkController::DeleteItemImage(const ZopItemImageRequest& request, ZopItemImageResult& result, QString& code,
                                         QString& message) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const QString answer = SendZopRequest(
        request.propertyPicture != 0 ? cfg->ZOPServer.ZOPPropImageDelete : cfg->ZOPServer.ZOPItemImageDelete,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("id"), request.id);
            SetItemIdentity(params, request.iid, request.num_iid);
        },
        QStringLiteral("HTTPCTLERR_Delete_Image"), &HttpTexts::DeleteImage);
    m_converter.ParseItemImageDelete(answer, result, code, message);
}

// Builds the multipart fields by hand, because the shared SendZopRequest produces a URL-encoded
// body and cannot carry a file. Every text field has to be in place before the signature is
// computed; a field added later would not be covered by it.
void CNetworkController::UploadItemImage(const ZopItemImageRequest& request, ZopItemImageResult& result, QString& code,
                                         QString& message) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    const bool property = request.propertyPicture != 0;
    ZopMultipartParams fields;
    AddMultipartSystemParams(property ? cfg->ZOPServer.ZOPPropImageUpdate : cfg->ZOPServer.ZOPItemImageUpdate, fields);
    // Only an empty id is left out here; the "0" rule of HasPictureId belongs to linking alone.
    if (!request.id.isEmpty())
        fields[QStringLiteral("id")] = platform::ToAnsi(request.id);
    if (property)
        fields[QStringLiteral("properties")] = platform::ToAnsi(request.properties);
    else if (request.position == 0)
        fields[QStringLiteral("is_major")] = "true";
    // Both identifiers may go out together. With an empty iid and num_iid 55 only num_iid=55 is
    // sent; with neither set the request names no item.
    if (!request.iid.isEmpty())
        fields[QStringLiteral("iid")] = platform::ToAnsi(request.iid);
    if (request.num_iid > 0)
        fields[QStringLiteral("num_iid")] = QByteArray::number(qlonglong(request.num_iid));
    fields[QStringLiteral("position")] = QByteArray::number(request.position);

    // The sign base joins each name directly to its value in the container's iteration order,
    // without separators, so position 2 contributes "position2". The values are decoded from the
    // ANSI code page again because Sign takes text and does its own UTF-8 encoding.
    QString signBase;
    for (const auto& [name, value] : fields)
        signBase += name + platform::FromAnsi(value);
    // The signature is 32 hexadecimal digits, so the Latin-1 conversion loses nothing.
    fields[kSign] = Sign(signBase).toLatin1();

    const QString answer =
        PostZopMultipart(cfg->ZOPServer.ZOPUploadImageName, request.path, fields, &CNetworkController::OnPostFileResult,
                         QStringLiteral("HTTPCTLERR_Update_Image"), &HttpTexts::UpdateImage);
    m_converter.ParseItemImageUpload(answer, result, code, message);
}

// Return value 1 asks the transport to send the upload again, 0 accepts the answer as it is. It is
// static so that it can be passed as a plain callback, with the controller handed in as an
// argument.
int32_t CNetworkController::OnPostFileResult(const QString& answer, ZopMultipartParams& textFields,
                                             CNetworkController* controller) {
    if (!controller || !controller->RenewExpiredSession(answer))
        return 0;
    // The renewal must come first, since re-signing takes the current session. The fields are
    // changed in place, so the resend carries the new session, timestamp and signature.
    controller->ResignMultipartParams(textFields);
    return 1;
}

void CNetworkController::AddItemVideo(const ZopItemVideoRequest& request, ZopVideoResult& result, QString& code,
                                      QString& message) {
    // The temporary configuration reference lives until the end of this full expression, so the
    // method name stays valid for the whole request.
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPAddVideoForGood,
        [&](ZopParamMap& params) {
            SetItemIdentity(params, request.iid, request.num_iid);
            params.Set(QStringLiteral("video_id"), request.video_id);
            // The item video's own id goes out only when above 0; with 0 the request carries just
            // the item and video_id.
            if (request.id > 0)
                params.Set(QStringLiteral("id"), request.id);
        },
        QStringLiteral("HTTPCTLERR_Update_Good"), &HttpTexts::AddVideo);
    m_converter.ParseItemVideoUpload(answer, result, code, message);
}

// Identifies the attachment by the item and the item video's id; request.video_id is not used
// here.
void CNetworkController::DeleteItemVideo(const ZopItemVideoRequest& request, ZopVideoResult& result, QString& code,
                                         QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPDelVideoForGood,
        [&](ZopParamMap& params) {
            SetItemIdentity(params, request.iid, request.num_iid);
            params.Set(QStringLiteral("id"), request.id);
        },
        QStringLiteral("HTTPCTLERR_Update_Good"), &HttpTexts::DelVideo);
    m_converter.ParseItemVideoDelete(answer, result, code, message);
}

// Requests the single field "deleted", so the converter can fill nothing else about the picture.
void CNetworkController::GetPicture(const QString& pictureId, QString& deleted, QString& code, QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPPicInfo,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("fields"), QStringLiteral("deleted"));
            params.Set(QStringLiteral("picture_id"), pictureId);
        },
        QStringLiteral("HTTPCTLERR_Update_Good"), &HttpTexts::PicDelete);
    m_converter.ParsePicture(answer, deleted, code, message);
}

void CNetworkController::UploadPictureToSpace(const ZopSpaceUploadRequest& request, ZopPictureResult& result,
                                              QString& code, QString& message) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    ZopMultipartParams fields;
    AddMultipartSystemParams(cfg->ZOPServer.ZOPPictureUpLoad, fields);
    fields[QStringLiteral("picture_category_id")] = QByteArray::number(qlonglong(request.picture_category_id));
    // The titles go out as UTF-8 and are signed as the same text, so that a title with a character the
    // ANSI code page lacks still carries a signature the marketplace accepts.
    fields[QStringLiteral("image_input_title")] = request.image_input_title.toUtf8();
    fields[QStringLiteral("title")] = request.title.toUtf8();
    // The values are decoded as UTF-8 here, not as ANSI as in UploadItemImage, because the titles
    // were stored as UTF-8. ResignMultipartParams works on ANSI values, so it does not fit these
    // fields.
    QString signBase;
    for (const auto& [name, value] : fields)
        signBase += name + QString::fromUtf8(value);
    fields[kSign] = Sign(signBase).toLatin1();

    // No session callback: an expired session here reaches the caller, who logs in again.
    const QString answer = PostZopMultipart(cfg->ZOPServer.ZOPUploadToSpaceImgName, request.filePath, fields, nullptr,
                                            QStringLiteral("HTTPCTLERR_UploadSpace_Image"), &HttpTexts::UpdateImage,
                                            request.content.isEmpty() ? nullptr : &request.content);
    m_converter.ParsePictureUpload(answer, result, code, message);
}

// The ids travel as one text exactly as the caller joined them; nothing here splits or checks
// them.
void CNetworkController::DeleteSpacePictures(const QString& pictureIds, bool& success, QString& code,
                                             QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPSpacePictureDelete,
        [&](ZopParamMap& params) { params.Set(QStringLiteral("picture_ids"), pictureIds); },
        QStringLiteral("HTTPCTLERR_Delete_Image"), &HttpTexts::DeleteImage);
    m_converter.ParsePictureDelete(answer, success, code, message);
}

void CNetworkController::GetUserSpaceInfo(const ZopSpaceInfoRequest& request, ZopServiceTimes& times, QString& code,
                                          QString& message) {
    const QString answer = SendZopRequest(
        GetNetworkCfg()->ZOPServer.ZOPGetUserSpaceInfo,
        [&](ZopParamMap& params) {
            params.Set(QStringLiteral("fields"), request.fields);
            params.Set(QStringLiteral("serv_code"), request.serv_code);
        },
        QStringLiteral("HTTPCTLERR_GetUser_SpaceInfo"), &HttpTexts::DeleteImage);
    m_converter.ParseServiceTimes(answer, times, code, message);
}

void CNetworkController::GetPictureCategories(std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                                              QString& message) {
    // The operation has no parameters of its own, so an empty function is passed. The shared
    // request code has to test for that before calling it, because calling an empty std::function
    // throws.
    const QString answer = SendZopRequest(GetNetworkCfg()->ZOPServer.ZOPPictureCategoryGet, nullptr,
                                          QStringLiteral("HTTPCTLERR_GetPicCategory"), &HttpTexts::DeleteImage);
    m_converter.ParsePictureCategories(answer, categories, code, message);
}

// The handler is a static member, so the registration stores no pointer to this controller.
void CNetworkController::RegisterZopNotifyHandler() {
    m_communicator.SetNotifyHandler(&CNetworkController::OnZopNotify);
}
