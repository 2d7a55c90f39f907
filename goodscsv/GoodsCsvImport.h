#pragma once
// The import of a goods CSV file into a goods group, run on the transfer dialog's worker thread.
//
// Into an ordinary group every row becomes a new goods. Into a marketplace mirror group (flags 0x10 or
// 0x200) every row updates the goods of the group's top-level mirror group that carries the row's
// marketplace id (the file's last column: the item id or the numeric id), writing only the columns the
// file has; rows without a known id are left out.
//
// The file is one transaction on the member's store, on the calling thread's connection, and each row a
// savepoint inside it: a row that cannot be stored is undone whole and counted in FailedRows, and the
// import goes on. A failure outside a row's storing (reading the file) undoes the whole file: nothing of it
// stays, the imported count is 0, and RolledBack and FailureText say so. A cancel seen between rows keeps
// the rows stored so far.
//
// The filters every file goes through (control characters up to code 20 but tab and line breaks left out of
// the texts, shop categories the member does not have left out, blanks around an input property's text
// trimmed) change values without failing the row: each goods stored with a value they changed is listed in
// the job's Filtered with what they left out, for the seller to be told.

#include "goodscsv/GoodsCsvReader.h"

#include <QString>

struct SGoodsCsvJob;
struct SUserInfo;

namespace goodscsv {

// Runs only for an import job with a group, a store and a clear cancel flag; false at once otherwise.
// False when the file cannot be opened (FailureText), is too short to hold the title line, or was rolled
// back; true once its rows were read, whatever happened to single rows.
bool ImportGoodsCsv(SGoodsCsvJob& job);

// Whether the member may sell goods as second-hand under the file's code 5.
bool SecondHandAllowed(const SUserInfo& info);

}  // namespace goodscsv
