#pragma once
// The seller's sender details as the sender dialog edits them: the texts of its edits, their checks in
// the order the dialog reports them, and how they are written back into the member's settings. Pure
// functions; any thread.

#include "common/StringTexts.h"

#include <QString>

#include <optional>

class CUserConfig;

// The longest texts the dialog's edits take.
namespace sender_limit {
inline constexpr int kName = 10;
inline constexpr int kCompany = 25;
inline constexpr int kZip = 6;
inline constexpr int kStreet = 60;
inline constexpr int kOrigin = 50;
inline constexpr int kMobile = 16;
inline constexpr int kCode = 6;
inline constexpr int kNumber = 10;
inline constexpr int kBranch = 6;
inline constexpr int kCustom = 500;
}  // namespace sender_limit

struct SSenderFields {
    QString Name;
    QString Company;
    QString Zip;
    QString Street;
    QString Origin;
    QString Custom1;
    QString Custom2;
    QString Custom3;
    QString Mobile;
    QString Branch;
    QString Number;
    QString Code;
};

// The edit a problem points at.
enum class ESenderField { None, Name, Street, Zip, Branch, Code, Number, Mobile, Custom1, Custom2, Custom3 };

struct SSenderProblem {
    int Rule = 0;  // 1 to 12, in the order they are checked
    QString SStringTexts::*Text = nullptr;
    ESenderField Field = ESenderField::None;
};

// From `min` to `max` characters, each of them 0 to 9 (no other script's digits).
bool IsDigitText(const QString& text, int min, int max);

// The first rule the fields break; nothing when they pass.
std::optional<SSenderProblem> ValidateSenderFields(const SSenderFields& fields);

SSenderFields SenderFieldsOf(const CUserConfig& config);

// The region chosen in the dialog: its names ("" for a level without a choice) and its code.
struct SSenderRegion {
    QString Province;
    QString City;
    QString County;
    QString AreaId;
};

// The text with every ASCII apostrophe made a full-width one (U+FF07), as waybill and consign texts
// need.
QString FullWidthApostrophes(QString text);

// Writes the fields and the region into the settings. ASCII apostrophes in the name, company, street,
// origin and custom texts become full-width ones (U+FF07), as waybill and consign texts need.
void ApplySenderFields(CUserConfig& config, const SSenderFields& fields, const SSenderRegion& region);
