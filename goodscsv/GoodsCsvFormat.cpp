#include "goodscsv/GoodsCsvFormat.h"

#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "common/SellerValues.h"
#include "database/StateCodes.h"
#include "goodscsv/GoodsCsvTexts.h"

#include <QByteArray>
#include <QStringView>
#include <QtEndian>

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace goodscsv {

namespace {

struct SColumn {
    QString SStringTexts::*title;
    const char16_t* update;
};

const std::array<SColumn, kColumnCount>& Columns() {
    using S = SStringTexts;
    static const std::array<SColumn, kColumnCount> columns = {{
        {&S::itemName, u"Title"},
        {&S::itemCategory, u"CategoryId"},
        {&S::shopCategory, u"ShopCategoryIds"},
        {&S::stuffStatus, u"StuffStatus"},
        {&S::provice, u"Prov"},
        {&S::city, u"City"},
        {&S::auctionType, u"AuctionType"},
        {&S::price, u"Price"},
        {&S::Increment, u"Increment"},
        {&S::Quantity, u"Quantity"},
        {&S::Duration, u"Duration"},
        {&S::ShippingOption, u"ShippingOption"},
        {&S::OrdinaryPostFee, u"OrdinaryPostFee"},
        {&S::EMSPostFee, u"EMSPostFee"},
        {&S::FastPostFee, u"FastPostFee"},
        {&S::PaymentOption, u""},
        {&S::FundraAgree, u""},
        {&S::HaveInvoice, u"HaveInvoice"},
        {&S::HaveGuarantee, u"HaveGuarantee"},
        {&S::HaveFastDeliver, u"HaveFastDeliver"},
        {&S::AutoRepost, u"AutoRepost"},
        {&S::ApproveStatus, u"ApproveStatus"},
        {&S::InShopWindow, u"InShopWindow"},
        {&S::releaseDate, u"StartDate"},
        {&S::Story, u""},
        {&S::Description, u"Description"},
        {&S::itemPic, u""},
        {&S::itemProperty, u"Properties"},
        {&S::BulkPrice, u""},
        {&S::BulkBaseCount, u""},
        {&S::PostPageId, u"PostPageId"},
        {&S::Rebate, u"Rebate"},
        {&S::LastModifyTime, u""},
        {&S::UploadStatus, u""},
        {&S::picStatus, u""},
        {&S::Action_Point, u"Action_Point"},
        {&S::itemNewPic, u""},
        {&S::itemVideo, u""},
        {&S::itemsku, u""},
        {&S::InputPropIds, u"InputPropIds"},
        {&S::InputPropStr, u"InputPropStr"},
        {&S::SellerCode, u"SellerCode"},
        {&S::Properties_alias, u"Properties_alias"},
        {&S::AutoFill, u"AutoFill"},
        {&S::ServerId, u""},
        {&S::numberId, u""},
    }};
    return columns;
}

// Leading white space and a sign, then the digits; the position after the sign.
qsizetype SkipBlanksAndSign(QStringView text, bool& negative) {
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    return at;
}

// The characters that end a part of a SKU entry; ids cannot hold "$" either.
bool EndsSkuPart(QChar c, bool dollarEnds) {
    return c == u'"' || c == u'\'' || c == u':' || c == u';' || c == u',' || (dollarEnds && c == u'$');
}

// The end of the part that starts at `at`: the first character that ends it, or the text's end.
qsizetype SkuPartEnd(QStringView text, qsizetype at, bool dollarEnds) {
    while (at < text.size() && !EndsSkuPart(text[at], dollarEnds))
        ++at;
    return at;
}

// The places of an entry's parts, each from its first character to the one after its last.
struct SSkuEntry {
    std::pair<qsizetype, qsizetype> Price;
    std::pair<qsizetype, qsizetype> Quantity;
    std::pair<qsizetype, qsizetype> Outcode;
    std::pair<qsizetype, qsizetype> Pairs;  // "pid:vid;" once or more, the last ";" included
};

// An entry "price:quantity:outcode:pid:vid;..." that starts at `at`: price and quantity not empty, each id
// not empty and without "$", as many "pid:vid;" pairs as follow.
bool ReadSkuEntryAt(QStringView text, qsizetype at, SSkuEntry& entry) {
    std::pair<qsizetype, qsizetype>* const parts[] = {&entry.Price, &entry.Quantity, &entry.Outcode};
    for (std::size_t i = 0; i < 3; ++i) {
        const qsizetype end = SkuPartEnd(text, at, false);
        if ((i < 2 && end == at) || end >= text.size() || text[end] != u':')
            return false;
        *parts[i] = {at, end};
        at = end + 1;
    }
    entry.Pairs = {at, -1};
    while (true) {
        const qsizetype colon = SkuPartEnd(text, at, true);
        if (colon == at || colon >= text.size() || text[colon] != u':')
            break;
        const qsizetype semicolon = SkuPartEnd(text, colon + 1, true);
        if (semicolon == colon + 1 || semicolon >= text.size() || text[semicolon] != u';')
            break;
        at = semicolon + 1;
        entry.Pairs.second = at;
    }
    return entry.Pairs.second >= 0;
}

// The first entry at or after `from`. An entry can only start where a price can: at `from` or after a
// character that ends a part. A start inside a price reads the same rest as the price's own start, so
// when that fails the rest of the price is passed over.
bool FindSkuEntry(QStringView text, qsizetype from, SSkuEntry& entry) {
    qsizetype at = from;
    while (at < text.size()) {
        if (EndsSkuPart(text[at], false)) {
            ++at;
            continue;
        }
        if (ReadSkuEntryAt(text, at, entry))
            return true;
        at = SkuPartEnd(text, at, false);
    }
    return false;
}

void AppendPair(QString& output, int32_t first, int32_t second) {
    output += QString::number(first);
    output += u':';
    output += QString::number(second);
}

}  // namespace

QString SStringTexts::*ColumnTitleKey(int column) { return Columns().at(std::size_t(column - 1)).title; }

QString ColumnUpdateName(int column) { return QString::fromUtf16(Columns().at(std::size_t(column - 1)).update); }

void CsvQuoteText(QString& output, const QString& text) {
    // Appended in runs that each end with a quote, which is then doubled.
    const QStringView view(text);
    qsizetype runStart = 0;
    for (qsizetype quote = view.indexOf(u'"'); quote >= 0; quote = view.indexOf(u'"', quote + 1)) {
        output.append(view.mid(runStart, quote + 1 - runStart));
        output += u'"';
        runStart = quote + 1;
    }
    output.append(view.mid(runStart));
}

QString CsvQuotedField(const QString& text) {
    QString field;
    field.reserve(text.size() + 2);
    field += u'"';
    CsvQuoteText(field, text);
    field += u'"';
    return field;
}

void CsvUnquoteText(QStringView field, QString& output, QString* dropped) {
    QStringView text = field;
    if (text.startsWith(u'"'))
        text = text.size() >= 2 ? text.mid(1, text.size() - 2) : QStringView();
    // The characters between two that need care are appended as one run. Only a quote and the control
    // characters up to code 20 need care: a character above the quote is passed over at once.
    const char16_t* const chars = text.utf16();
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = chars[at];
        if (c > u'"')
            continue;
        const bool doubledQuote = c == u'"' && at + 1 < text.size() && chars[at + 1] == u'"';
        const bool control = c <= 20 && c != u'\t' && c != u'\n' && c != u'\r';
        if (!doubledQuote && !control)
            continue;
        output.append(text.mid(runStart, at - runStart));
        if (doubledQuote)
            output += QChar(c);
        else if (dropped)
            *dropped += QChar(c);
        at += doubledQuote ? 1 : 0;
        runStart = at + 1;
    }
    output.append(text.mid(runStart));
}

QString CsvUnquote(QStringView field) {
    QString text;
    CsvUnquoteText(field, text);
    return text;
}

int32_t CsvInt32(QStringView field) { return LeadingInt32(field); }

int64_t CsvInt64(QStringView field) {
    bool negative = false;
    qsizetype at = SkipBlanksAndSign(field, negative);
    uint64_t value = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; at < field.size() && field[at] >= u'0' && field[at] <= u'9'; ++at) {
        const uint64_t digit = field[at].unicode() - u'0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? int64_t(0 - value) : int64_t(value);
}

double CsvFraction(QStringView field) {
    // strtod on the Latin-1 form reads exactly the longest number at the start and stops after it. A field of
    // the usual length is converted on the stack as toLatin1 converts it (a character beyond Latin-1 becomes
    // '?'): prices and fees are read several times per row.
    char latin1[64];
    if (field.size() >= qsizetype(sizeof latin1))
        return std::strtod(field.toLatin1().constData(), nullptr);
    for (qsizetype at = 0; at < field.size(); ++at) {
        const char16_t c = field[at].unicode();
        latin1[at] = c > 0xFF ? '?' : char(c);
    }
    latin1[field.size()] = '\0';
    return std::strtod(latin1, nullptr);
}

QString CsvFractionText(double value) { return QString::number(value, 'f', 6); }

QString NormaliseCsvTime(const QString& text) {
    if (text.size() <= 12)
        return text;
    QString time = text;
    if (time.size() > 6 && time[6] == u'-')
        time.insert(5, u'0');
    if (time.size() > 9 && time[9] == u' ')
        time.insert(8, u'0');
    if (time.size() > 12 && time[12] == u':')
        time.insert(11, u'0');
    if (time.size() == 16)
        time += QStringLiteral(":00");
    return time;
}

QString PropertiesToCsv(const SGoodsRecord& record) {
    const QByteArray blob = record.PropertiesBytes();
    QString text;
    for (qsizetype at = 0; at + 8 <= blob.size(); at += 8) {
        int32_t pair[2];
        std::memcpy(pair, blob.constData() + at, 8);
        AppendPair(text, qFromLittleEndian(pair[0]), qFromLittleEndian(pair[1]));
        text += u';';
    }
    return text;
}

void PropertiesFromCsv(const QString& text, SGoodsRecord& record) {
    QByteArray blob;
    const QStringList entries = text.split(u';');
    // Only entries ended by ';' count: the piece after the last one is not an entry.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        const QString& entry = entries[i];
        const qsizetype colon = entry.indexOf(u':');
        const int32_t pair[2] = {qToLittleEndian(CsvInt32(entry.left(colon < 0 ? entry.size() : colon))),
                                 qToLittleEndian(colon < 0 ? 0 : CsvInt32(entry.mid(colon + 1)))};
        blob.append(reinterpret_cast<const char*>(pair), 8);
    }
    record.SetPropertiesBytes(blob);
}

QString PicturesToCsv(const std::vector<SPicUnit>& pictures) {
    QString text;
    for (const SPicUnit& picture : pictures) {
        if (picture.ImgStatus == ImgToDelete)
            continue;
        text += picture.Name + u':' + QString::number(picture.Type) + u':' + QString::number(picture.PicIndex) + u':' +
                picture.Properties + u'|' + picture.Url + u';';
    }
    return text;
}

void PicturesFromCsv(const QString& text, std::vector<SPicUnit>& pictures) {
    if (text.isEmpty())
        return;  // most rows name none
    const QStringList entries = text.split(u';');
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        const QString& entry = entries[i];
        SPicUnit picture;
        const qsizetype first = entry.indexOf(u':');
        const qsizetype second = first < 0 ? -1 : entry.indexOf(u':', first + 1);
        const qsizetype third = second < 0 ? -1 : entry.indexOf(u':', second + 1);
        if (third < 0) {
            // Not a picture entry: the name alone, so that a stray text never becomes a file name.
            continue;
        }
        picture.Name = entry.left(first);
        picture.Type = CsvInt32(entry.mid(first + 1, second - first - 1));
        picture.PicIndex = CsvInt32(entry.mid(second + 1, third - second - 1));
        const QString rest = entry.mid(third + 1);
        const qsizetype bar = rest.indexOf(u'|');
        picture.Properties = bar < 0 ? rest : rest.left(bar);
        picture.Url = bar < 0 ? QString() : rest.mid(bar + 1);
        picture.ImgStatus = ImgToUpload;
        pictures.push_back(picture);
    }
}

QString VideosToCsv(const std::vector<SVideoUnit>& videos) {
    QString text;
    for (const SVideoUnit& video : videos) {
        if (video.VideoStatus == VideoToDelete)
            continue;
        text += QString::number(int32_t(video.VideoId)) + u':' + video.VideoPreviewName + u':' + video.VideoURL + u';';
    }
    return text;
}

void VideosFromCsv(const QString& text, std::vector<SVideoUnit>& videos) {
    if (text.isEmpty())
        return;
    const QStringList entries = text.split(u';');
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        const QString& entry = entries[i];
        const qsizetype first = entry.indexOf(u':');
        if (first < 0)
            continue;
        const qsizetype second = entry.indexOf(u':', first + 1);
        SVideoUnit video;
        video.VideoId = int64_t(CsvInt32(entry.left(first)));
        video.VideoPreviewName = second < 0 ? entry.mid(first + 1) : entry.mid(first + 1, second - first - 1);
        video.VideoURL = second < 0 ? QString() : entry.mid(second + 1);
        video.VideoStatus = VideoToUpload;
        videos.push_back(video);
    }
}

QString SkusToCsv(const std::vector<SSkuUnit>& skus) {
    QString text;
    for (const SSkuUnit& sku : skus) {
        text += CsvFractionText(sku.Price) + u':' + QString::number(sku.Quantity) + u':' + sku.Outcode + u':' +
                sku.Properties + u';';
        if (sku.Extension == u"1" || (HasSellerDefinedPair(sku.Properties) && !sku.Properties_name.isEmpty()))
            text += u'$' + sku.Properties_name + QStringLiteral("$;");
    }
    return text;
}

bool SkusFromCsv(const QString& text, std::vector<SSkuUnit>& skus) {
    qsizetype from = 0;
    SSkuEntry entry;
    bool whole = true;
    while (FindSkuEntry(text, from, entry)) {
        if (entry.Price.first != from)
            whole = false;
        SSkuUnit sku;
        const QStringView view(text);
        sku.Price = CsvFraction(view.mid(entry.Price.first, entry.Price.second - entry.Price.first));
        sku.Quantity = CsvInt32(view.mid(entry.Quantity.first, entry.Quantity.second - entry.Quantity.first));
        sku.Outcode = text.mid(entry.Outcode.first, entry.Outcode.second - entry.Outcode.first);
        // The pairs without the ";" that ends the last one.
        const QString pairs = text.mid(entry.Pairs.first, entry.Pairs.second - 1 - entry.Pairs.first);
        sku.Properties = pairs;
        const qsizetype lastPair = pairs.lastIndexOf(u';');
        if (lastPair >= 0) {
            const QStringView last = QStringView(pairs).mid(lastPair + 1);
            if (CsvInt32(last.mid(last.indexOf(u':') + 1)) < 0)
                sku.Extension = QStringLiteral("1");
        }
        from = entry.Pairs.second;
        if (from < text.size() && text[from] == u'$') {
            const qsizetype close = text.indexOf(u'$', from + 1);
            sku.Properties_name = close < 0 ? text.mid(from + 1) : text.mid(from + 1, close - from - 1);
            // The name is not searched for entries; the ";" the writer puts after it is its end.
            from = close < 0 ? text.size() : close + 1;
            if (from < text.size() && text[from] == u';')
                ++from;
        }
        skus.push_back(std::move(sku));
    }
    return whole && from == text.size();
}

bool SkusFitCsv(const std::vector<SSkuUnit>& skus) {
    std::vector<SSkuUnit> read;
    if (!SkusFromCsv(SkusToCsv(skus), read) || read.size() != skus.size())
        return false;
    for (std::size_t i = 0; i < skus.size(); ++i) {
        const SSkuUnit& a = skus[i];
        const SSkuUnit& b = read[i];
        const bool named = a.Extension == u"1" || (HasSellerDefinedPair(a.Properties) && !a.Properties_name.isEmpty());
        if (CsvFractionText(a.Price) != CsvFractionText(b.Price) || a.Quantity != b.Quantity ||
            a.Outcode != b.Outcode || a.Properties != b.Properties || (named && a.Properties_name != b.Properties_name))
            return false;
    }
    return true;
}

namespace {

QString& ObstacleField(SSkuUnit& sku, SSkuCsvObstacle::EField field) {
    switch (field) {
    case SSkuCsvObstacle::EField::ValueName:
        return sku.Properties_name;
    case SSkuCsvObstacle::EField::Pairs:
        return sku.Properties;
    case SSkuCsvObstacle::EField::OuterId:
        break;
    }
    return sku.Outcode;
}

}  // namespace

std::optional<SSkuCsvObstacle> FindSkuCsvObstacle(const std::vector<SSkuUnit>& skus) {
    if (SkusFitCsv(skus))
        return std::nullopt;
    using EField = SSkuCsvObstacle::EField;
    const EField fields[] = {EField::OuterId, EField::ValueName, EField::Pairs};
    // The character whose replacing alone makes the SKUs fit is the one the seller has to change.
    for (std::size_t i = 0; i < skus.size(); ++i) {
        for (const EField field : fields) {
            std::vector<SSkuUnit> tried = skus;
            const QString value = ObstacleField(tried[i], field);
            for (qsizetype at = 0; at < value.size(); ++at) {
                const QChar c = value[at];
                if (c.unicode() > 0x7F || c.isLetterOrNumber() || value.indexOf(c) != at)
                    continue;
                QString replaced = value;
                replaced.replace(c, u'x');
                ObstacleField(tried[i], field) = replaced;
                if (SkusFitCsv(tried))
                    return SSkuCsvObstacle{field, value, c};
                ObstacleField(tried[i], field) = value;
            }
        }
    }
    // Several characters together: the first that ends a part of an entry names the value.
    for (const SSkuUnit& sku : skus) {
        for (const EField field : fields) {
            SSkuUnit copy = sku;
            const QString& value = ObstacleField(copy, field);
            for (const QChar c : value)
                if (EndsSkuPart(c, true))
                    return SSkuCsvObstacle{field, value, c};
        }
    }
    return SSkuCsvObstacle{EField::OuterId, skus.empty() ? QString() : skus.front().Outcode, QChar()};
}

QString SkuCsvObstacleText(const QString& title, const SSkuCsvObstacle& obstacle) {
    QString field;
    switch (obstacle.Field) {
    case SSkuCsvObstacle::EField::OuterId:
        field = FormatMessageText(&SMessageTexts::ListFieldSkuOuterId, {});
        break;
    case SSkuCsvObstacle::EField::ValueName:
        field = FormatMessageText(&SMessageTexts::ListFieldSellerValueName, {});
        break;
    case SSkuCsvObstacle::EField::Pairs:
        field = CopyGoodsText(QStringLiteral("SkuPairsField"), QStringLiteral("SKU 属性"));
        break;
    }
    return CopyGoodsText(QStringLiteral("SkuValueNotWritten"), QStringLiteral("%s：%s“%s”含有“%s”"),
                         {title, field, obstacle.Value, QString(obstacle.Character)});
}

}  // namespace goodscsv
