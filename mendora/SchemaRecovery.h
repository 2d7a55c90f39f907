#pragma once
// The schema of a file whose schema table cannot be read, rebuilt from its pages: the schema table's own
// rows wherever a table leaf page still holds them (page 1's sound cells, the schema's other leaf pages),
// and, for the objects of the program's store the file is found to be that are not among them, the
// store's known schema (mendora/KnownSchemas.h) without a root page; the rows of such tables are then
// found by the shape of their records. Also the test of a record's shape against a table's columns. Called
// by the repair worker.

#include "mendora/PageReader.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

struct SRecoveredObject {
    QString Type;
    QString Name;
    QString TableName;
    QString Sql;
    uint32_t Root = 0;  // 0 when only the known schema names the object
};

struct SRecoveredSchema {
    std::vector<SRecoveredObject> Objects;
    std::set<uint32_t> SchemaPages;  // the pages that hold rows of the schema table
    int FoundRows = 0;               // of Objects, those read from the file's own schema rows
};

// `reader` is open with its free list marked. `fileName` (the damaged file's name) decides between stores
// that fit equally. Empty when the reader finds neither schema rows nor records of a known store, or when
// `cancel` is set.
SRecoveredSchema RecoverSchema(CPageReader& reader, const QString& fileName, const std::atomic<bool>& cancel);

// Whether a value read from a page can be a stored value of a column of the declared type, after the
// type's affinity: a NULL fits every column, a text no numeric column unless its affinity keeps texts, a
// number no text column.
bool ValueFitsDeclaredType(const SPageValue& value, const QString& declared);
