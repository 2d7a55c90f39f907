#pragma once
// Filling the printf-style places of the configured statement texts.
//
// The texts come from Database.ini, so they are outside input: every fill goes through the checked
// formatter (common/TextFormat.h), and a configured text whose places do not fit the values falls back
// to the built-in text of the same key. What is written into a text is limited to what the program
// itself produced or chose from a fixed list: row ids and category ids as decimal numbers, one
// shop-category number, the built-in group identifiers, and sort columns and expressions from the
// caller's fixed list. Every other value is bound as a named parameter.
//
// Column names that callers hand in (sort columns, the columns of an update of chosen columns) are
// checked against the caller's fixed list before they reach a statement text (sqlite3xx::RequireListedName);
// a name that is not listed is refused with the preparation error, never written.

#include "database/DatabaseCfg.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Decimal numbers joined by "," ("1,2,3"); an empty list gives the empty text (an empty IN list, which
// matches nothing).
QString JoinIds(const std::vector<int64_t>& ids);

// The text of `id` with its row-id (or category-id) list filled in.
QString FillIdList(const CDatabaseCfg& cfg, EDbText id, const std::vector<int64_t>& ids);

// The parameter name FillIdParam puts in place of the list, without its colon.
inline constexpr char16_t kOneRowIdParam[] = u"OneRowId";

// The text of `id` with a one-element list that is a parameter (":OneRowId") instead of a number: one
// text for every row, so that a statement run row by row is prepared once and kept.
QString FillIdParam(const CDatabaseCfg& cfg, EDbText id);

// The text of `id` with one shop-category number written into its LIKE pattern. The whole 64-bit value
// is written: the texts were made for a 32-bit long, so their "%ld" is widened.
QString FillLikeNumber(const CDatabaseCfg& cfg, EDbText id, int64_t number);

// The text of `id` ("ORDER BY %s %s") with a sort column and "ASC" or "DESC". A column that is not one
// of `allowedColumns` (exact, case-sensitive) raises DBERR_DATABASE_PREPARING, as a statement naming an
// unknown column would.
QString FillSortColumn(const CDatabaseCfg& cfg, EDbText id, const QString& column, bool ascending,
                       const QStringList& allowedColumns);

// The text of `id` ("ORDER BY %s") with a sort expression; one that is not in `allowedExpressions`
// (exact) raises DBERR_DATABASE_PREPARING.
QString FillSortExpression(const CDatabaseCfg& cfg, EDbText id, const QString& expression,
                           const QStringList& allowedExpressions);

// The text of `id` ("IN %s") with a parenthesised list of quoted group identifiers ("('A1','B2')").
// Group identifiers are configuration values, so each must be made of ASCII letters and digits only;
// nothing when one is not (or the list is empty).
std::optional<QString> FillGroupIdList(const CDatabaseCfg& cfg, EDbText id, const QStringList& groupIds);

// The assignment list of an update of chosen columns: "a=:a,b=:b" for the names in order (the empty
// text for no names). A name that is not one of `allowedColumns` raises DBERR_DATABASE_PREPARING for
// `sqlText`, so an unknown name never reaches a statement text.
QString BuildColumnAssignments(const QStringList& columns, const QStringList& allowedColumns, const QString& sqlText);
