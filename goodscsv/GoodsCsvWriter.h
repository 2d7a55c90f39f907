#pragma once
// The export of goods to a goods CSV file (see GoodsCsvFormat.h for the file), run on the transfer
// dialog's worker thread.

#include "database/GoodsRecords.h"

#include <QString>

#include <vector>

struct SGoodsCsvJob;

namespace goodscsv {

// One data line without its line end: the 46 fields, each followed by a TAB.
QString BuildGoodsCsvLine(const SGoodsRecord& goods, const std::vector<SPicUnit>& pictures,
                          const std::vector<SVideoUnit>& videos, const std::vector<SSkuUnit>& skus);

// Writes the goods at the job's positions of its group to the job's file (truncating it) and copies
// their picture files beside it. Runs only for an export job with a group, positions and a clear cancel
// flag; false at once otherwise. True when every goods was written; false when cancelled (the file keeps
// the title line and the whole rows written so far) or when the file could not be made or written (the
// job's FailureText says why). Store failures raise CXException. The pictures, videos and SKUs of a
// hundred goods at a time are read in one read transaction on the job's store (on the calling thread's
// connection): another connection finds the file locked for reading no longer than one batch takes.
bool ExportGoodsCsv(SGoodsCsvJob& job);

}  // namespace goodscsv
