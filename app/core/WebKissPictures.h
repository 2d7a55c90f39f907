#pragma once
// The data service's face for pictures and files: storing an address as a file, and the member's picture
// space (uploads, deletes, its counters and categories, whether a picture is still there). Results and
// threads as for the whole data service (app/core/WebKiss.h): synchronous calls on the calling thread,
// mostly a worker; the result classification and the server time come with every face
// (common/ServiceHooks.h).

#include "Network/ZopSingleRecords.h"
#include "Network/ZopTrade.h"
#include "common/ServiceHooks.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A second connection of the data service for checks of picture-space copies made on another thread
// beside the service's own requests (IWebKissPictures::OpenPictureCheckConnection).
class IPictureCheckConnection {
public:
    virtual ~IPictureCheckConnection() = default;
    // Takes the session the service holds now; call it on the opener's thread while no check runs.
    virtual void TakeSession() = 0;
    // As IWebKissPictures::IsPictureDeleted, sent on this connection: one call at a time, any thread.
    virtual bool IsPictureDeleted(const QString& pictureId, QString& code, QString& message) = 0;
};

class IWebKissPictures : public virtual IDataServiceHooks {
public:
    // Store one address as a file; nonzero when stored.
    virtual int32_t DownloadImage(const QString& url, const QString& filePath) = 0;
    virtual int32_t DownloadFile(const QString& url, const QString& filePath) = 0;
    // Uploads one local picture into the member's picture space; on success the new picture's id, address
    // and size in bytes come out, otherwise they are left as they were.
    virtual void UploadPictureToSpace(const ZopSpaceUploadRequest& request, int64_t& pictureId, QString& pictureUrl,
                                      int64_t& size, QString& code, QString& message) = 0;
    // Deletes pictures of the space by their ids (comma-separated).
    virtual void DeleteSpacePictures(const QString& pictureIds, QString& code, QString& message) = 0;
    // The picture-space service's counters for the fields: on success the answer's two numbers (total and
    // left) come out.
    virtual void GetPictureSpaceInfo(const QString& fields, int64_t& total, int64_t& left, QString& code,
                                     QString& message) = 0;
    virtual void GetPictureCategories(std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                                      QString& message) = 0;
    // True when the marketplace answered and the picture's status is empty or "deleted"; false otherwise,
    // also when the check failed (the caller reads the code to tell the two apart).
    virtual bool IsPictureDeleted(const QString& pictureId, QString& code, QString& message) = 0;
    // A second connection for those checks, on the service's current session; null when the service has
    // none to offer (the product server's transport keeps one login, which a second connection must not
    // take over).
    virtual std::unique_ptr<IPictureCheckConnection> OpenPictureCheckConnection() { return nullptr; }

    ~IWebKissPictures() override = default;
};

// The installed data service's picture face; null until one is installed.
IWebKissPictures* GetWebKissPictures();
