#include "batchedit/FieldRules.h"

#include "platform/AnsiCodec.h"

namespace batchedit {

QString& TextField(EOperation operation, SGoodsRecord& goods) {
    return operation == EOperation::SellerCode ? goods.SellerCode : goods.Title;
}

void ApplyTextChange(EOperation operation, const STextChange& change, std::vector<SGoodsRecord>& goods) {
    for (SGoodsRecord& record : goods) {
        QString& field = TextField(operation, record);
        switch (change.Mode) {
        case STextChange::EMode::ReplaceAll:
            field = change.NewText;
            break;
        case STextChange::EMode::Add:
            if (change.AddPrefix)
                field.prepend(change.Prefix);
            if (change.AddSuffix)
                field.append(change.Suffix);
            break;
        case STextChange::EMode::FindReplace:
            if (!change.Find.isEmpty())
                field.replace(change.Find, change.Replace, Qt::CaseSensitive);
            break;
        }
    }
}

QString SanitizeSellerCodeText(const QString& text) {
    QString out = text;
    out.replace(u':', QChar(0xFF1A));
    out.replace(u';', QChar(0xFF1B));
    out.replace(u'\'', QChar(0x2019));
    out.replace(u'"', QChar(0x201D));
    out.replace(u',', QChar(0xFF0C));
    return out;
}

STextChange SanitizeSellerCodeChange(const STextChange& change) {
    STextChange out = change;
    for (QString* text : {&out.Prefix, &out.Suffix, &out.Find, &out.Replace, &out.NewText})
        *text = SanitizeSellerCodeText(*text);
    return out;
}

int FindBadTitle(const std::vector<SGoodsRecord>& goods, int maxBytes) {
    for (size_t i = 0; i < goods.size(); ++i) {
        const qsizetype bytes = platform::AnsiMeasuredLength(goods[i].Title);
        if (bytes < 1 || bytes > maxBytes)
            return int(i);
    }
    return -1;
}

int FindBadSellerCode(const std::vector<SGoodsRecord>& goods) {
    for (size_t i = 0; i < goods.size(); ++i)
        if (goods[i].SellerCode.size() > kSellerCodeMaxChars)
            return int(i);
    return -1;
}

namespace {

// One switch for the writable and the read-only field.
template <class Record>
auto& MoneyFieldOf(EOperation operation, Record& goods) {
    switch (operation) {
    case EOperation::EmsFee:
        return goods.EMSPostFee;
    case EOperation::ExpressFee:
        return goods.FastPostFee;
    case EOperation::OrdinaryPostFee:
        return goods.OrdinaryPostFee;
    case EOperation::Increment:
        return goods.Increment;
    default:
        return goods.Price;
    }
}

}  // namespace

double& MoneyField(EOperation operation, SGoodsRecord& goods) { return MoneyFieldOf(operation, goods); }

double ShownMoneyField(EOperation operation, const SGoodsRecord& goods) { return MoneyFieldOf(operation, goods); }

}  // namespace batchedit
