#include "goodscsv/GoodsCsvReader.h"

#include "common/MainLanguage.h"
#include "goodscsv/GoodsCsvFormat.h"

namespace goodscsv {

namespace {

QString InputPropertyText(QStringView field) {
    QString text = CsvUnquote(field).trimmed();
    if (text.startsWith(u','))
        text.remove(0, 1);
    return text;
}

bool TitleMatches(const SStringTexts& strings, int column, const QString& title) {
    if (column == kStartDate)
        return title == strings.releaseDate || title == strings.StartDate;
    return title == strings.*ColumnTitleKey(column);
}

// Reads one column's field into the row.
void ReadColumn(int column, QStringView field, const SCsvReadContext& context, SCsvRow& row) {
    SGoodsRecord& goods = row.Goods;
    switch (column) {
    case kTitle:
        goods.Title = CsvUnquote(field);
        break;
    case kCategoryId:
        goods.CategoryId = CsvInt64(field);
        break;
    case kShopCategoryIds: {
        const QString text = CsvUnquote(field);
        goods.ShopCategoryIds = context.HasShopCategory ? FilterShopCategoryIds(text, context.HasShopCategory) : text;
        break;
    }
    case kStuffStatus:
        goods.StuffStatus = StuffStatusFromCsv(CsvInt32(field), context.SecondHandAllowed);
        break;
    case kProv:
        goods.Prov = CsvUnquote(field);
        break;
    case kCity:
        goods.City = CsvUnquote(field);
        break;
    case kAuctionType:
        goods.AuctionType = CsvUnquote(field);
        if (goods.AuctionType.compare(QStringLiteral("e"), Qt::CaseInsensitive) == 0) {
            goods.AuctionType = QStringLiteral("b");
            row.GroupBuy = true;
        }
        break;
    case kPrice:
        goods.Price = CsvFraction(field);
        break;
    case kIncrement:
        goods.Increment = CsvFraction(field);
        break;
    case kQuantity:
        goods.Quantity = CsvInt32(field);
        break;
    case kDuration:
        goods.Duration = CsvInt32(field);
        break;
    case kShippingOption:
        goods.ShippingOption = CsvInt32(field);
        break;
    case kOrdinaryPostFee:
        goods.OrdinaryPostFee = CsvFraction(field);
        break;
    case kEMSPostFee:
        goods.EMSPostFee = CsvFraction(field);
        break;
    case kFastPostFee:
        goods.FastPostFee = CsvFraction(field);
        break;
    case kHaveInvoice:
        goods.HaveInvoice = CsvInt32(field);
        break;
    case kHaveGuarantee:
        goods.HaveGuarantee = CsvInt32(field);
        break;
    case kHaveFastDeliver:
        goods.HaveFastDeliver = CsvInt32(field);
        break;
    case kAutoRepost:
        goods.AutoRepost = CsvInt32(field);
        break;
    case kApproveStatus: {
        const int32_t status = CsvInt32(field);
        goods.ApproveStatus = status == -2 || status == -1010 ? status : 0;
        break;
    }
    case kInShopWindow:
        goods.InShopWindow = CsvInt32(field);
        break;
    case kStartDate:
        goods.StartDate = NormaliseCsvTime(CsvUnquote(field));
        if (goods.ApproveStatus == 0 && !context.ServerTime.isEmpty() && goods.StartDate > context.ServerTime)
            goods.ApproveStatus = -1010;
        break;
    case kDescription:
        goods.Description = CsvUnquote(field);
        break;
    case kOldPicture:
        if (row.OldLayout)
            row.LocalPicture = CsvUnquote(field);
        break;
    case kProperties:
        PropertiesFromCsv(CsvUnquote(field), goods);
        break;
    case kBulkPrice:
        if (row.GroupBuy)
            goods.Price = CsvFraction(field);
        break;
    case kPostPageId:
        goods.PostPageId = CsvInt32(field);
        break;
    case kRebate:
        goods.Rebate = CsvInt64(field);
        break;
    case kLastModifyTime:
        goods.LastModifyTime = NormaliseCsvTime(CsvUnquote(field));
        break;
    case kUploadStatus:
        goods.UploadStatus = CsvInt32(field);
        break;
    case kActionPoint:
        goods.Action_Point = CsvInt32(field);
        break;
    case kPictures:
        row.HasPictures = true;
        PicturesFromCsv(CsvUnquote(field), row.Pictures);
        break;
    case kVideos:
        row.HasVideos = true;
        VideosFromCsv(CsvUnquote(field), row.Videos);
        break;
    case kSkus:
        if (!SkusFromCsv(CsvUnquote(field), row.Skus))
            row.Misread << QStringLiteral("SKU");
        break;
    case kInputPropIds:
        goods.InputPropIds = InputPropertyText(field);
        break;
    case kInputPropStr:
        goods.InputPropStr = InputPropertyText(field);
        break;
    case kSellerCode:
        // As the file holds it: the marketplace holds codes longer than a seller may type.
        goods.SellerCode = CsvUnquote(field);
        break;
    case kPropertiesAlias:
        goods.Properties_alias = CsvUnquote(field);
        break;
    case kAutoFill:
        goods.AutoFill = CsvInt32(field);
        break;
    case kServerId:
        goods.ServerId = CsvUnquote(field);
        break;
    case kNumberId:
        goods.NumberId = CsvInt64(field);
        break;
    default:
        break;  // columns the goods does not keep
    }
}

}  // namespace

std::vector<SCsvTitle> ParseCsvTitles(const QString& line, QChar separator) {
    std::vector<SCsvTitle> titles;
    const QStringList pieces = line.split(separator);
    for (int i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isEmpty())
            titles.push_back({pieces[i], i});
    }
    return titles;
}

std::vector<SCsvColumn> PlanCsvColumns(const std::vector<SCsvTitle>& titles) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    std::vector<SCsvColumn> columns;
    QStringList updates;
    std::size_t cursor = 0;
    for (int column = 1; column <= kColumnCount && cursor < titles.size(); ++column) {
        if (!TitleMatches(strings, column, titles[cursor].Text))
            continue;
        SCsvColumn planned{column, titles[cursor].Field, ColumnUpdateName(column)};
        // A Goods column is named once in a row's changed columns, whichever file column gives it.
        if (updates.contains(planned.Update))
            planned.Update.clear();
        else if (!planned.Update.isEmpty())
            updates << planned.Update;
        columns.push_back(std::move(planned));
        ++cursor;
    }
    return columns;
}

void ReadCsvRow(const std::vector<SCsvTitle>& titles, const QStringList& fields, const SCsvReadContext& context,
                SCsvRow& row) {
    ReadCsvRow(PlanCsvColumns(titles), fields, context, row);
}

void ReadCsvRow(const std::vector<SCsvColumn>& columns, const QStringList& fields, const SCsvReadContext& context,
                SCsvRow& row) {
    const std::vector<QStringView> views(fields.cbegin(), fields.cend());
    ReadCsvRow(columns, views, context, row);
}

void ReadCsvRow(const std::vector<SCsvColumn>& columns, const std::vector<QStringView>& fields,
                const SCsvReadContext& context, SCsvRow& row) {
    QStringView paymentText;
    QStringView fundraText;
    bool hasFundra = false;
    // The planned names are distinct: only names the row had before need looking for.
    const bool hadChanged = !row.Changed.isEmpty();
    for (const SCsvColumn& planned : columns) {
        const int column = planned.Column;
        if (row.OldLayout && column > kPicStatus)
            break;
        const std::size_t index = std::size_t(planned.Field);
        if (index >= fields.size())
            break;  // the row ended early: later columns keep their defaults
        const QStringView field = fields[index];
        ReadColumn(column, field, context, row);
        if (context.CollectChanged && !planned.Update.isEmpty() &&
            !(hadChanged && row.Changed.contains(planned.Update)))
            row.Changed << planned.Update;
        if (column == kPaymentOption)
            paymentText = field;
        if (column == kFundraAgree) {
            fundraText = field;
            hasFundra = true;
        }
        if (column == kPaymentOption || column == kFundraAgree)
            row.OldLayout = !(hasFundra ? fundraText : paymentText).isEmpty();
    }
    if (row.OldLayout) {
        row.Videos.clear();
        row.Skus.clear();
        row.HasVideos = false;
    }
}

QString FilterShopCategoryIds(const QString& text, const std::function<bool(int64_t)>& hasCategory) {
    const QStringList pieces = text.split(u',');
    QString kept;
    // Only the pieces between two commas are ids: the first and last pieces lie outside them.
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces[i].isEmpty())
            continue;
        const int64_t id = CsvInt64(pieces[i]);
        if (hasCategory(id))
            kept += pieces[i] + u',';
    }
    return kept.isEmpty() ? QString() : u',' + kept;
}

int32_t StuffStatusFromCsv(int32_t code, bool secondHandAllowed) {
    switch (code) {
    case 5:
        return secondHandAllowed ? 1 : 0;
    case 6:
        return 1;
    case 8:
        return 2;
    default:
        return code;
    }
}

}  // namespace goodscsv
