#pragma once
// Reading the rows of a goods CSV file into goods records: the title line's columns, and the fields of
// one row converted the way each column says (GoodsCsvFormat.h). Pure functions of texts and of the
// member facts in the context; any thread. Storing the rows is GoodsCsvImport.h's job.

#include "database/GoodsRecords.h"
#include "goodscsv/GoodsCsvJob.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

namespace goodscsv {

// One non-empty title of the title line and the field it heads. An empty title (two separators next to
// each other) heads its own field: the fields after it stay under their titles.
struct SCsvTitle {
    QString Text;
    int Field = 0;
};
std::vector<SCsvTitle> ParseCsvTitles(const QString& line, QChar separator);

// What a row's reading needs of the member and the clock.
struct SCsvReadContext {
    // The second-hand code of the file (5) reads as 1 for a member who may sell it, else 0.
    bool SecondHandAllowed = true;
    // Whether the member has the shop category; empty: shop-category texts are kept as they are.
    std::function<bool(int64_t)> HasShopCategory;
    // The server time as "YYYY-MM-DD hh:mm:ss": a start time after it puts the goods on timed listing.
    QString ServerTime;
    // Whether the row's Changed columns are listed (an import of new goods writes every column, and listing
    // them for every row cost more than reading some of the fields).
    bool CollectChanged = true;
};

// One row as read.
struct SCsvRow {
    SGoodsRecord Goods;
    bool OldLayout = false;
    bool GroupBuy = false;
    bool HasPictures = false;  // the picture column was read (it may be empty)
    bool HasVideos = false;
    std::vector<SPicUnit> Pictures;
    std::vector<SVideoUnit> Videos;
    std::vector<SSkuUnit> Skus;
    QStringList Changed;   // the Goods columns the row gives a value (when the context collects them)
    QString LocalPicture;  // the old layout's picture path
    QStringList Misread;   // the fields that could not be read as the file writes them: the row is not stored
    std::vector<SCsvFilteredValue> Filtered;  // the values the filters took otherwise than the file has them
};

// One column the titles name: the field it is read from and the Goods column it gives a value (empty
// when none).
struct SCsvColumn {
    int Column = 0;
    int Field = 0;
    QString Update;
};
// The columns the titles name, in reading order. Columns are taken in the table's order while the titles
// follow it; a title the table does not know ends the reading of later columns. The same for every row of
// a file: the import plans them once.
std::vector<SCsvColumn> PlanCsvColumns(const std::vector<SCsvTitle>& titles);

// Reads the fields of a row under the titles (or their planned columns). A row shorter than the titles
// leaves the later columns at their defaults.
void ReadCsvRow(const std::vector<SCsvTitle>& titles, const QStringList& fields, const SCsvReadContext& context,
                SCsvRow& row);
void ReadCsvRow(const std::vector<SCsvColumn>& columns, const QStringList& fields, const SCsvReadContext& context,
                SCsvRow& row);
// The same with the fields as views into the row (SplitCsvRowViews): the import copies only what it keeps.
void ReadCsvRow(const std::vector<SCsvColumn>& columns, const std::vector<QStringView>& fields,
                const SCsvReadContext& context, SCsvRow& row);

// The shop-category ids of ",id,id," that the member has, as ",id,id,"; empty when none is left. The ids
// left out are appended to `dropped` when it is given.
QString FilterShopCategoryIds(const QString& text, const std::function<bool(int64_t)>& hasCategory,
                              QStringList* dropped = nullptr);

// The store's code for a condition code of the file.
int32_t StuffStatusFromCsv(int32_t code, bool secondHandAllowed);

}  // namespace goodscsv
