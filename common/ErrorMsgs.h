#pragma once
// The catalogue of error texts: one printf-style text per kind of error raised as a CXException, with
// built-in English texts that "ErrorMsgs.ini" (and later a language pack) may replace.

#include "common/ConfigHolder.h"

#include <QString>

class CErrorMsgs {
public:
    // One record per section, one text per key, named like the key.
#define SETTINGS_TABLE "common/ErrorMsgsTable.inc"
#include "common/SettingsSections.inc"
#undef SETTINGS_TABLE

    static QString SettingsFileName() { return QStringLiteral("ErrorMsgs.ini"); }

    // The catalogue as built in, for falling back when a replacement text does not fit its values.
    static const CErrorMsgs& BuiltIn();

    static constexpr auto SettingsSections() { return TableSections<CErrorMsgs>(); }
};

QUILLMATE_SETTINGS_HOLDERS(CErrorMsgs);

// The names the raising places use for the sections' records.
namespace error_msgs_detail {
using SThread = CErrorMsgs::SThread;
using SDatabase = CErrorMsgs::SDatabase;
using SDisk = CErrorMsgs::SDisk;
using SMemory = CErrorMsgs::SMemory;
using SInternet = CErrorMsgs::SInternet;
using SHttpController = CErrorMsgs::SHttpController;
using SWebService = CErrorMsgs::SWebService;
}  // namespace error_msgs_detail

QString GetErrorMsgsIniPath();

// A counted snapshot of the current error catalogue.
inline ref_ptr<CErrorMsgs> GetErrorMsgs() { return CAutoLoadConfigIni<CErrorMsgs>::instance().Get(); }
