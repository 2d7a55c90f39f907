/*
 * Converts typed property values between two parallel comma-separated texts and a map keyed by
 * property id, and looks up and checks an ISBN. Reading splits at commas to pair ids with value
 * groups by position, then at semicolons within a group. Writing replaces both separators inside
 * values first, so a written text splits at the same places again. The ISBN lookup works on the
 * raw texts without building the map.
 */
#include "app/core/InputProps.h"

#include "app/core/MemberGoodsStore.h"
#include "common/LeadingInt.h"
#include "common/MainLanguage.h"
#include "database/UserDB.h"

#include <QStringList>

#include <algorithm>

bool FindInputPropValueByAlias(const QString& inputPropIds, const QString& inputPropStr, QString& value) {
    if (inputPropIds.isEmpty())
        return false;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const QString isbnName = catalogue ? catalogue->Strings.ISBNname : CMainLanguage::BuiltIn().Strings.ISBNname;
    const QStringList ids = inputPropIds.split(u',');
    const QStringList values = inputPropStr.split(u',');
    CUserDB& store = GetMemberGoodsStore();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Declared inside the loop so that an alias found for one id cannot carry over to the
        // next.
        QString alias;
        store.GetAliasNameByPropertyId(ids[i], alias);
        if (alias == isbnName) {
            value = i < values.size() ? values[i] : QString();
            return true;
        }
    }
    return false;
}

bool IsValidIsbn(const QString& text) {
    // Every character counts by its value less '0', digit or not, as the check formulas are defined.
    const auto digit = [&](qsizetype i) { return int(text[i].unicode()) - int(u'0'); };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (text.size() == 13) {
        int sum = 0;
        for (qsizetype i = 0; i < 12; ++i)
            sum += digit(i) * (i % 2 == 0 ? 1 : 3);
        // The modulo turns 10 into 0 when the sum ends in 0. For 978030640615 the sum is 93, so
        // the check digit is 7.
        const int check = ((10 - sum % 10) % 10 + 10) % 10;
        const int given = isDigit(text[12]) ? digit(12) : 0;
        return check == given;
    }
    if (text.size() == 10) {
        int sum = 0;
        for (qsizetype i = 0; i < 9; ++i)
            sum += digit(i) * int(10 - i);
        // For 030640615 the weights 10 down to 2 give 130; 130 % 11 is 9, so the check value is 2.
        const int check = ((11 - sum % 11) % 11 + 11) % 11;
        const QChar last = text[9];
        // X stands for a check value of 10, which one decimal digit cannot express.
        if (last == u'X' || last == u'x')
            return check == 10;
        return digit(9) == check;
    }
    return false;
}

QString InputPropValueText(const QString& value) {
    QString text = value;
    text.replace(u',', QChar(0xFF0C));
    text.replace(u';', QChar(0xFF1B));
    return text;
}

void SplitInputPropValues(int32_t propertyId, const QString& text, InputValueMap& values) {
    // The first group wins when an id is repeated.
    if (values.count(propertyId))
        return;
    values.emplace(propertyId, text.split(u';'));
}

void ParseInputProps(const QString& ids, const QString& text, InputValueMap& values) {
    values.clear();
    if (ids.isEmpty() || text.isEmpty())
        return;
    const QStringList idPieces = ids.split(u',');
    const QStringList valuePieces = text.split(u',');
    const qsizetype count = std::min(idPieces.size(), valuePieces.size());
    for (qsizetype i = 0; i < count; ++i) {
        const int32_t propertyId = LeadingInt32(idPieces[i]);
        if (propertyId > 0)
            SplitInputPropValues(propertyId, valuePieces[i], values);
    }
}

void FormatInputProps(const InputValueMap& values, QString& ids, QString& text) {
    QStringList idPieces, valuePieces;
    for (const auto& [propertyId, list] : values) {
        idPieces.append(QString::number(propertyId));
        QStringList stored;
        for (const QString& value : list)
            stored.append(InputPropValueText(value));
        // An empty list still adds an empty piece, which keeps later groups level with their ids.
        valuePieces.append(stored.join(u';'));
    }
    ids = idPieces.join(u',');
    text = valuePieces.join(u',');
}
