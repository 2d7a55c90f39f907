#pragma once
// The goods CSV file's columns and the codecs of its fields, shared by the export (GoodsCsvWriter.h) and
// the import (GoodsCsvImport.h). Pure functions of texts; any thread.
//
// A file holds one title line (the catalogue's CSVRowTitle: the 46 column titles) and one line per goods.
// The export writes UTF-16LE with a byte-order mark, TAB separators and LF line ends; the import reads
// that and also files in the ANSI code page (CP936) with comma separators.
//
// Text fields are written in double quotes with every double quote inside doubled, whatever the column,
// so that no quote, separator or line break inside a text can end the field or the row; files that
// double quotes only in titles and descriptions still read as before. The picture, video and SKU lists
// are no texts: they are written bare (quoted only when bare they would break the row), and read
// quoted or bare.

#include "common/StringTexts.h"
#include "database/GoodsRecords.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace goodscsv {

constexpr int kColumnCount = 46;

// The columns by their 1-based place in the title line.
enum EColumn : int {
    kTitle = 1,
    kCategoryId = 2,
    kShopCategoryIds = 3,
    kStuffStatus = 4,
    kProv = 5,
    kCity = 6,
    kAuctionType = 7,
    kPrice = 8,
    kIncrement = 9,
    kQuantity = 10,
    kDuration = 11,
    kShippingOption = 12,
    kOrdinaryPostFee = 13,
    kEMSPostFee = 14,
    kFastPostFee = 15,
    kPaymentOption = 16,
    kFundraAgree = 17,
    kHaveInvoice = 18,
    kHaveGuarantee = 19,
    kHaveFastDeliver = 20,
    kAutoRepost = 21,
    kApproveStatus = 22,
    kInShopWindow = 23,
    kStartDate = 24,
    kStory = 25,
    kDescription = 26,
    kOldPicture = 27,
    kProperties = 28,
    kBulkPrice = 29,
    kBulkBaseCount = 30,
    kPostPageId = 31,
    kRebate = 32,
    kLastModifyTime = 33,
    kUploadStatus = 34,
    kPicStatus = 35,
    kActionPoint = 36,
    kPictures = 37,
    kVideos = 38,
    kSkus = 39,
    kInputPropIds = 40,
    kInputPropStr = 41,
    kSellerCode = 42,
    kPropertiesAlias = 43,
    kAutoFill = 44,
    kServerId = 45,
    kNumberId = 46,
};

// The catalogue key of a column's title (1..46).
QString SStringTexts::*ColumnTitleKey(int column);
// The Goods column an update of existing goods writes for a column; empty when it writes none.
QString ColumnUpdateName(int column);

// The longest seller code a seller may type (the marketplace holds longer ones, which a file keeps whole).
constexpr int kSellerCodeLength = 30;

// Appends the text with every double quote doubled.
void CsvQuoteText(QString& output, const QString& text);
// The text in double quotes, quotes inside doubled.
QString CsvQuotedField(const QString& text);
// Appends the unquoted form of a field: when it begins with a double quote its first and last characters
// are dropped; two double quotes stand for one; control characters up to code 20 are dropped except TAB,
// line feed and carriage return, which belong to the text. Each character dropped is appended to `dropped`
// when it is given.
void CsvUnquoteText(QStringView field, QString& output, QString* dropped = nullptr);
QString CsvUnquote(QStringView field);

// Numbers read from the start of a raw field: leading white space and a sign allowed, reading stops at
// the first character that does not fit, 0 when nothing fits.
int32_t CsvInt32(QStringView field);
int64_t CsvInt64(QStringView field);
double CsvFraction(QStringView field);
// Six decimals, the form prices and fees are written in.
QString CsvFractionText(double value);

// "Y-M-D h:m" with one-digit parts and no seconds becomes "YYYY-MM-DD hh:mm:ss"; texts of 12 characters
// or fewer stay as they are.
QString NormaliseCsvTime(const QString& text);

// The category properties as "pid:vid;" per pair, in the order the record holds them, and back.
QString PropertiesToCsv(const SGoodsRecord& record);
void PropertiesFromCsv(const QString& text, SGoodsRecord& record);

// "Name:Type:PicIndex:Properties|Url;" per picture not deleted locally (ImgStatus 3), and back (units read
// have ImgStatus 2).
QString PicturesToCsv(const std::vector<SPicUnit>& pictures);
void PicturesFromCsv(const QString& text, std::vector<SPicUnit>& pictures);
// "VideoId:PreviewName:URL;" per video not deleted locally, and back (units read have VideoStatus 2).
QString VideosToCsv(const std::vector<SVideoUnit>& videos);
void VideosFromCsv(const QString& text, std::vector<SVideoUnit>& videos);
// "Price:Quantity:Outcode:pid:vid;pid:vid;" per SKU, "$Properties_name$;" after it when Extension is "1" or
// a pair holds a value of the seller's own (a negative value id of a property), wherever it stands: the
// name is all the marketplace knows that value by. And back.
QString SkusToCsv(const std::vector<SSkuUnit>& skus);
// Reads the entries of the text; false when some of its text was passed over (a part the format cannot
// hold, such as an outer id with ':', shifts the parts), so that the SKUs read are not what was written.
bool SkusFromCsv(const QString& text, std::vector<SSkuUnit>& skus);
// Whether the SKUs read back from their text are the same SKUs: price, quantity, outer id, pairs, names.
bool SkusFitCsv(const std::vector<SSkuUnit>& skus);

// What keeps SKUs that do not fit out of the file: the field of one SKU, its value and a character of it
// that the list cannot hold there as it is (the one whose replacing alone makes the SKUs fit, else the
// first in the value that ends a part of an entry).
struct SSkuCsvObstacle {
    enum class EField {
        OuterId,    // an SKU's outer id
        ValueName,  // the names of the seller's own values
        Pairs,      // the property pairs
    };
    EField Field = EField::OuterId;
    QString Value;
    QChar Character;
};
// Nothing for SKUs that fit.
std::optional<SSkuCsvObstacle> FindSkuCsvObstacle(const std::vector<SSkuUnit>& skus);
// The line naming the goods left out of the file: its title, the field, the value and the character.
QString SkuCsvObstacleText(const QString& title, const SSkuCsvObstacle& obstacle);

}  // namespace goodscsv
