#include "goodseditor/GoodsRecordBuild.h"

#include "common/DateTime.h"
#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "database/StateCodes.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>

namespace {

// The 8-byte pairs of a property blob less those of the given properties; a trailing part of a pair is
// dropped.
QByteArray WithoutPropertyPairs(const QByteArray& blob, const std::vector<int32_t>& propertyIds) {
    constexpr qsizetype kPairBytes = 8;
    QByteArray kept;
    for (qsizetype at = 0; at + kPairBytes <= blob.size(); at += kPairBytes) {
        const int32_t propertyId = qFromLittleEndian<int32_t>(blob.constData() + at);
        if (std::find(propertyIds.begin(), propertyIds.end(), propertyId) == propertyIds.end())
            kept.append(blob.constData() + at, kPairBytes);
    }
    return kept;
}

// Whether two property blobs hold the same 8-byte pairs, whatever their order: the pages write the pairs
// in an order of their own (the property editor's trees, then the sale pairs by property), and a goods
// whose pairs did not change keeps its blob as it was. The property editor's mark of a typed input
// property (a value id of 0x7FFFFFFF) is no pair: the typed text is in the input properties, and the
// marketplace's pairs never hold it.
bool SamePropertyPairs(const QByteArray& a, const QByteArray& b) {
    constexpr qsizetype kPairBytes = 8;
    constexpr int32_t kInputMark = 0x7FFFFFFF;
    if (a.size() % kPairBytes != 0 || b.size() % kPairBytes != 0)
        return false;
    const auto pairs = [](const QByteArray& blob) {
        std::vector<QByteArray> list;
        for (qsizetype at = 0; at < blob.size(); at += kPairBytes)
            if (qFromLittleEndian<int32_t>(blob.constData() + at + 4) != kInputMark)
                list.push_back(blob.mid(at, kPairBytes));
        std::sort(list.begin(), list.end());
        return list;
    };
    return pairs(a) == pairs(b);
}

QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

QString FormatStartDate(const QDateTime& local) {
    return FormatTime(GetNetworkCfg()->AuctionWSServer.DateTimeFormat, local.toSecsSinceEpoch());
}

}  // namespace

QString LocationText(const QString& prov, const QString& city) {
    return prov.isEmpty() || city.isEmpty() ? QString() : prov + StringText(&SStringTexts::LocaleSplitter) + city;
}

namespace {

// "province/city" at the catalogue's splitter; both empty when there is none.
void SplitLocation(const QString& location, QString& prov, QString& city) {
    const QString splitter = StringText(&SStringTexts::LocaleSplitter);
    const qsizetype at = splitter.isEmpty() ? -1 : location.indexOf(splitter);
    if (at < 0) {
        prov.clear();
        city.clear();
        return;
    }
    prov = location.left(at);
    city = location.mid(at + splitter.size());
}

// The entries of a list the marketplace joins with `separator` (an alias "pid:vid:name;..."), empty ones
// left out, sorted: two lists with the same entries in any order give the same.
QStringList SortedEntries(const QString& text, QChar separator) {
    QStringList entries = text.split(separator, Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

// The aliases the sale-properties page gives, with the stored entries that name a seller's own value
// (a negative value id), which the page does not show and so never gives: the marketplace names that
// value by its alias alone. A list with the stored entries in another order is the stored text.
QString KeptAliases(const QString& stored, const QString& page) {
    QStringList entries = page.split(u';', Qt::SkipEmptyParts);
    for (const QString& entry : stored.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        if (parts.size() < 3 || !parts[1].startsWith(u'-'))
            continue;
        const QString pair = parts[0] + u':' + parts[1] + u':';
        if (std::none_of(entries.begin(), entries.end(), [&](const QString& e) { return e.startsWith(pair); }))
            entries << entry;
    }
    const QString joined = entries.join(u';');
    return SortedEntries(joined, u';') == SortedEntries(stored, u';') ? stored : joined;
}

// The input properties "pid,pid" and their texts "text,text" as pairs, sorted.
std::vector<std::pair<QString, QString>> InputPairs(const QString& ids, const QString& texts) {
    const QStringList idList = ids.split(u',');
    const QStringList textList = texts.split(u',');
    std::vector<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < idList.size(); ++i)
        if (!idList[i].isEmpty())
            pairs.emplace_back(idList[i], i < textList.size() ? textList[i] : QString());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

double LeadingDouble(const QString& text) {
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    qsizetype end = at;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    bool point = false;
    while (end < text.size() && ((text[end] >= u'0' && text[end] <= u'9') || (text[end] == u'.' && !point))) {
        point = point || text[end] == u'.';
        ++end;
    }
    bool ok = false;
    const double value = text.mid(at, end - at).toDouble(&ok);
    return ok ? value : 0.0;
}

QString ReplaceControlChars(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 0x01 && c.unicode() <= 0x0F && c != u'\r' && c != u'\n')
            c = u' ';
    }
    return out;
}

void ApplyBasicPageValues(const SBasicPageValues& values, SGoodsRecord& record) {
    const bool wasTimed = record.ApproveStatus == -1010;
    const QByteArray storedPairs = record.PropertiesBytes();
    // The conversions of what a seller types apply to a typed value only: the code the goods holds, as
    // the marketplace gave it, stays byte for byte.
    if (values.SellerCode && *values.SellerCode != record.SellerCode)
        record.SellerCode = ToFullWidthSeparators(*values.SellerCode);
    if (values.StartMode) {
        switch (*values.StartMode) {
        case 0:
            record.ApproveStatus = 0;
            break;
        case 1:
            record.ApproveStatus = -1010;
            break;
        case 2:
            record.ApproveStatus = -2;
            break;
        default:
            break;
        }
    }
    if (values.AutoFill) {
        // "None" chosen for a goods that holds none in either of the marketplace's texts keeps its text.
        const int32_t chosen = *values.AutoFill == 1 || *values.AutoFill == 2 ? *values.AutoFill : 0;
        if (chosen != 0 || record.AutoFill == 1 || record.AutoFill == 2)
            record.AutoFill = chosen;
    }
    if (values.AuctionType)
        record.SetAuctionType(*values.AuctionType);
    if (values.ShopCategoryIds)
        record.ShopCategoryIds = *values.ShopCategoryIds;
    // AutoRepost, the marketplace's relisting, has no control here and stays as it is.
    if (values.CategoryId)
        record.CategoryId = *values.CategoryId;
    if (values.Duration && *values.Duration > 0)
        record.Duration = *values.Duration;
    if (values.VipDiscount)
        record.Rebate = (record.Rebate & ~int64_t(1)) | (*values.VipDiscount ? 1 : 0);
    if (values.PointsText)
        record.Action_Point = LeadingInt32(*values.PointsText);
    if (values.Payer && *values.Payer >= 0 && *values.Payer <= 2) {
        if (*values.Payer != 2)
            record.PostPageId = 0;
        else if (values.PostPageId && *values.PostPageId > 0)
            record.PostPageId = *values.PostPageId;
        // A template payer without a chosen template keeps the stored template.
        record.ShippingOption = *values.Payer == 1 ? 2 : 1;
    }
    if (values.EmsFeeText)
        record.EMSPostFee = LeadingDouble(*values.EmsFeeText);
    if (values.FastFeeText)
        record.FastPostFee = LeadingDouble(*values.FastFeeText);
    if (values.OrdinaryFeeText)
        record.OrdinaryPostFee = LeadingDouble(*values.OrdinaryFeeText);
    if (values.HaveGuarantee)
        record.HaveGuarantee = *values.HaveGuarantee ? 1 : 0;
    if (values.HaveInvoice)
        record.HaveInvoice = *values.HaveInvoice ? 1 : 0;
    if (values.HaveFastDeliver)
        record.HaveFastDeliver = *values.HaveFastDeliver ? 1 : 0;
    if (values.InShopWindow)
        record.InShopWindow = *values.InShopWindow ? 1 : 0;
    if (values.IncrementText)
        record.Increment = LeadingDouble(*values.IncrementText);
    if (values.PriceText)
        record.Price = LeadingDouble(*values.PriceText);
    if (values.PropertyEditor && InputPairs(values.PropertyEditor->InputPropIds, values.PropertyEditor->InputPropStr) !=
                                     InputPairs(record.InputPropIds, record.InputPropStr)) {
        // The same input properties in the editor's order are the stored ones in the marketplace's.
        record.InputPropIds = values.PropertyEditor->InputPropIds;
        record.InputPropStr = values.PropertyEditor->InputPropStr;
    }
    if (values.PropertyEditor) {
        record.SetPropertiesBytes(values.PropertyEditor->Properties);
    }
    if (values.SaleProperties) {
        // The property editor's pairs never hold sale properties; without them the stored pairs stay,
        // less those of the sale properties.
        const QByteArray base =
            values.PropertyEditor ? values.PropertyEditor->Properties
                                  : WithoutPropertyPairs(record.PropertiesBytes(), values.SaleProperties->PropertyIds);
        record.SetPropertiesBytes(base + values.SaleProperties->Pairs);
        record.Properties_alias = KeptAliases(record.Properties_alias, values.SaleProperties->Aliases);
    }
    if (record.PropertiesBytes() != storedPairs && SamePropertyPairs(record.PropertiesBytes(), storedPairs))
        record.SetPropertiesBytes(storedPairs);
    if (values.Description)
        record.Description = *values.Description;
    // The place the page shows for the stored one is the stored one: a province without a city shows as
    // nothing, and that nothing saved again must not take the province away.
    if (values.Location && *values.Location != LocationText(record.Prov, record.City))
        SplitLocation(*values.Location, record.Prov, record.City);
    if (values.StartMode && *values.StartMode >= 0 && *values.StartMode <= 2) {
        if (*values.StartMode != 1) {
            // A listing that is no longer timed loses its start time (the marketplace reads this one as
            // "no start time"); any other keeps what it holds, the time the marketplace listed it.
            if (wasTimed)
                record.StartDate = FormatStartDate(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
        } else if (values.StartDay.isValid() && values.StartTime.isValid()) {
            const QDateTime start(values.StartDay, values.StartTime);
            if (start.isValid())
                record.StartDate = FormatStartDate(start);
        }
    }
    if (values.QuantityText)
        record.Quantity = LeadingInt32(*values.QuantityText);
    if (values.StuffStatus)
        record.SetStuffStatus(*values.StuffStatus);
    if (values.Title && *values.Title != record.Title)
        record.Title = values.Title->trimmed();
    // SecondKill, the marketplace's sales channel, has no control here and stays as it is.
    record.UploadStatus = GoodsChanged;
}
