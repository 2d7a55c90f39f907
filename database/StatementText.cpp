#include "database/StatementText.h"

#include "common/ErrorMsgs.h"
#include "common/TextFormat.h"
#include "common/XException.h"

namespace {

// The place reported for refused statements.
const char16_t kRaisingFile[] = u"..\\database\\StatementText";
constexpr int32_t kRaisingLine = 96;
// SQLite's generic error, the code a statement naming an unknown column fails with.
constexpr int32_t kSqliteError = 1;

QString Fill(const CDatabaseCfg& cfg, EDbText id, XArgs args) {
    return FormatText(cfg.Text(id), CDatabaseCfg::BuiltIn().Text(id), args);
}

// Widens every "%ld" conversion of the text to a 64-bit one; "%%" pairs are skipped, so a literal
// percent sign followed by "ld" stays as it is.
QString WidenLongConversions(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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

QString FillLikeNumber(const CDatabaseCfg& cfg, EDbText id, int64_t number) {
    const XArg value(static_cast<long long>(number));
    return FormatText(WidenLongConversions(cfg.Text(id)), WidenLongConversions(CDatabaseCfg::BuiltIn().Text(id)),
                      {value});
}

std::optional<QString> FillSortColumn(const CDatabaseCfg& cfg, EDbText id, const QString& column, bool ascending,
                                      const QStringList& allowedColumns) {
    if (!allowedColumns.contains(column, Qt::CaseSensitive))
        return std::nullopt;
    return Fill(cfg, id, {column, ascending ? QStringLiteral("ASC") : QStringLiteral("DESC")});
}

std::optional<QString> FillSortExpression(const CDatabaseCfg& cfg, EDbText id, const QString& expression,
                                          const QStringList& allowedExpressions) {
    if (!allowedExpressions.contains(expression, Qt::CaseSensitive))
        return std::nullopt;
    return Fill(cfg, id, {expression});
}

std::optional<QString> FillGroupIdList(const CDatabaseCfg& cfg, EDbText id, const QStringList& groupIds) {
    if (groupIds.isEmpty())
        return std::nullopt;
    QString list = QStringLiteral("(");
    for (const QString& groupId : groupIds) {
        if (!IsPlainIdentifier(groupId))
            return std::nullopt;
        if (list.size() > 1)
            list += u',';
        list += u'\'' + groupId + u'\'';
    }
    list += u')';
    return Fill(cfg, id, {list});
}

std::optional<QString> BuildColumnAssignments(const QStringList& columns,
                                              const std::function<bool(const QString&)>& isListed) {
    QString out;
    for (const QString& column : columns) {
        if (!isListed || !isListed(column))
            return std::nullopt;
        if (!out.isEmpty())
            out += u',';
        out += column + QStringLiteral("=:") + column;
    }
    return out;
}

void RaiseUnlistedName(const QString& statementText, const QString& name) {
    const auto messages = GetErrorMsgs();
    CXException exception(QString::fromUtf16(kRaisingFile), kRaisingLine);
    exception.Throw(QStringLiteral("DBERR_DATABASE_PREPARING"), QStringLiteral("not a listed name: %1").arg(name),
                    messages->Database.DBPreparing, CErrorMsgs::BuiltIn().Database.DBPreparing,
                    {statementText, kSqliteError});
}
