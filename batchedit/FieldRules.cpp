/*
 * Changes one field across a whole list of goods records and checks the results. The operation
 * picks the field, through TextField or MoneyField, and the change structure says what to do with
 * it. Added text, find-and-replace and money formulas work from the value the record holds at that
 * moment, so applying one twice compounds it unless the caller resets the records in between.
 * Refusals come back as values: an index, an empty optional, or an SMoneyResult with its reason.
 */
#include "batchedit/FieldRules.h"

#include "common/SellerCode.h"
#include "platform/AnsiCodec.h"

#include <cmath>

namespace batchedit {

// Any operation other than SellerCode lands on the title, so callers must pass only text
// operations.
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
            // An empty find text must not reach QString::replace, which would match it at every
            // position and insert the replacement between all the characters.
            if (!change.Find.isEmpty())
                field.replace(change.Find, change.Replace, Qt::CaseSensitive);
            break;
        }
    }
}

STextChange SanitizeSellerCodeChange(const STextChange& change) {
    STextChange out = change;
    // Find is converted together with the texts to be written, because it is compared with seller
    // codes that hold the same converted punctuation.
    for (QString* text : {&out.Prefix, &out.Suffix, &out.Find, &out.Replace, &out.NewText})
        *text = ToFullWidthSeparators(*text);
    return out;
}

int FindBadTitle(const std::vector<SGoodsRecord>& goods, int maxBytes) {
    for (size_t i = 0; i < goods.size(); ++i) {
        const qsizetype bytes = platform::AnsiMeasuredLength(goods[i].Title);
        // The limit counts bytes, not characters, and is inclusive: a title of exactly maxBytes
        // passes.
        if (bytes < 1 || bytes > maxBytes)
            return int(i);
    }
    return -1;
}

int FindBadSellerCode(const std::vector<SGoodsRecord>& goods) {
    // Counts UTF-16 units, unlike the title check; an empty code passes, and so does one of
    // exactly 30.
    for (size_t i = 0; i < goods.size(); ++i)
        if (goods[i].SellerCode.size() > kSellerCodeMaxChars)
            return int(i);
    return -1;
}

namespace {

// One switch for the writable and the read-only field.
template <class Record>
auto& MoneyFieldOf(EOperation operation, Record& goods) {
    // Record is deduced as const or non-const, so the same switch yields a writable or a read-only
    // reference. An operation not listed here falls through to Price.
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

double RoundToCents(double value) { return std::round(value * 100.0) / 100.0; }

namespace {

// The text as a finite number; none for an empty text or one that is no number.
std::optional<double> ParseNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsPostageFee(EOperation operation) {
    return operation == EOperation::EmsFee || operation == EOperation::ExpressFee ||
           operation == EOperation::OrdinaryPostFee;
}

}  // namespace

SMoneyResult ApplyMoneyChange(EOperation operation, const SMoneyChange& change, std::vector<SGoodsRecord>& goods) {
    SMoneyResult result;
    const QString& text = change.Mode == SMoneyChange::EMode::SetValue ? change.ValueText : change.OperandText;
    if (change.Mode == SMoneyChange::EMode::None)
        return result;
    const std::optional<double> number = ParseNumber(text);
    if (!number) {
        // Blank input counts as a bad value; only text that is there but cannot be read as a
        // finite number is reported as NotNumber and quoted back.
        result.Refusal = text.trimmed().isEmpty() ? EMoneyRefusal::BadValue : EMoneyRefusal::NotNumber;
        result.Text = text;
        return result;
    }
    if (change.Mode == SMoneyChange::EMode::SetValue) {
        // Only the EMS fee may be set to nothing at all. The value is judged as typed: rounded first,
        // 0.005 would pass as the cent it was refused for.
        const double least = operation == EOperation::EmsFee ? 0.0 : 0.01;
        if (*number < least) {
            result.Refusal = EMoneyRefusal::BadValue;
            return result;
        }
        // Rounding multiplies by 100, which can push a huge but finite input to infinity, hence
        // the finite check on the rounded value.
        const double value = RoundToCents(*number);
        if (!std::isfinite(value) || value > kMaxMoney) {
            result.Refusal = EMoneyRefusal::TooHigh;
            return result;
        }
        for (SGoodsRecord& record : goods)
            MoneyField(operation, record) = value;
        return result;
    }
    // This lower bound also keeps the division below away from zero. The operand itself is not
    // rounded, so a factor of 0.125 is used as typed.
    if (*number < 0.01) {
        result.Refusal = EMoneyRefusal::BadValue;
        return result;
    }
    const double operand = *number;
    for (size_t i = 0; i < goods.size(); ++i) {
        double& field = MoneyField(operation, goods[i]);
        double value = field;
        switch (change.Operator) {
        case SMoneyChange::kAdd:
            value += operand;
            break;
        case SMoneyChange::kSubtract:
            value -= operand;
            break;
        case SMoneyChange::kMultiply:
            value *= operand;
            break;
        case SMoneyChange::kDivide:
            value /= operand;
            break;
        default:
            break;
        }
        // The rounded result is stored before it is judged, which is why a refusal here leaves the
        // records changed. A price of 10 divided by 3 is stored as 3.33; a price of 0.02 divided
        // by 5 gives 0.004, is stored as 0 and is refused as PriceTooLow, while a postage fee of 0
        // passes.
        field = RoundToCents(value);
        // The first refusal stands: later goods are still computed, but they must not overwrite
        // its reason or index.
        if (result.Refused())
            continue;
        // A product far beyond the range (or infinity) is no amount the marketplace takes; a bid increment
        // below a cent is no increment, as no price is.
        if (!std::isfinite(value) || field > kMaxMoney) {
            result.Refusal = EMoneyRefusal::TooHigh;
            result.Goods = int(i);
        } else if (IsPostageFee(operation) ? field < 0.0 : field < 0.01) {
            result.Refusal = IsPostageFee(operation) ? EMoneyRefusal::FeeNegative : EMoneyRefusal::PriceTooLow;
            result.Goods = int(i);
        }
    }
    return result;
}

std::optional<int32_t> ParseQuantity(const QString& text) {
    bool ok = false;
    // Fractions such as "2.5" and numbers beyond the int range fail the conversion and give no
    // quantity.
    const int32_t value = text.trimmed().toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

void ApplyOption(EOperation operation, int32_t data, std::vector<SGoodsRecord>& goods,
                 const std::function<int(int64_t categoryId)>& prepay) {
    for (SGoodsRecord& record : goods) {
        switch (operation) {
        case EOperation::StuffStatus: {
            int32_t status = data;
            // Only a chosen status of 0 is looked up, once per goods since the answer depends on
            // its category. With an empty `prepay`, or an answer outside 1 to 3, the 0 is stored
            // as chosen.
            if (status == 0 && prepay) {
                const int answer = prepay(record.CategoryId);
                if (answer >= 1 && answer <= 3)
                    status = 1;
            }
            record.SetStuffStatus(status);
            break;
        }
        case EOperation::ShippingPayer:
            // Changing the payer also clears the goods' postage template, whichever payer is
            // chosen.
            record.SetShippingMode(data);
            record.PostPageId = 0;
            break;
        case EOperation::AuctionType:
            record.SetAuctionType(data);
            break;
        case EOperation::Duration:
            record.Duration = data;
            break;
        default:
            break;
        }
    }
}

}  // namespace batchedit
