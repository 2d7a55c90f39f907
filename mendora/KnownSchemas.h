#pragma once
// The schemas of the stores the main program builds (database/StoreSchemas.h), as SQLite lists them in a
// new file of each store: what the repair rebuilds a file's schema from when the file's own schema table
// cannot be read. Any thread; the lists are built on the first call.

#include <QString>

#include <vector>

struct SKnownObject {
    QString Type;  // "table", "index", "view" or "trigger"
    QString Name;
    QString TableName;
    QString Sql;
    int Columns = 0;  // a table's column count; 0 for any other object
};

struct SKnownStore {
    QString FileName;  // the store's usual file name, e.g. "User4.db"
    std::vector<SKnownObject> Objects;
};

// The goods, trade, picture and member stores, each with the objects of its build statements in the
// order they are made.
const std::vector<SKnownStore>& KnownStoreSchemas();
