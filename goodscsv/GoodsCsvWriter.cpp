#include "goodscsv/GoodsCsvWriter.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/MainLanguage.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"
#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/GoodsCsvPictures.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace goodscsv {

namespace {

constexpr std::size_t kGoodsPerReadBatch = 100;

void Field(QString& line, const QString& text) {
    line += text;
    line += u'\t';
}

// The quoted text is written straight into the line rather than made on its own first.
void Text(QString& line, const QString& text) {
    line += u'"';
    CsvQuoteText(line, text);
    line += u'"';
    line += u'\t';
}

void Number(QString& line, int64_t value) { Field(line, QString::number(value)); }

void Fraction(QString& line, double value) { Field(line, CsvFractionText(value)); }

// The input-property columns carry a comma before their text.
void InputText(QString& line, const QString& text) { Text(line, u',' + text); }

// The picture, video and SKU lists are written without quotes, as every reader of the format expects
// them. A list that would end its field or row early unquoted (an address or outer code holding a
// separator or a line break, or a list beginning with a quote) is quoted instead: a file that falls
// apart serves no reader, and ours reads a list either way.
void List(QString& line, const QString& text) {
    const bool breaksTheRow =
        text.startsWith(u'"') || text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r');
    if (breaksTheRow)
        Text(line, text);
    else
        Field(line, text);
}

bool WriteText(QFile& file, const QString& text) {
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return file.write(bytes) == bytes.size();
}

}  // namespace

QString BuildGoodsCsvLine(const SGoodsRecord& goods, const std::vector<SPicUnit>& pictures,
                          const std::vector<SVideoUnit>& videos, const std::vector<SSkuUnit>& skus) {
    QString line;
    // One allocation for most lines: the long texts and room for the numbers and short texts.
    line.reserve(goods.Title.size() + goods.Description.size() + goods.Properties_alias.size() + 1024);
    Text(line, goods.Title);
    Number(line, goods.CategoryId);
    Text(line, goods.ShopCategoryIds);
    Number(line, goods.StuffStatus);
    Text(line, goods.Prov);
    Text(line, goods.City);
    Text(line, goods.AuctionType);
    Fraction(line, goods.Price);
    Fraction(line, goods.Increment);
    Number(line, goods.Quantity);
    Number(line, goods.Duration);
    Number(line, goods.ShippingOption);
    Fraction(line, goods.OrdinaryPostFee);
    Fraction(line, goods.EMSPostFee);
    Fraction(line, goods.FastPostFee);
    Field(line, QString());  // payment option
    Field(line, QString());  // Fundra
    Number(line, goods.HaveInvoice);
    Number(line, goods.HaveGuarantee);
    Number(line, goods.HaveFastDeliver);
    Number(line, goods.AutoRepost);
    Number(line, goods.ApproveStatus);
    Number(line, goods.InShopWindow);
    Text(line, goods.StartDate);
    Field(line, QString());  // story
    Text(line, goods.Description);
    Field(line, QString());  // the old layout's picture path
    Field(line, PropertiesToCsv(goods));
    Field(line, QString());  // group-buy price
    Field(line, QString());  // group-buy count
    Number(line, goods.PostPageId);
    Number(line, goods.Rebate);
    Text(line, goods.LastModifyTime);
    Number(line, goods.UploadStatus);
    Field(line, QString());  // picture state
    Number(line, goods.Action_Point);
    List(line, PicturesToCsv(pictures));
    List(line, VideosToCsv(videos));
    List(line, SkusToCsv(skus));
    InputText(line, goods.InputPropIds);
    InputText(line, goods.InputPropStr);
    Text(line, goods.SellerCode);
    Text(line, goods.Properties_alias);
    Number(line, goods.AutoFill);
    Text(line, goods.ServerId);
    Number(line, goods.NumberId);
    return line;
}

bool ExportGoodsCsv(SGoodsCsvJob& job) {
    if (job.Mode != SGoodsCsvJob::kExport || !job.Group || job.Positions.empty() || job.Cancel)
        return false;
    std::vector<SGoodsRecord> records;
    job.Group->GetGoodsRecord(job.Positions, records);
    job.Total = int64_t(records.size());
    job.Done = 0;
    job.Progress = SGoodsCsvJob::kRangeSet;

    QFile file(job.FilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        job.FailureText = file.errorString();
        return false;
    }
    const QString nick = job.Nick;
    const auto catalogue = GetMainLanguage();
    if (!WriteText(file, QChar(0xFEFF) + catalogue->Strings.CSVRowTitle + u'\n')) {
        job.FailureText = file.errorString();
        return false;
    }
    // The pictures, videos and SKUs of a goods are three reads; outside a transaction each would take and
    // give back the file's lock and check the file for changes (a dozen system calls). They are read in
    // read transactions of a batch of goods instead: the lock is held no longer than for a bulk read.
    sqlite3xx::SQLite3Database connection;  // outlives the batch, which refers to it
    if (job.Store)
        connection = job.Store->GetThreadConnection();
    std::optional<CStoreTransaction> batch;
    std::size_t inBatch = 0;
    for (const SGoodsRecord& goods : records) {
        if (job.Cancel)
            return false;
        if (job.Store && inBatch++ % kGoodsPerReadBatch == 0) {
            if (batch)
                batch->Commit();
            batch.emplace(connection);
        }
        std::vector<SPicUnit> pictures;
        std::vector<SVideoUnit> videos;
        std::vector<SSkuUnit> skus;
        job.Group->GetPicUnits(goods.ClientId, pictures);
        job.Group->GetVideoUnits(goods.ClientId, videos);
        job.Group->GetSkuUnits(goods.ClientId, skus);
        // A goods whose SKUs the file cannot hold as they are stays out of it, named: its row would be
        // read back as other SKUs.
        if (const std::optional<SSkuCsvObstacle> obstacle = FindSkuCsvObstacle(skus)) {
            job.NotWritten << SkuCsvObstacleText(goods.Title, *obstacle);
            ++job.Done;
            continue;
        }
        const QString line = BuildGoodsCsvLine(goods, pictures, videos, skus) + u'\n';
        if (!nick.isEmpty()) {
            QStringList names;
            for (const SPicUnit& picture : pictures) {
                if (picture.ImgStatus != ImgToDelete)
                    names << picture.Name;
            }
            for (const SVideoUnit& video : videos) {
                if (video.VideoStatus != VideoToDelete)
                    names << video.VideoPreviewName;
            }
            // A picture that cannot be copied beside the file ends the export, as a line that cannot be written.
            if (const QString failure = ExportPictureFiles(nick, job.FilePath, names); !failure.isEmpty()) {
                job.FailureText = failure;
                return false;
            }
        }
        if (!WriteText(file, line)) {
            job.FailureText = file.errorString();
            return false;
        }
        ++job.Done;
        ++job.Exported;
    }
    if (batch)
        batch->Commit();
    job.Done = job.Total.load();
    file.close();
    return true;
}

}  // namespace goodscsv
