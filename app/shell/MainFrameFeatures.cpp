#include "app/shell/MainFrameFeatures.h"

#include "app/shell/MainFrameIds.h"

SMainFrameFeatures GetProgramFeatures() {
    // None of the feature dialogs is part of the program yet.
    return {};
}

bool HasCommandFeature(const SMainFrameFeatures& features, int commandId) {
    using namespace mainframe;
    switch (commandId) {
    case kUpdateDataCmd:
    case kForceUpdateCmd:
        return bool(features.updateData);
    case kDownloadGoodsCmd:
        return bool(features.downloadGoods);
    case kUploadGoodsCmd:
        return bool(features.uploadGoods);
    case kPictureMoveCmd:
        return bool(features.pictureMove);
    case kBackupDatabaseCmd:
    case kImportDatabaseCmd:
        return bool(features.userDataInOut);
    case kCompressDataCmd:
        return bool(features.compressData);
    case kAboutCmd:
        return bool(features.aboutBox);
    default:
        return true;
    }
}
