/*
 * Writes into a configured statement text the parts that SQL cannot take as one bound value, such
 * as id lists, sort columns and group lists. The fills hand the formatter both the configured text
 * and the built-in one of the same key. Names are compared with the caller's list before they are
 * written, while group identifiers are checked character by character.
 */
#include "database/StatementText.h"

#include "common/TextFormat.h"
#include "dbcommon/SqlNames.h"

namespace {

QString Fill(const CDatabaseCfg& cfg, EDbText id, XArgs args) {
    return FormatText(cfg.Text(id), CDatabaseCfg::BuiltIn().Text(id), args);
}

// Widens every "%ld" conversion of the text to a 64-bit one; "%%" pairs are skipped, so a literal
// percent sign followed by "ld" stays as it is.
QString WidenLongConversions(const QString& text) {
    QString out;
    // Each widening adds two characters, so this leaves room for two of them.
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair is copied whole, so its second sign cannot start a conversion: in "%%%ld%%" the
        // first two signs pass, the third begins "%ld", and the result is "%%%I64d%%".
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) == u'%') {
            out += QStringLiteral("%%");
            ++i;
        } else if (c == u'%' && QStringView(text).mid(i + 1, 2) == u"ld") {
            out += QStringLiteral("%I64d");
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool IsPlainIdentifier(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Ranges are compared because QChar's own letter tests also accept letters beyond ASCII. A
        // quote fails here, so an identifier cannot end the literal that FillGroupIdList puts
        // around it.
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return false;
    }
    return true;
}

}  // namespace

QString JoinIds(const std::vector<int64_t>& ids) {
    QString out;
    for (const int64_t id : ids) {
        if (!out.isEmpty())
            out += u',';
        out += QString::number(id);
    }
    return out;
}

QString FillIdList(const CDatabaseCfg& cfg, EDbText id, const std::vector<int64_t>& ids) {
    return Fill(cfg, id, {JoinIds(ids)});
}

QString FillIdParam(const CDatabaseCfg& cfg, EDbText id) {
    return Fill(cfg, id, {u':' + QString::fromUtf16(kOneRowIdParam)});
}

QString FillLikeNumber(const CDatabaseCfg& cfg, EDbText id, int64_t number) {
    const XArg value(static_cast<long long>(number));
    // Both texts are widened, since either may be the one that is filled.
    return FormatText(WidenLongConversions(cfg.Text(id)), WidenLongConversions(CDatabaseCfg::BuiltIn().Text(id)),
                      {value});
}

QString FillSortColumn(const CDatabaseCfg& cfg, EDbText id, const QString& column, bool ascending,
                       const QStringList& allowedColumns) {
    sqlite3xx::RequireListedName(column, allowedColumns, cfg.Text(id));
    return Fill(cfg, id, {column, ascending ? QStringLiteral("ASC") : QStringLiteral("DESC")});
}

QString FillSortExpression(const CDatabaseCfg& cfg, EDbText id, const QString& expression,
                           const QStringList& allowedExpressions) {
    sqlite3xx::RequireListedName(expression, allowedExpressions, cfg.Text(id));
    return Fill(cfg, id, {expression});
}

std::optional<QString> FillGroupIdList(const CDatabaseCfg& cfg, EDbText id, const QStringList& groupIds) {
    if (groupIds.isEmpty())
        return std::nullopt;
    QString list = QStringLiteral("(");
    for (const QString& groupId : groupIds) {
        // One unfit identifier refuses the whole list: leaving out just that one would change
        // which rows the statement matches.
        if (!IsPlainIdentifier(groupId))
            return std::nullopt;
        // The list starts as "(", so a size above 1 means that an identifier is already in it.
        if (list.size() > 1)
            list += u',';
        list += u'\'' + groupId + u'\'';
    }
    list += u')';
    return Fill(cfg, id, {list});
}

QString BuildColumnAssignments(const QStringList& columns, const QStringList& allowedColumns, const QString& sqlText) {
    QString out;
    for (const QString& column : columns) {
        sqlite3xx::RequireListedName(column, allowedColumns, sqlText);
        if (!out.isEmpty())
            out += u',';
        // The parameter carries the column's own name, so the caller binds each value under the
        // name it passed in.
        out += column + QStringLiteral("=:") + column;
    }
    return out;
}
