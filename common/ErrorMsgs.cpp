#include "common/ErrorMsgs.h"

const CErrorMsgs& CErrorMsgs::BuiltIn() {
    static const CErrorMsgs builtIn;
    return builtIn;
}

QString GetErrorMsgsIniPath() { return SettingsFilePath<CErrorMsgs>(); }
