#pragma once
// The catalogue of error texts: one printf-style text per kind of error raised as a CXException, with
// built-in English texts that "ErrorMsgs.ini" (and later a language pack) may replace.

#include "common/ConfigHolder.h"

#include <QString>

#define ERROR_SECTION(name) struct S##name {
#define ERROR_MSG(section, key, text) QString key = QString::fromUtf16(text);
#define ERROR_SECTION_END \
    }                     \
    ;

namespace error_msgs_detail {
#include "common/ErrorMsgsTable.inc"
}  // namespace error_msgs_detail

#undef ERROR_SECTION
#undef ERROR_MSG
#undef ERROR_SECTION_END

class CErrorMsgs {
public:
#define ERROR_SECTION(name) error_msgs_detail::S##name name;
#define ERROR_MSG(section, key, text)
#define ERROR_SECTION_END
#include "common/ErrorMsgsTable.inc"
#undef ERROR_SECTION
#undef ERROR_MSG
#undef ERROR_SECTION_END

    static QString SettingsFileName() { return QStringLiteral("ErrorMsgs.ini"); }

    // The catalogue as built in, for falling back when a replacement text does not fit its values.
    static const CErrorMsgs& BuiltIn();

    template <class Self, class Binder>
    static void BindSettings(Self& self, Binder& b) {
#define ERROR_SECTION(name) b.Section(QStringLiteral(#name));
#define ERROR_MSG(section, key, text) b.Key(QStringLiteral(#key), self.section.key);
#define ERROR_SECTION_END
#include "common/ErrorMsgsTable.inc"
#undef ERROR_SECTION
#undef ERROR_MSG
#undef ERROR_SECTION_END
    }

    static constexpr int kKeyCount = 0
#define ERROR_SECTION(name)
#define ERROR_MSG(section, key, text) +1
#define ERROR_SECTION_END
#include "common/ErrorMsgsTable.inc"
#undef ERROR_SECTION
#undef ERROR_MSG
#undef ERROR_SECTION_END
        ;
};
static_assert(CErrorMsgs::kKeyCount == 78, "the error catalogue has 78 texts");

QString GetErrorMsgsIniPath();

// A counted snapshot of the current error catalogue.
inline ref_ptr<CErrorMsgs> GetErrorMsgs() { return CAutoLoadConfigIni<CErrorMsgs>::instance().Get(); }
