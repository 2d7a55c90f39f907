/*
 * Builds the page in one forward pass over the template: each step finds the next marker from the
 * cursor, copies the template up to or through it and adds generated HTML. Build fixes the order
 * of the steps, which must match the order of the markers in the template, and gives up at the
 * first one it cannot find. The block methods return HTML and leave the page and the cursor alone.
 * Attributes also depends on two maps that Build fills just before calling it. The base address is
 * put in last, into the finished page.
 */
#include "app/core/GoodsPreviewPage.h"

#include "common/HtmlPage.h"
#include "common/MainLanguage.h"
#include "common/PropertyStrings.h"

#include <QRegularExpression>
#include <QUrl>

#include <set>
#include <utility>

namespace {

using namespace goods_preview;

QString Money(double value) { return QString::number(value, 'f', 2); }

// The page under construction: the template is copied from a cursor up to each marker in turn.
class CPreviewPageBuilder {
public:
    // Template, data and catalogue are kept by reference, so all three must outlive the builder.
    CPreviewPageBuilder(const QString& templateText, const SGoodsPreviewData& data, const CMainLanguage& catalogue)
        : m_template(templateText),
          m_data(data),
          m_goods(data.Goods),
          m_texts(catalogue.Strings),
          m_catalogue(catalogue) {}

    std::optional<QString> Build();

private:
    // Copies the template up to the marker's start and appends the generated text; the marker itself
    // is copied by the next step.
    bool Before(const char16_t* marker, const QString& generated);
    // Copies the template through the marker's end and appends the generated text.
    bool After(const char16_t* marker, const QString& generated);
    // After, then every occurrence of the marker in the page so far becomes the text.
    bool ReplaceMarker(const char16_t* marker, const std::optional<QString>& text);

    QString PriceBlock() const;
    QString ShippingBlock() const;
    QString SalePropertyBlocks(bool& anySelected) const;
    QString BuyOrBid() const;
    QString Location() const;
    std::optional<QString> NewOrOld() const;
    QString MainPicture() const;
    QString Thumbnails() const;
    QString Attributes() const;
    void AppendAttributeItems(const std::vector<CategoryPropertyRecord>& properties,
                              const std::multimap<int32_t, CategoryPropertyValueRecord>& values,
                              std::set<std::pair<int32_t, int32_t>>& path, QString& html) const;
    QString SkuEntries() const;

    const QString& m_template;
    const SGoodsPreviewData& m_data;
    const SGoodsRecord& m_goods;
    const SStringTexts& m_texts;
    const CMainLanguage& m_catalogue;
    // A position in the template, not in the page: the page may be cut or have text replaced
    // without moving it.
    qsizetype m_cursor = 0;
    QString m_page;
    // The goods' own (property, value) pairs; a property with several chosen values has several
    // entries. Empty until Build reads the property blob.
    PropertyPairMap m_goodsPairs;
    // Typed-in texts by property id, already split at semicolons. Filled by Build together with
    // the pairs.
    std::map<int32_t, QStringList> m_inputTexts;
};

bool CPreviewPageBuilder::Before(const char16_t* marker, const QString& generated) {
    const qsizetype at = m_template.indexOf(QString::fromUtf16(marker), m_cursor);
    if (at < 0)
        return false;
    m_page += QStringView(m_template).mid(m_cursor, at - m_cursor);
    m_page += generated;
    // Stays at the marker's start, so the next step copies the marker after the generated text. On
    // a miss neither the cursor nor the page has changed.
    m_cursor = at;
    return true;
}

bool CPreviewPageBuilder::After(const char16_t* marker, const QString& generated) {
    const QString text = QString::fromUtf16(marker);
    const qsizetype at = m_template.indexOf(text, m_cursor);
    if (at < 0)
        return false;
    const qsizetype end = at + text.size();
    m_page += QStringView(m_template).mid(m_cursor, end - m_cursor);
    m_page += generated;
    // Moves past the marker, so a later search for the same text finds the next occurrence.
    m_cursor = end;
    return true;
}

bool CPreviewPageBuilder::ReplaceMarker(const char16_t* marker, const std::optional<QString>& text) {
    if (!After(marker, QString()))
        return false;
    // Without a text the marker stays in the page; the markers used this way are HTML comments, so
    // nothing shows.
    if (text)
        m_page.replace(QString::fromUtf16(marker), *text);
    return true;
}

// Type 1 is a fixed price and gives one line. Other types are shown as a bid: the markup closes
// the template's list, opens a second one for start price and increment, and leaves its last item
// open. Both forms rely on the template to close the item.
QString CPreviewPageBuilder::PriceBlock() const {
    const QString strongPrice = FormatStringText(m_catalogue, &SStringTexts::StrongPriceFmt, {m_goods.Price});
    QString html = QStringLiteral("<SPAN>");
    if (m_goods.GetAuctionType() == 1)
        return html + m_texts.CurrentPrice + QStringLiteral("</SPAN>") + strongPrice;
    html += m_texts.BitCurrentPrice + QStringLiteral("</SPAN>") + strongPrice;
    html += QStringLiteral("</LI></UL><UL class=\"other clearfix\"><LI><SPAN>") + m_texts.BidStartPrice;
    html += QStringLiteral("</SPAN>") + FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {m_goods.Price});
    html += QStringLiteral("</LI><LI><SPAN>") + m_texts.BinIncrement + QStringLiteral("</SPAN>");
    html += FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {m_goods.Increment});
    return html;
}

// Unlike the price block, this one closes the list item itself. A mode other than 0 or 1 adds
// nothing at all.
QString CPreviewPageBuilder::ShippingBlock() const {
    switch (m_goods.GetShippingMode()) {
    case 0:
        return QStringLiteral("<SPAN>") + m_texts.ShippingCost + QStringLiteral("</SPAN>") + m_texts.GeneralCost +
               FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {m_goods.OrdinaryPostFee}) + m_texts.QuickCost +
               FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {m_goods.FastPostFee}) + m_texts.EmsCost +
               FormatStringText(m_catalogue, &SStringTexts::MoneyFmt, {m_goods.EMSPostFee}) + QStringLiteral("</LI>");
    case 1:
        return QStringLiteral("<SPAN>") + m_texts.ShippingCost + QStringLiteral("</SPAN>") +
               m_texts.ShippingBySellerTwo + QStringLiteral("</LI>");
    default:
        return QString();
    }
}

// Writes a block for each property, even one without selected values. `anySelected` tells Build
// whether a single value was written; if not, Build drops these blocks again.
QString CPreviewPageBuilder::SalePropertyBlocks(bool& anySelected) const {
    anySelected = false;
    QString html;
    for (const SPreviewSaleProperty& property : m_data.SaleProperties) {
        const QString name = EscapeHtml(property.AliasName);
        html += QStringLiteral("<dl class=\"prop clearfix\"><dt>") + name;
        html += QStringLiteral("：</dt><dd><ul data-property=\"") + name + QStringLiteral("\" ");
        html += property.AllowPic ? QStringLiteral("class=\"clearfix J_ulSaleProp img  \">")
                                  : QStringLiteral("class=\"clearfix J_ulSaleProp  \">");
        for (const SPreviewSaleValue& value : property.SelectedValues) {
            anySelected = true;
            const QString text = EscapeHtml(value.Text);
            // The ids go in through arg, but the text is appended afterwards, so a "%1" in a
            // seller's alias is not taken for a placeholder. Property 10 with value 20 gives
            // data-value="10:20".
            html += QStringLiteral("<li data-value=\"%1:%2\" title=\"").arg(value.PropertyId).arg(value.ValueId);
            html += text + QStringLiteral("\" ");
            if (!value.PicturePath.isEmpty())
                html += QStringLiteral("><a href=\"#\" style=\"background-image:url(") +
                        PreviewFileUrl(value.PicturePath) + QStringLiteral(");\">");
            else
                html += QStringLiteral("class=\"txt\"><a href=\"#\">");
            html += QStringLiteral("<span>") + text + QStringLiteral("</span></a></li>");
        }
        html += QStringLiteral("</ul></dd></dl>");
    }
    return html;
}

QString CPreviewPageBuilder::BuyOrBid() const {
    const bool fixedPrice = m_goods.GetAuctionType() == 1;
    return QStringLiteral("<img alt=\"") + EscapeHtml(fixedPrice ? m_texts.ProductBuyNow : m_texts.ProductBidding) +
           QStringLiteral("\" src=\"template2.files/") +
           (fixedPrice ? QStringLiteral("buy_now_v2.png") : QStringLiteral("bid_v2.png")) + QStringLiteral("\"/>");
}

// Province and city are escaped before formatting, because the result goes into the page without
// further escaping.
QString CPreviewPageBuilder::Location() const {
    return FormatStringText(m_catalogue, &SStringTexts::ProductLocation,
                            {EscapeHtml(m_goods.Prov), EscapeHtml(m_goods.City)});
}

// An unknown status gives no text, which makes ReplaceMarker leave the marker in place.
std::optional<QString> CPreviewPageBuilder::NewOrOld() const {
    switch (m_goods.GetStuffStatus()) {
    case 0:
        return m_texts.ProductNew;
    case 1:
        return m_texts.ProductOld;
    case 2:
        return m_texts.ProductUnused;
    default:
        return std::nullopt;
    }
}

QString CPreviewPageBuilder::MainPicture() const {
    const QStringList& files = m_data.PictureFiles;
    // An empty address would name the page itself, and the engine draws a broken picture in its place.
    if (files.isEmpty() || files.front().isEmpty())
        return QStringLiteral(" src=\"") + QString::fromUtf16(goods_preview::kNoPictureFile) +
               QStringLiteral("\" width=\"310\" height=\"310\"");
    return QStringLiteral(" src=\"") + PreviewFileUrl(files.front()) +
           QStringLiteral("\" width=\"310\" height=\"310\"");
}

QString CPreviewPageBuilder::Thumbnails() const {
    const QStringList& files = m_data.PictureFiles;
    if (files.isEmpty())
        return QStringLiteral("<li ></li>");
    QString html;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].isEmpty())
            continue;
        // The selected mark belongs to entry 0, the main picture. When that entry is the empty
        // placeholder it is skipped, and no thumbnail is marked.
        html += i == 0 ? QStringLiteral("<li class=\"selected\"><a href=\"#\" class=\"pic\"><img src=\"")
                       : QStringLiteral("<li ><a href=\"#\" class=\"pic\"><img src=\"");
        html += PreviewFileUrl(files[i]) + QStringLiteral("\" width=\"40\" height=\"40\" /></a></li>");
    }
    return html;
}

QString CPreviewPageBuilder::Attributes() const {
    QString html = QStringLiteral("<UL>");
    std::set<std::pair<int32_t, int32_t>> path;
    AppendAttributeItems(m_data.AttributeProperties, m_data.AttributeValues, path, html);
    return html + QStringLiteral("</UL>");
}

// One list item per property the goods has a value of. `path` holds the (property, value) pairs whose
// child properties are being listed: downloaded category data can name a value's own property among its
// children, and such a pair is not descended into again.
void CPreviewPageBuilder::AppendAttributeItems(const std::vector<CategoryPropertyRecord>& properties,
                                               const std::multimap<int32_t, CategoryPropertyValueRecord>& values,
                                               std::set<std::pair<int32_t, int32_t>>& path, QString& html) const {
    const QString colon = m_texts.PropertiesNameColon;
    for (const CategoryPropertyRecord& property : properties) {
        // The goods' pairs decide what is listed: a property with a typed-in text but no pair is
        // left out.
        const auto [pairsBegin, pairsEnd] = m_goodsPairs.equal_range(property.PropertyId);
        if (pairsBegin == pairsEnd)
            continue;
        const auto inputFound = m_inputTexts.find(property.PropertyId);
        const QStringList inputs = inputFound == m_inputTexts.end() ? QStringList() : inputFound->second;
        html += QStringLiteral("<LI>") + EscapeHtml(property.AliasName) + colon;
        // A property that is not an enumeration shows just the first part of its typed-in text,
        // and its children are not looked up.
        if (property.IsEnumProp == 0) {
            if (!inputs.isEmpty())
                html += EscapeHtml(inputs.front());
            html += QStringLiteral("</LI>");
            continue;
        }
        // A typed-in value of a single-choice property replaces the chosen one. Its first part is
        // the value and the rest are name and value pairs: "A;Size;9" gives one item with A and a
        // second with Size and 9. A name left without a value at the end is dropped. Children are
        // not listed in this case.
        if (property.MultiSelect == 0 && property.IsInputProp == 1 && !inputs.isEmpty() && !inputs.front().isEmpty()) {
            html += EscapeHtml(inputs.front()) + QStringLiteral("</LI>");
            for (qsizetype i = 1; i + 1 < inputs.size(); i += 2)
                html += QStringLiteral("<LI>") + EscapeHtml(inputs[i]) + colon + EscapeHtml(inputs[i + 1]) +
                        QStringLiteral("</LI>");
            continue;
        }
        // Holds the values that were found in the category data; a pair with an unknown value
        // shows no name and has no children looked up.
        std::vector<int32_t> matched;
        for (auto pair = pairsBegin; pair != pairsEnd; ++pair) {
            const auto [valuesBegin, valuesEnd] = values.equal_range(property.PropertyId);
            for (auto value = valuesBegin; value != valuesEnd; ++value) {
                if (value->second.ValueId == pair->second) {
                    html += EscapeHtml(value->second.ValueName) + QLatin1Char(' ');
                    matched.push_back(pair->second);
                    break;
                }
            }
        }
        // For a multiple choice the typed-in text is added after the chosen values instead of
        // replacing them.
        if (property.MultiSelect != 0 && property.IsInputProp == 1 && !inputs.isEmpty())
            html += EscapeHtml(inputs.front()) + QLatin1Char(' ');
        html += QStringLiteral("</LI>");
        if (!m_data.ChildAttributes)
            continue;
        // The parent's item is already closed here, so children follow it as items of the same
        // flat list, at whatever depth they were found.
        for (const int32_t valueId : matched) {
            const std::pair<int32_t, int32_t> parent{property.PropertyId, valueId};
            if (!path.insert(parent).second)
                continue;
            std::vector<CategoryPropertyRecord> children;
            std::multimap<int32_t, CategoryPropertyValueRecord> childValues;
            m_data.ChildAttributes(property.PropertyId, valueId, children, childValues);
            if (!children.empty())
                AppendAttributeItems(children, childValues, path, html);
            // Taken out again so that the pair blocks descent only below itself; the same pair may
            // still be expanded in another branch.
            path.erase(parent);
        }
    }
}

// Each key is the combination text between semicolons: "10:20;30:40" priced 12.5 gives the key
// ";10:20;30:40;" with the price "12.50". Every entry ends in a comma, and Build removes the last
// one.
QString CPreviewPageBuilder::SkuEntries() const {
    QString html;
    for (const SPreviewSku& sku : m_data.Skus) {
        html += QStringLiteral("\";") + EscapeHtml(sku.Properties) +
                QStringLiteral(";\":{\"skuId\" : \"0\",\"price\" : \"") + Money(sku.Price) +
                QStringLiteral("\",\"point\" : \"0\",\"stock\" : \"") + QString::number(sku.Quantity) +
                QStringLiteral("\"},");
    }
    return html;
}

// Meant to run once per builder, since the cursor, page and maps start empty and are not reset. A
// missing marker ends it with no page, and the part built so far is discarded.
std::optional<QString> CPreviewPageBuilder::Build() {
    const QString title = EscapeHtml(m_goods.Title);
    // Uses Before because the title text belongs in front of the closing tag.
    if (!Before(kTitleEnd, QStringLiteral("Zanvel网--") + title))
        return std::nullopt;
    // The filled item goes in front of the template's empty one, which stays in the page.
    if (!Before(kCategoryPath,
                QStringLiteral("<li class=\"B\">") + EscapeHtml(m_data.CategoryPath) + QStringLiteral("</li>")))
        return std::nullopt;
    if (!After(kHeading, QStringLiteral("<h3>") + title + QStringLiteral("</h3>")))
        return std::nullopt;
    if (!After(kPrice, PriceBlock()) || !After(kShipping, ShippingBlock()))
        return std::nullopt;
    // Remembered because the sale-property step moves the cursor on, while the search for the part
    // without SKUs starts from here.
    const qsizetype afterShipping = m_cursor;

    bool anySelected = false;
    const QString saleBlocks = SalePropertyBlocks(anySelected);
    if (!After(kSaleProperties, saleBlocks))
        return std::nullopt;
    if (anySelected) {
        if (!After(kStock, QString::number(m_goods.Quantity)))
            return std::nullopt;
    } else {
        // No sale value chosen: the empty property blocks and the template's stock part are left out. The
        // template keeps what is left out balanced (it closes the property box and opens the one that the
        // marker sits in), or the rest of the page would nest inside the goods' facts.
        const QString saleMarker = QString::fromUtf16(kSaleProperties);
        // After has already appended the marker and the blocks; cutting just behind the marker
        // removes the blocks and keeps the template's part. The cursor then jumps to the no-SKUs
        // marker, so the template text between the two is never copied.
        m_page.truncate(m_page.indexOf(saleMarker) + saleMarker.size());
        const qsizetype noSkus = m_template.indexOf(QString::fromUtf16(kNoSkus), afterShipping);
        if (noSkus < 0)
            return std::nullopt;
        m_cursor = noSkus;
    }

    // The || chains run from left to right and stop at the first failure, so they keep the marker
    // order too.
    if (!After(kBuyOrBid, BuyOrBid()) || !ReplaceMarker(kLocation, Location()) || !ReplaceMarker(kNewOrOld, NewOrOld()))
        return std::nullopt;
    if (!After(kMainPicture, MainPicture()) || !After(kThumbnails, Thumbnails()))
        return std::nullopt;
    // Without properties the attribute marker is not searched for; the description step copies it
    // along with the rest, and the attribute list stays empty.
    if (!m_goods.Properties.ToByteArray().isEmpty()) {
        // Must come before Attributes, which reads both maps.
        ReadPropertyBlob(m_goods.PropertiesBytes(), m_goodsPairs);
        const QStringList ids = m_goods.InputPropIds.split(QLatin1Char(','));
        const QStringList texts = m_goods.InputPropStr.split(QLatin1Char(','));
        // Ids and texts are matched by position, and the surplus of the longer list is ignored:
        // ids "10,20" with texts "Red;L,9" give 10 the parts Red and L, and 20 the part 9. For a
        // repeated id the first text wins, and an id that is not a number counts as 0.
        for (qsizetype i = 0; i < ids.size() && i < texts.size(); ++i)
            m_inputTexts.emplace(ids[i].trimmed().toInt(), texts[i].split(QLatin1Char(';')));
        if (!After(kAttributes, Attributes()))
            return std::nullopt;
    }
    // Markers are searched for in the template and not in the page, so marker text inside a
    // description cannot divert the later steps.
    if (!After(kDescription, m_goods.Description))
        return std::nullopt;
    if (!After(kInvoice, m_goods.HaveInvoice != 0 ? m_texts.ProductHaveInvoice : m_texts.ProductHaveNoInvoice) ||
        !After(kGuarantee, m_goods.HaveGuarantee != 0 ? m_texts.ProductMaintenance : m_texts.ProductNoMaintenance) ||
        !After(kFastDeliver,
               m_goods.HaveFastDeliver != 0 ? m_texts.ProductSupportFastDeliver : m_texts.ProductNotSupportFastDeliver))
        return std::nullopt;
    if (!After(kSkuMap, SkuEntries()))
        return std::nullopt;
    // Works because the entries are the last thing appended; the rest of the template must follow
    // after it. Without SKUs the chop would take the template's opening brace instead.
    if (!m_data.Skus.empty())
        m_page.chop(1);  // the last entry's comma
    m_page += QStringView(m_template).mid(m_cursor);
    return m_page;
}

// The base address goes first into the head, so that it governs every relative address of the page.
void InsertBaseAddress(QString& page, const QString& resourceFolder) {
    QString folder = resourceFolder;
    // A relative address replaces whatever follows the last slash of the base. Without the closing
    // slash, "template2.files/a.png" would be looked for beside the template's folder instead of
    // in it.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString base = QStringLiteral("<base href=\"") + PreviewFileUrl(folder) + QStringLiteral("\">");
    // Attributes are allowed but need a space before them, so "<header>" does not match. A page
    // without a head gets the base address at its very start.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = head.match(page);
    page.insert(found.hasMatch() ? found.capturedEnd() : 0, base);
}

}  // namespace

QString PreviewFileUrl(const QString& path) {
    // The replacements below come after the encoding, since a per cent sign put in earlier would
    // itself be encoded. A file "a(1).png" ends as "a%281%29.png".
    QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Not escaped by the URL rules, but they would end a style sheet's url().
    url.replace(QLatin1Char('('), QStringLiteral("%28"));
    url.replace(QLatin1Char(')'), QStringLiteral("%29"));
    url.replace(QLatin1Char('\''), QStringLiteral("%27"));
    return EscapeHtml(url);
}

std::optional<QString> BuildGoodsPreviewPage(const QString& templateText, const SGoodsPreviewData& data,
                                             const CMainLanguage& catalogue, const QString& resourceFolder) {
    // Each page gets its own builder, which lives just for this expression; the page it returns is
    // a separate string.
    std::optional<QString> page = CPreviewPageBuilder(templateText, data, catalogue).Build();
    if (page && !resourceFolder.isEmpty())
        InsertBaseAddress(*page, resourceFolder);
    return page;
}
