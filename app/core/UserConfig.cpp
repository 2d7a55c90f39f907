#include "app/core/UserConfig.h"

#include "common/AppPathes.h"

QString GetUserConfigPath(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("UserCfg.ini");
}
