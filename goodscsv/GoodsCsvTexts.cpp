/*
 * Builds the messages that tell the seller what the import's filters took out of a goods.
 * FilteredGoodsText makes one part per filtered value, pairing the column's title with the wording
 * DroppedText picks for the filter, and joins the parts behind the goods title. CopyGoodsText
 * supplies the wording throughout, from the catalogue section or the built-in text.
 */
#include "goodscsv/GoodsCsvTexts.h"

#include "common/MainLanguage.h"
#include "goodscsv/GoodsCsvFormat.h"

#include <QStringList>

namespace goodscsv {

QString CopyGoodsText(const QString& key, const QString& builtIn, XArgs args) {
    // `section` refers into the catalogue, so this snapshot has to be held until the text is
    // formatted.
    const auto catalogue = GetMainLanguage();
    const TextMap& section = catalogue->CopyGoodsDialog;
    const auto found = section.find(key);
    return FormatText(found == section.end() ? builtIn : found->second, builtIn, args);
}

namespace {

// Each character once, by its code ("U+0001 U+0008"): the characters themselves do not show.
QString CodesOf(const QString& characters) {
    QStringList codes;
    for (const QChar c : characters) {
        // Padded to four hexadecimal digits and then raised to capitals: character 31 becomes
        // "U+001F".
        const QString code = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
        if (!codes.contains(code))
            codes << code;
    }
    return codes.join(u' ');
}

// Category ids can be shown as they are, while control characters are given as codes and blanks as
// a count, because neither would be visible in the message.
QString DroppedText(const SCsvFilteredValue& value) {
    switch (value.Filter) {
    case SCsvFilteredValue::EFilter::ControlCharacters:
        return CopyGoodsText(QStringLiteral("DroppedControlCharacters"), QStringLiteral("控制字符 %s"),
                             {CodesOf(value.Dropped)});
    case SCsvFilteredValue::EFilter::ShopCategories:
        return CopyGoodsText(QStringLiteral("DroppedShopCategories"), QStringLiteral("本店没有的店铺分类 %s"),
                             {value.Dropped});
    case SCsvFilteredValue::EFilter::Blanks:
        return CopyGoodsText(QStringLiteral("DroppedBlanks"), QStringLiteral("首尾的空白（%d 个字符）"),
                             {int(value.Dropped.size())});
    }
    return QString();
}

}  // namespace

QString FilteredGoodsText(const SCsvFilteredGoods& goods) {
    const auto catalogue = GetMainLanguage();
    QStringList values;
    for (const SCsvFilteredValue& value : goods.Values)
        values << CopyGoodsText(QStringLiteral("FieldFiltered"), QStringLiteral("%s 去掉了%s"),
                                {catalogue->Strings.*ColumnTitleKey(value.Column), DroppedText(value)});
    return CopyGoodsText(QStringLiteral("GoodsFiltered"), QStringLiteral("%s：%s"),
                         {goods.Title, values.join(QStringLiteral("；"))});
}

}  // namespace goodscsv
