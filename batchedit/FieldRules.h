#pragma once
// The apply rules of the batch editor's field operations, without widgets: the text change of the title
// and the seller code, the money change of the price, the postage fees and the bid increment, and the
// checks every goods passes before Save. Each rule takes the page's inputs as plain values and writes
// the working goods; a check names the first goods that fails it. Any thread.

#include "batchedit/BatchOperations.h"
#include "database/GoodsRecords.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace batchedit {

// The text page's inputs (title and seller code).
struct STextChange {
    enum class EMode { Add, FindReplace, ReplaceAll };
    EMode Mode = EMode::Add;
    bool AddPrefix = false;
    bool AddSuffix = false;
    QString Prefix;
    QString Suffix;
    QString Find;
    QString Replace;
    QString NewText;  // replace-all
};

// The text field an operation writes (Title or SellerCode).
QString& TextField(EOperation operation, SGoodsRecord& goods);

// Writes the change into the field of every goods; true when it derives from the old value (the caller
// reset the goods to the loaded ones first), false for replace-all. Add without prefix or suffix and
// find-and-replace with an empty find text change nothing.
void ApplyTextChange(EOperation operation, const STextChange& change, std::vector<SGoodsRecord>& goods);

// The change's texts with the seller code's punctuation in its stored forms (common/SellerCode.h).
STextChange SanitizeSellerCodeChange(const STextChange& change);

// The first goods whose title is empty or longer than `maxBytes` in the system's ANSI code page; -1
// when every title passes.
int FindBadTitle(const std::vector<SGoodsRecord>& goods, int maxBytes);
// The first goods whose seller code is longer than 30 characters; -1 when none is.
inline constexpr int kSellerCodeMaxChars = 30;
int FindBadSellerCode(const std::vector<SGoodsRecord>& goods);

// The money field an operation writes (Price, EMSPostFee, FastPostFee, OrdinaryPostFee, Increment).
double& MoneyField(EOperation operation, SGoodsRecord& goods);
double ShownMoneyField(EOperation operation, const SGoodsRecord& goods);

// The money page's inputs.
struct SMoneyChange {
    enum class EMode { None, SetValue, Formula };
    enum EOperator { kNoOperator = 0, kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4 };
    EMode Mode = EMode::None;
    QString ValueText;    // the new value (set-value mode)
    QString OperandText;  // the formula's operand
    int Operator = kNoOperator;
};

// Why a money change was refused.
enum class EMoneyRefusal {
    None,
    NotNumber,    // the value or operand text is no number (Text names it)
    BadValue,     // the value is below 0.01 (below 0 for the EMS fee), or the operand below 0.01
    PriceTooLow,  // a goods' new price or increment would be below 0.01 (Goods names it)
    FeeNegative,  // a goods' new postage fee would be below 0 (Goods names it)
    TooHigh,      // the value, or a goods' new value (Goods names it), passes kMaxMoney or is no finite number
};
struct SMoneyResult {
    EMoneyRefusal Refusal = EMoneyRefusal::None;
    QString Text;
    int Goods = -1;
    bool Refused() const { return Refusal != EMoneyRefusal::None; }
};

// A money amount rounded to whole cents, as the marketplace stores it.
double RoundToCents(double value);
// The largest amount the marketplace takes in a money field (nine whole digits and the cents).
inline constexpr double kMaxMoney = 999999999.99;

// Writes the change into the money field of every goods: set-value gives every goods the value, the
// formula computes each goods' new value from its old one (the caller reset the goods to the loaded
// ones first). A set value is checked as typed, a result once rounded to cents (as it is stored): one
// below the field's least (0.01 for the price and the bid increment, 0 for a postage fee, the EMS fee
// may also be set to 0) or above kMaxMoney is refused. A refused change leaves the goods as they were, except that a
// refusal of a result (PriceTooLow, FeeNegative, TooHigh with a goods) comes after every goods was
// computed: the caller resets before the next try.
SMoneyResult ApplyMoneyChange(EOperation operation, const SMoneyChange& change, std::vector<SGoodsRecord>& goods);

// The quantity page's text as a new quantity: above 0, else nothing (no goods is changed).
std::optional<int32_t> ParseQuantity(const QString& text);

// The option operations (stuff status, shipping payer, auction type, duration) with the chosen item's
// data; `prepay` answers CheckPrepayCategory for a category (1, 2 and 3: the seller may not list new goods
// there, so "new" is stored as second-hand).
void ApplyOption(EOperation operation, int32_t data, std::vector<SGoodsRecord>& goods,
                 const std::function<int(int64_t categoryId)>& prepay);

}  // namespace batchedit
