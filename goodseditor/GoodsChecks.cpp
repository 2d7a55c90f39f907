/*
 * Checks a built goods record together with the page values and turns each broken rule into a
 * numbered message appended to a shared error string. Each Validate function starts its own
 * numbering at 1 and returns how many messages it added, so 0 means that nothing was found. The
 * two Append functions for the SKU price range and the description instead take the number reached
 * so far and return the new one, which lets a caller chain them. Limits for the title and
 * description come from the common configuration, the others from constants here.
 */
#include "goodseditor/GoodsChecks.h"

#include "app/core/InputProps.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "database/StateCodes.h"
#include "goodseditor/GoodsRecordBuild.h"
#include "platform/AnsiCodec.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMinPoints = 1;
constexpr int32_t kMaxPoints = 1000;
constexpr qsizetype kMinDescriptionBytes = 10;

// The member pointer picks the same text from the loaded catalogue and from the built-in one, so a
// single key serves both; without a catalogue the built-in text stands in.
void AppendLine(QString SMessageTexts::*key, XArgs args, QString& errors) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const QString& builtIn = CMainLanguage::BuiltIn().Messages.*key;
    errors += FormatText(catalogue ? catalogue->Messages.*key : builtIn, builtIn, args);
}

// The points as the seller typed them: a whole number, or 0.
int32_t WholeNumber(const QString& text) {
    // Text such as "12.5" or "abc", an empty text and a number too large for an int all give 0,
    // which lies below kMinPoints and so fails the range check.
    bool ok = false;
    const int32_t value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The most goods the marketplace takes in one item (the quantity field takes no more digits); the SKU
// rows' total can pass it, and so can a quantity stored before.
constexpr int32_t kMaxGoodsQuantity = 999999;

// A quantity text whose number passes the limit, however many digits it has (the stored value is held
// at the range of a whole number, so the text decides).
bool QuantityBeyondLimit(const QString& text) {
    // Compares the digits as text, so no length can overflow. For "+0001000000" the sign and the
    // leading zeros are skipped, leaving "1000000", whose 7 digits exceed the limit's 6. "0999999"
    // leaves "999999", which equals the limit and passes. An empty text leaves no digits and
    // passes too.
    const QString digits = text.trimmed();
    qsizetype at = digits.startsWith(u'+') ? 1 : 0;
    while (at < digits.size() && digits[at] == u'0')
        ++at;
    qsizetype end = at;
    while (end < digits.size() && digits[end].isDigit())
        ++end;
    const QString number = digits.mid(at, end - at);
    const QString limit = QString::number(kMaxGoodsQuantity);
    if (number.size() != limit.size())
        return number.size() > limit.size();
    // With equal lengths and no leading zeros, the text order of the digits 0 to 9 is also their
    // numeric order.
    return number > limit;
}

// Either source is enough: the typed text when the page sets one, or the record's own number,
// which also covers a page that leaves the quantity unset.
bool QuantityBeyond(const SGoodsRecord& record, const SBasicPageValues& values) {
    return (values.QuantityText && QuantityBeyondLimit(*values.QuantityText)) || record.Quantity > kMaxGoodsQuantity;
}

}  // namespace

int32_t ValidateMarketLimits(const SGoodsRecord& record, const SBasicPageValues& values, QString& errors) {
    int32_t n = 0;
    if (record.GetAuctionType() >= 0 && QuantityBeyond(record, values))
        AppendLine(&SMessageTexts::Err_BscEdt_QuantityLimit, {++n, kMaxGoodsQuantity}, errors);
    return n;
}

// n is both the number printed in a message and the count returned, so it must be raised exactly
// once per message. The order of the checks is the order in which the seller reads them.
int32_t ValidateBasicRecord(const SGoodsRecord& record, const SBasicPageValues& values,
                            const std::map<int32_t, SPicUnit>& mainPictures, QString& errors) {
    int32_t n = 0;
    const auto config = GetCommonConfigHolder().Get();
    const auto& rules = config->BizRules;
    // The length is measured in ANSI bytes and not in characters. An empty title gets the same
    // message as one that is too long, with 0 as its length.
    const qsizetype titleBytes = platform::AnsiMeasuredLength(record.Title);
    if (titleBytes > rules.TitleMaxBytes || titleBytes == 0)
        AppendLine(&SMessageTexts::InvalidGoodsTitleLength, {++n, int(titleBytes)}, errors);
    if (record.GoodsGroupId.isEmpty())
        AppendLine(&SMessageTexts::Err_BscEdt_Category, {++n}, errors);
    if (record.Prov.isEmpty() || record.City.isEmpty())
        AppendLine(&SMessageTexts::Err_BscEdt_Location, {++n}, errors);
    QString isbn;
    // Goods without an ISBN property pass; only a value that was found is tested.
    if (FindInputPropValueByAlias(record.InputPropIds, record.InputPropStr, isbn) && !IsValidIsbn(isbn))
        AppendLine(&SMessageTexts::Err_BscEdt_ISBN, {++n}, errors);

    // Without the property editor the condition is empty and neither clash below can arise.
    // Second-hand goods clash only with a condition of exactly "全新"; new goods clash with any
    // other non-empty one.
    const QString condition = values.PropertyEditor ? values.PropertyEditor->ConditionText : QString();
    const QString brandNew = QStringLiteral("全新");
    if (record.StuffStatus == 0 && !condition.isEmpty() && condition != brandNew)
        AppendLine(&SMessageTexts::Err_PropertyMustNew, {++n}, errors);
    else if (record.StuffStatus == 1 && condition == brandNew)
        AppendLine(&SMessageTexts::Err_PropertyMustNotNew, {++n}, errors);

    // A negative type skips the quantity check and both price checks.
    const int32_t auctionType = record.GetAuctionType();
    // A quantity beyond the limit is refused on its own (ValidateMarketLimits); it is no missing one.
    if (auctionType >= 0 && !QuantityBeyond(record, values) && record.Quantity <= 0)
        AppendLine(&SMessageTexts::Err_BscEdt_Quantity, {++n}, errors);
    if (auctionType == 0) {
        if (record.Price < 0.01)
            AppendLine(&SMessageTexts::Err_BscEdt_PriceAtBeginAuction, {++n}, errors);
        // An increment of 0 is accepted; only a negative one is refused.
        if (record.Increment < 0)
            AppendLine(&SMessageTexts::Err_BscEdt_IncrementForAuction, {++n}, errors);
    } else if (auctionType == 1 && record.Price < 0.01) {
        AppendLine(&SMessageTexts::Err_BscEdt_Price, {++n}, errors);
    }

    // Fees are required in mode 0 alone, and there just the ordinary and the fast one are tested.
    if (record.GetShippingMode() == 0) {
        if (record.OrdinaryPostFee < 0.01)
            AppendLine(&SMessageTexts::Err_BscEdt_OrdinaryFeeForPost, {++n}, errors);
        if (record.FastPostFee < 0.01)
            AppendLine(&SMessageTexts::Err_BscEdt_FastFeeForPost, {++n}, errors);
    }

    // Only the picture at position 0 counts. A missing entry, an empty name and one marked for
    // deletion are all treated as no picture, whatever the other positions hold.
    const auto mainPicture = mainPictures.find(0);
    if (mainPicture == mainPictures.end() || mainPicture->second.Name.isEmpty() ||
        mainPicture->second.ImgStatus == ImgToDelete)
        AppendLine(&SMessageTexts::Err_BscEdt_PictureNotBeFound, {++n}, errors);

    if (values.PointsAllowed) {
        // Typed points take precedence over the stored ones, even when the text is no number and
        // therefore counts as 0.
        const int32_t points = values.PointsText ? WholeNumber(*values.PointsText) : record.Action_Point;
        if (points < kMinPoints || points > kMaxPoints)
            AppendLine(&SMessageTexts::Err_BscEdt_ActionPointRange, {++n, kMinPoints, kMaxPoints}, errors);
    }
    if (values.PropertyEditor && !values.PropertyEditor->MissingRequired.isEmpty())
        AppendLine(&SMessageTexts::Err_BscEdt_Property,
                   {++n, values.PropertyEditor->MissingRequired.join(QStringLiteral(", "))}, errors);
    if (record.CategoryId == 0)
        AppendLine(&SMessageTexts::Err_BscEdt_NoneCategoryId, {++n}, errors);
    return n;
}

int32_t AppendSkuPriceRangeLine(double price, const std::vector<double>& skuPrices, int32_t n, QString& errors) {
    // This must come first: with no prices, minmax_element would return the end iterator, which
    // may not be dereferenced below.
    if (skuPrices.empty())
        return n;
    // Prices are compared as whole cents, because a double can fall just short: 19.99 * 100 comes
    // out slightly below 1999 and is rounded back to it. Both ends of the range are allowed.
    const auto cents = [](double value) { return std::llround(value * 100.0); };
    const auto [lowest, highest] = std::minmax_element(skuPrices.begin(), skuPrices.end());
    const long long goods = cents(price);
    if (goods >= cents(*lowest) && goods <= cents(*highest))
        return n;
    // When all SKUs cost the same there is no range to name: with SKUs at 10 and 10 and a goods
    // price of 12, the message gives only 10.
    if (cents(*lowest) == cents(*highest))
        AppendLine(&SMessageTexts::Err_BscEdt_RangePrice, {++n, *lowest}, errors);
    else
        AppendLine(&SMessageTexts::Err_BscEdt_Range, {++n, *lowest, *highest}, errors);
    return n;
}

QString NormalizeDescription(const QString& description) {
    // Markup that is exactly one blank paragraph counts as no description at all.
    if (description == QStringLiteral("<P>&nbsp;</P>"))
        return QString();
    return ReplaceControlChars(description);
}

// Copies what lies outside angle brackets, so "a<b>c</b>d" gives "acd". A ">" with no open tag is
// kept as text, while a "<" that is never closed drops everything after it. Entities are not
// decoded: "&nbsp;" counts as six characters.
QString TextOutsideTags(const QString& html) {
    QString text;
    bool inTag = false;
    for (const QChar c : html) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>' && inTag)
            inTag = false;
        else if (!inTag)
            text += c;
    }
    return text;
}

// Adds at most one message, in this order: visible text too long, whole markup too long, visible
// text too short. For "<p>abc</p>" the visible part is "abc", 3 bytes against the required 10, so
// it is too short; an empty description ends there as well.
int32_t AppendDescriptionLine(const QString& description, int32_t n, QString& errors) {
    const auto config = GetCommonConfigHolder().Get();
    const auto& rules = config->BizRules;
    const QString outside = TextOutsideTags(description);
    if (outside.size() > rules.DescMaxChars)
        AppendLine(&SMessageTexts::DescrpTooLong, {++n, int(description.size()), rules.DescMaxChars}, errors);
    else if (description.size() > rules.PostMaxBytes)
        AppendLine(&SMessageTexts::HtmlCodeTooLong, {++n}, errors);
    else if (platform::AnsiMeasuredLength(outside) < kMinDescriptionBytes)
        AppendLine(&SMessageTexts::DescrpTooShort, {++n}, errors);
    return n;
}
