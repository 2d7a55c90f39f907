/*
 * Turns the title line of a goods CSV file into a column plan, then reads row fields into an
 * SCsvRow by that plan. ParseCsvTitles feeds PlanCsvColumns, and the ReadCsvRow overloads end in
 * the one that takes views, which hands the planned columns one by one to ReadColumn. The order
 * matters, because earlier columns set row state that later ones use: payment and Fundra decide
 * OldLayout before the old picture path, the auction type sets GroupBuy before the bulk price, and
 * the approve status is in place before the start date may change it.
 */
#include "goodscsv/GoodsCsvReader.h"

#include "common/MainLanguage.h"
#include "goodscsv/GoodsCsvFormat.h"

namespace goodscsv {

namespace {

using EFilter = SCsvFilteredValue::EFilter;

// The field's text; the control characters it leaves out are noted for the row.
QString Text(int column, QStringView field, SCsvRow& row) {
    QString text;
    QString dropped;
    CsvUnquoteText(field, text, &dropped);
    if (!dropped.isEmpty())
        row.Filtered.push_back({column, EFilter::ControlCharacters, dropped});
    return text;
}

// An input property's text without the blanks around it, which are noted for the row.
QString InputPropertyText(int column, QStringView field, SCsvRow& row) {
    const QString unquoted = Text(column, field, row);
    // Trimming comes before the comma is removed, so a field of blank, comma, "20000" still loses
    // its comma and ends as "20000".
    QString text = unquoted.trimmed();
    if (text.size() != unquoted.size()) {
        qsizetype lead = 0;
        while (lead < unquoted.size() && unquoted[lead].isSpace())
            ++lead;
        // The trimmed text starts at `lead`, so what lies before it and after its end is what was
        // cut. For two blanks, "ab" and one blank, lead is 2 and the note holds left(2) plus
        // mid(4), three blanks. A field of blanks alone has lead equal to its size, so its blanks
        // are counted once.
        row.Filtered.push_back({column, EFilter::Blanks, unquoted.left(lead) + unquoted.mid(lead + text.size())});
    }
    // The writer puts one comma before this text, so one is taken off again and a second would
    // stay as part of the value. This is not noted as filtered, since nothing of the seller's is
    // lost.
    if (text.startsWith(u','))
        text.remove(0, 1);
    return text;
}

// The comparison is exact. The start date column is the exception with two accepted titles, either
// of which gives the same column.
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
        goods.Title = Text(column, field, row);
        break;
    case kCategoryId:
        goods.CategoryId = CsvInt64(field);
        break;
    case kShopCategoryIds: {
        const QString text = Text(column, field, row);
        QStringList dropped;
        goods.ShopCategoryIds =
            context.HasShopCategory ? FilterShopCategoryIds(text, context.HasShopCategory, &dropped) : text;
        if (!dropped.isEmpty())
            row.Filtered.push_back({column, EFilter::ShopCategories, dropped.join(u',')});
        break;
    }
    case kStuffStatus:
        goods.StuffStatus = StuffStatusFromCsv(CsvInt32(field), context.SecondHandAllowed);
        break;
    case kProv:
        goods.Prov = Text(column, field, row);
        break;
    case kCity:
        goods.City = Text(column, field, row);
        break;
    case kAuctionType:
        goods.AuctionType = Text(column, field, row);
        // The store gets "b" for the file's "e", so the difference survives only in GroupBuy,
        // which lets the kBulkPrice case replace the price read from kPrice.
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
        // Only -2 and -1010 are kept as they are; any other code, such as 1, becomes 0, the one
        // value the kStartDate case may still turn into -1010.
        goods.ApproveStatus = status == -2 || status == -1010 ? status : 0;
        break;
    }
    case kInShopWindow:
        goods.InShopWindow = CsvInt32(field);
        break;
    case kStartDate:
        goods.StartDate = NormaliseCsvTime(Text(column, field, row));
        // Both times are compared as text, which gives their order in time because the fixed-width
        // form runs from year down to second. Without a server time the status stays as read, and
        // a status of -2 is not overridden.
        if (goods.ApproveStatus == 0 && !context.ServerTime.isEmpty() && goods.StartDate > context.ServerTime)
            goods.ApproveStatus = -1010;
        break;
    case kDescription:
        goods.Description = Text(column, field, row);
        break;
    case kOldPicture:
        // Outside the old layout the field is skipped, so LocalPicture stays unset.
        if (row.OldLayout)
            row.LocalPicture = Text(column, field, row);
        break;
    case kProperties:
        PropertiesFromCsv(Text(column, field, row), goods);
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
        goods.LastModifyTime = NormaliseCsvTime(Text(column, field, row));
        break;
    case kUploadStatus:
        goods.UploadStatus = CsvInt32(field);
        break;
    case kActionPoint:
        goods.Action_Point = CsvInt32(field);
        break;
    case kPictures:
        // Set even for an empty field, so that an emptied picture list can be told from a file
        // without the column.
        row.HasPictures = true;
        PicturesFromCsv(Text(column, field, row), row.Pictures);
        break;
    case kVideos:
        row.HasVideos = true;
        VideosFromCsv(Text(column, field, row), row.Videos);
        break;
    case kSkus:
        if (!SkusFromCsv(Text(column, field, row), row.Skus))
            row.Misread << QStringLiteral("SKU");
        break;
    case kInputPropIds:
        goods.InputPropIds = InputPropertyText(column, field, row);
        break;
    case kInputPropStr:
        goods.InputPropStr = InputPropertyText(column, field, row);
        break;
    case kSellerCode:
        // As the file holds it: the marketplace holds codes longer than a seller may type.
        goods.SellerCode = Text(column, field, row);
        break;
    case kPropertiesAlias:
        goods.Properties_alias = Text(column, field, row);
        break;
    case kAutoFill:
        goods.AutoFill = CsvInt32(field);
        break;
    case kServerId:
        goods.ServerId = Text(column, field, row);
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
        // The index is taken from the full split, before empty titles are left out: titles "A", ""
        // and "B" give A with field 0 and B with field 2.
        if (!pieces[i].isEmpty())
            titles.push_back({pieces[i], i});
    }
    return titles;
}

// Walks the column table and the titles together. A column without a matching title is passed
// over, but the cursor moves on only at a match. With titles for columns 1, 3, an unknown one and
// 5, columns 1 and 3 are planned and the cursor then waits at the unknown title until the table
// ends. A known title out of table order stops the plan in the same way.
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
    // The views point into the strings of `fields`, which the caller keeps alive for the whole
    // call.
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
        // Tested before the field is read, so that an old-layout row takes nothing from the
        // columns after kPicStatus, whatever its fields there hold.
        if (row.OldLayout && column > kPicStatus)
            break;
        const std::size_t index = std::size_t(planned.Field);
        // Field indexes rise along a plan from PlanCsvColumns, so once one lies past the end the
        // later ones do too.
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
        // A filled payment field marks the old layout, but once the Fundra column has been read it
        // alone decides. Payment filled and Fundra empty gives false; payment empty and Fundra
        // filled gives true.
        if (column == kPaymentOption || column == kFundraAgree)
            row.OldLayout = !(hasFundra ? fundraText : paymentText).isEmpty();
    }
    // Videos and SKUs the caller's row already held are removed as well, so none are left on an
    // old-layout row.
    if (row.OldLayout) {
        row.Videos.clear();
        row.Skus.clear();
        row.HasVideos = false;
    }
}

// For ",12,34," the split gives "", "12", "34" and "", and the loop looks at the middle two. If
// the member has only 12, the result is ",12," and `dropped` gains "34". `hasCategory` must be
// callable, which ReadColumn checks before it calls.
QString FilterShopCategoryIds(const QString& text, const std::function<bool(int64_t)>& hasCategory,
                              QStringList* dropped) {
    const QStringList pieces = text.split(u',');
    QString kept;
    // Only the pieces between two commas are ids: the first and last pieces lie outside them.
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces[i].isEmpty())
            continue;
        const int64_t id = CsvInt64(pieces[i]);
        if (hasCategory(id))
            kept += pieces[i] + u',';
        else if (dropped)
            *dropped << pieces[i];
    }
    // Each kept id brought its own closing comma, so one in front completes the ",id," form;
    // nothing kept gives an empty text rather than a lone comma.
    return kept.isEmpty() ? QString() : u',' + kept;
}

int32_t StuffStatusFromCsv(int32_t code, bool secondHandAllowed) {
    switch (code) {
    case 5:
        return secondHandAllowed ? 1 : 0;
    case 6:
        // Unlike code 5, code 6 gives 1 whether or not the member may sell second-hand goods.
        return 1;
    case 8:
        return 2;
    // The writer exports the store's own code, so 0, 1 and 2 have to come back unchanged.
    default:
        return code;
    }
}

}  // namespace goodscsv
