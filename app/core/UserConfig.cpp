/*
 * Builds the settings file's path and joins the sender's stored phone and address parts into
 * single texts.
 */
#include "app/core/UserConfig.h"

#include "app/core/RegionTable.h"
#include "common/AppPathes.h"

QString GetUserConfigPath(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("UserCfg.ini");
}

QString CUserConfig::GetSenderPhone() const {
    const QString& code = SenderInfo.Code;
    const QString& number = SenderInfo.Number;
    const QString& branch = SenderInfo.Branch;
    // 010, 12345678 and 9 give "010-12345678-9"; an empty branch gives "010-12345678".
    if (!code.isEmpty() && !number.isEmpty())
        return branch.isEmpty() ? code + QLatin1Char('-') + number
                                : code + QLatin1Char('-') + number + QLatin1Char('-') + branch;
    // Without a code, 12345678 and 9 give "123456789", with no hyphen.
    return code + number + branch;
}

QString CUserConfig::GetSenderFullAddress() const {
    return JoinAddress(SenderInfo.Province, SenderInfo.City, SenderInfo.County, SenderInfo.DetailAddress);
}
