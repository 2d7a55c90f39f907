/*
 * Checks names that are formatted into SQL text, one by its characters and one against the
 * caller's list.
 */
#include "dbcommon/SqlNames.h"

#include "dbcommon/Sqlite3Errors.h"

#include <sqlite3.h>

namespace sqlite3xx {

bool IsPlainSqlName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // A digit counts only after the first character: "a1" passes, "1a" does not.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

const QString& RequireListedName(const QString& name, const QStringList& fixedList, const QString& sqlText) {
    if (!fixedList.contains(name, Qt::CaseSensitive))
        detail::RaiseDbError(__LINE__, u"DBERR_DATABASE_PREPARING", &error_msgs_detail::SDatabase::DBPreparing,
                             QStringLiteral("no such column: ") + name, {detail::TextArg(sqlText), SQLITE_ERROR});
    // This is the caller's own string, not a copy, so the reference is valid only while `name`
    // lives.
    return name;
}

}  // namespace sqlite3xx
