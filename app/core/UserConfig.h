#pragma once
// The member's own settings, "UserCfg.ini" in the member's folder: the waybill sender, the rating text,
// the histories of the editor and the find dialog, the times of the reference-data, advertisement,
// updater and trade downloads, and the brand property.
//
// Only the logged-in user loads and saves it (app/core/LoginedUser.h): loaded when the user object is
// made, saved when its data are closed. Everybody else changes the fields of the object the logged-in
// user hands out, in place, on the UI thread; the changes reach the file at the next save. Keys absent
// from the file keep their built-in values, and a missing or unreadable file leaves all of them.

#include "common/ConfigHolder.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CUserConfig {
public:
    // One record per section, one member per key, named like the key; lists as repeated key lines.
#define SETTINGS_TABLE "app/core/UserConfigTable.inc"
#include "common/SettingsSections.inc"
#undef SETTINGS_TABLE

    static constexpr auto SettingsSections() { return TableSections<CUserConfig>(); }

    // The waybill sender, as consignments and printed labels give it.
    QString GetSenderName() const { return SenderInfo.SenderName; }
    QString GetSenderAreaId() const { return SenderInfo.Area_Id; }
    QString GetSenderDetailAddress() const { return SenderInfo.DetailAddress; }
    QString GetSenderZip() const { return SenderInfo.Zip; }
    QString GetSenderMobile() const { return SenderInfo.Cell; }
    QString GetSenderCompany() const { return SenderInfo.CoperationName; }
    QString GetSenderStartAddress() const { return SenderInfo.StartAddress; }
    QString GetSenderCustom1() const { return SenderInfo.UserDefination1; }
    QString GetSenderCustom2() const { return SenderInfo.UserDefination2; }
    QString GetSenderCustom3() const { return SenderInfo.UserDefination3; }
    // Province, city, county and street address run together; a municipality's city is written once
    // (JoinAddress, app/core/RegionTable.h).
    QString GetSenderFullAddress() const;
    // Area code, number and extension: "Code-Number-Branch" when all three are there, "Code-Number"
    // without an extension, otherwise whatever is there run together.
    QString GetSenderPhone() const;
};

// "UserCfg.ini" in the member's folder under Users.
QString GetUserConfigPath(const QString& nick);
