#pragma once
// A picture space for the description uploader's tests: uploads are counted and answered with new ids
// and addresses, a script decides which failures they meet and what the deleted check answers. The rest
// of the data service answers as the login tests' stand-in does.

#include "tests/shell/FakeWebKiss.h"

#include <QFileInfo>

#include <map>
#include <stdexcept>
#include <vector>

namespace test {

class CDescPictureWebKiss : public CFakeWebKiss {
public:
    // How IsPictureDeleted answers for a picture id.
    enum class ECheck { Present, Deleted, Failed, Throws };

    // ---- the script ----
    int64_t nextPictureId = 5001;
    QString uploadCode = QStringLiteral("1000");  // anything else fails the upload with uploadMessage
    QString uploadMessage;
    bool uploadThrows = false;
    std::map<int64_t, ECheck> checks;  // ids not named are Present

    // ---- what was asked ----
    std::vector<ZopSpaceUploadRequest> uploads;
    std::vector<QString> checkedIds;

    static QString AddressOf(int64_t pictureId) {
        return QStringLiteral("https://img.zanvel.example/imgextra/i1/1001/%1.jpg").arg(pictureId);
    }

    void UploadPictureToSpace(const ZopSpaceUploadRequest& request, int64_t& pictureId, QString& pictureUrl,
                              int64_t& size, QString& code, QString& message) override {
        uploads.push_back(request);
        if (uploadThrows)
            throw std::runtime_error("picture space stand-in failed");
        code = uploadCode;
        if (code != QStringLiteral("1000")) {
            message = uploadMessage;
            return;
        }
        pictureId = nextPictureId++;
        pictureUrl = AddressOf(pictureId);
        size = QFileInfo(request.filePath).size();
        message = QStringLiteral("ZOP RET : success!");
    }

    bool IsPictureDeleted(const QString& pictureId, QString& code, QString& message) override {
        checkedIds.push_back(pictureId);
        const auto found = checks.find(pictureId.toLongLong());
        const ECheck check = found == checks.end() ? ECheck::Present : found->second;
        switch (check) {
        case ECheck::Present:
            code = QStringLiteral("1000");
            return false;
        case ECheck::Deleted:
            code = QStringLiteral("1000");
            return true;
        case ECheck::Failed:
            code = QStringLiteral("code:7,subcode:isp.remote-service-timeout");
            message = QStringLiteral("Remote service error:timeout");
            return false;
        case ECheck::Throws:
            break;
        }
        throw std::runtime_error("deleted check stand-in failed");
    }
};

}  // namespace test
