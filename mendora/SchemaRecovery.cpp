/*
 * Rebuilds a list of schema objects in one pass over the pages, then fills its gaps from a known
 * store. RecoverSchema hands the rows of table leaf pages to ReadSchemaRecord, which accepts only
 * records shaped like schema rows; pages without such a row are tallied by field count instead.
 * Names found, or failing them the tallies, choose the store whose missing objects are appended
 * with root 0. ValueFitsDeclaredType stands apart from that pass and tests one value against a
 * column's declared type.
 */
#include "mendora/SchemaRecovery.h"

#include "mendora/KnownSchemas.h"

#include <QStringDecoder>

#include <map>

namespace {

QString TextOf(const SPageValue& value, int encoding) {
    if (encoding == 1)
        return QString::fromUtf8(value.Bytes);
    // Encoding follows SQLite's header codes: 1 is UTF-8, 2 is UTF-16LE, and what remains is read
    // as UTF-16BE.
    QStringDecoder decoder(encoding == 2 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decoder(value.Bytes);
}

// A row of the schema table: type, name, table name, root page, SQL text.
bool ReadSchemaRecord(const SPageRow& row, int encoding, SRecoveredObject& object) {
    // The count is tested first, so the indexing below stays in bounds. Type codes are SQLite's: 1
    // integer, 2 real, 3 text, 4 blob, 5 NULL.
    if (row.Values.size() != 5 || row.Values[0].Type != 3 || row.Values[1].Type != 3 || row.Values[2].Type != 3)
        return false;
    object.Type = TextOf(row.Values[0], encoding);
    if (object.Type != QLatin1String("table") && object.Type != QLatin1String("index") &&
        object.Type != QLatin1String("view") && object.Type != QLatin1String("trigger"))
        return false;
    object.Name = TextOf(row.Values[1], encoding);
    object.TableName = TextOf(row.Values[2], encoding);
    // NULL is allowed for root and SQL because SQLite stores no SQL text for its automatic
    // indexes.
    if (object.Name.isEmpty() || (row.Values[3].Type != 1 && row.Values[3].Type != 5) ||
        (row.Values[4].Type != 3 && row.Values[4].Type != 5))
        return false;
    const int64_t root = row.Values[3].Type == 1 ? row.Values[3].Integer : 0;
    // Checked before the cast: 4294967296 would otherwise wrap to 0, which stands for no root
    // page.
    if (root < 0 || root > int64_t(UINT32_MAX))
        return false;
    object.Root = uint32_t(root);
    object.Sql = row.Values[4].Type == 3 ? TextOf(row.Values[4], encoding) : QString();
    return true;
}

}  // namespace

bool ValueFitsDeclaredType(const SPageValue& value, const QString& declared) {
    if (value.Type == 5)
        return true;
    // Affinity by the rules SQLite applies to the declared type, in their order.
    const QString type = declared.toUpper();
    // INT must come first, as in SQLite: "FLOATING POINT" contains INT and so never reaches the
    // REAL test.
    if (type.contains(QLatin1String("INT")))
        return value.Type == 1 || value.Type == 2 || value.Type == 4;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return value.Type == 3 || value.Type == 4;
    if (type.contains(QLatin1String("BLOB")) || type.isEmpty())
        return true;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return value.Type == 1 || value.Type == 2 || value.Type == 4;
    return true;  // numeric affinity keeps a text that is no number
}

SRecoveredSchema RecoverSchema(CPageReader& reader, const QString& fileName, const std::atomic<bool>& cancel) {
    SRecoveredSchema schema;
    // The schema's rows, by name; a page on the free list holds only old ones.
    std::map<QString, SRecoveredObject> found;
    std::map<int, int64_t> pagesByFields;  // the field count of other table leaf pages' first rows
    for (uint32_t page = 1; page <= reader.PageCount(); ++page) {
        if (cancel.load())
            return {};
        if (reader.OwnerOf(page) == CPageReader::kFreePage || !reader.IsTableLeaf(page))
            continue;
        const std::vector<SPageRow> rows = reader.LeafRows(page);
        bool schemaPage = false;
        for (const SPageRow& row : rows) {
            // Fresh for each row, since a rejected record can leave it partly filled.
            SRecoveredObject object;
            if (!ReadSchemaRecord(row, reader.TextEncoding(), object))
                continue;
            schemaPage = true;
            // emplace keeps the first entry, so of two rows whose names differ only in case, the
            // one met earlier stays.
            found.emplace(object.Name.toLower(), object);
        }
        if (schemaPage)
            schema.SchemaPages.insert(page);
        else if (!rows.empty())
            ++pagesByFields[int(rows.front().Values.size())];
    }
    // The store whose tables the found rows name most, else whose tables' column counts the pages' records
    // have most; the file's usual name decides a tie.
    const SKnownStore* store = nullptr;
    int64_t best = 0;
    bool bestByName = false;
    for (const SKnownStore& known : KnownStoreSchemas()) {
        int64_t named = 0;
        int64_t shaped = 0;
        for (const SKnownObject& object : known.Objects) {
            if (object.Type != QLatin1String("table"))
                continue;
            named += found.count(object.Name.toLower());
            // Tables with equal column counts each add the same pages: two 5-column tables and 4
            // such pages give 8.
            const auto pages = pagesByFields.find(object.Columns);
            shaped += pages == pagesByFields.end() ? 0 : pages->second;
        }
        const int64_t score = found.empty() ? shaped : named;
        const bool byName = fileName.compare(known.FileName, Qt::CaseInsensitive) == 0;
        // A score of 0 never selects a store. With two stores at 3, the earlier stays unless only
        // the later matches the file name; a score of 4 beats both whatever the name.
        if (score > best || (score == best && score > 0 && byName && !bestByName)) {
            store = &known;
            best = score;
            bestByName = byName;
        }
    }
    for (const auto& [name, object] : found)
        schema.Objects.push_back(object);
    // Taken before the known objects are appended, so it counts only rows read from the file.
    schema.FoundRows = int(schema.Objects.size());
    if (store != nullptr)
        for (const SKnownObject& object : store->Objects)
            if (found.count(object.Name.toLower()) == 0)
                schema.Objects.push_back({object.Type, object.Name, object.TableName, object.Sql, 0});
    return schema;
}
