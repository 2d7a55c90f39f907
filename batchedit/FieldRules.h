#pragma once
// The apply rules of the batch editor's field operations, without widgets: the text change of the title
// and the seller code, the money change of the price, the postage fees and the bid increment, and the
// checks every goods passes before Save. Each rule takes the page's inputs as plain values and writes
// the working goods; a check names the first goods that fails it. Any thread.

#include "batchedit/BatchOperations.h"
#include "database/GoodsRecords.h"

#include <QString>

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

// The seller code's punctuation in the full-width forms the marketplace accepts (colon, semicolon,
// apostrophe, double quotation mark, comma).
QString SanitizeSellerCodeText(const QString& text);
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

}  // namespace batchedit
