/*
 * Carries the sender details from the member's settings into a flat set of texts, checks them, and
 * writes them back. The write does no checking of its own, so ValidateSenderFields has to pass
 * before ApplySenderFields is called. The region travels one way only: it is written from a
 * separate argument and SenderFieldsOf does not return it.
 */
#include "app/core/SenderFields.h"

#include "app/core/UserConfig.h"

// Works on its own copy and swaps one character for one, so a length checked beforehand still
// holds afterwards.
QString FullWidthApostrophes(QString text) { return text.replace(u'\'', QChar(0xFF07)); }

// An empty text fails even when min is 0, so callers test an optional field for emptiness first.
bool IsDigitText(const QString& text, int min, int max) {
    if (text.size() < min || text.size() > max || text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::optional<SSenderProblem> ValidateSenderFields(const SSenderFields& f) {
    using S = SStringTexts;
    // Either half of the telephone makes both halves required: a number "12345" without a code
    // stops at rule 8.
    const bool telephone = !f.Code.isEmpty() || !f.Number.isEmpty();
    if (f.Name.isEmpty())
        return SSenderProblem{1, &S::SenderDlgNameNullErr, ESenderField::Name};
    if (f.Name.size() > sender_limit::kName)
        return SSenderProblem{2, &S::SenderDlgNameCntErr, ESenderField::Name};
    if (f.Street.isEmpty())
        return SSenderProblem{3, &S::SenderDlgDelAddNullErr, ESenderField::Street};
    if (f.Street.size() > sender_limit::kStreet)
        return SSenderProblem{4, &S::SenderDlgDelAddCntErr, ESenderField::Street};
    if (f.Zip.isEmpty())
        return SSenderProblem{5, &S::SenderDlgZipNullErr, ESenderField::Zip};
    if (!IsDigitText(f.Zip, 6, 6))
        return SSenderProblem{6, &S::SenderDlgZipCntErr, ESenderField::Zip};
    // The branch is checked even without a telephone, but it does not count as a contact: "12"
    // alone passes here and still ends at rule 11.
    if (!f.Branch.isEmpty() && !IsDigitText(f.Branch, 1, 6))
        return SSenderProblem{7, &S::SenderDlgTelBranchErr, ESenderField::Branch};
    if (telephone && !IsDigitText(f.Code, 3, 6))
        return SSenderProblem{8, &S::SenderDlgTelCodeErr, ESenderField::Code};
    if (telephone && !IsDigitText(f.Number, 5, 10))
        return SSenderProblem{9, &S::SenderDlgTelNumberErr, ESenderField::Number};
    if (!f.Mobile.isEmpty() && !IsDigitText(f.Mobile, 8, 16))
        return SSenderProblem{10, &S::SenderDlgPhoneErr, ESenderField::Mobile};
    // Testing the code is enough here, because a number without a code has already been stopped by
    // rule 8.
    if (f.Mobile.isEmpty() && f.Code.isEmpty())
        return SSenderProblem{11, &S::SenderDlgAllEmptyErr, ESenderField::None};
    // The three texts share rule 12 and its message; the paired field tells which edit is too
    // long.
    const std::pair<const QString*, ESenderField> customs[] = {
        {&f.Custom1, ESenderField::Custom1}, {&f.Custom2, ESenderField::Custom2}, {&f.Custom3, ESenderField::Custom3}};
    for (const auto& [text, field] : customs)
        if (text->size() > sender_limit::kCustom)
            return SSenderProblem{12, &S::SenderDlgCustomCntErr, field};
    return std::nullopt;
}

SSenderFields SenderFieldsOf(const CUserConfig& config) {
    const auto& s = config.SenderInfo;
    SSenderFields f;
    f.Name = s.SenderName;
    f.Company = s.CoperationName;
    f.Zip = s.Zip;
    f.Street = s.DetailAddress;
    f.Origin = s.StartAddress;
    f.Custom1 = s.UserDefination1;
    f.Custom2 = s.UserDefination2;
    f.Custom3 = s.UserDefination3;
    f.Mobile = s.Cell;
    f.Branch = s.Branch;
    f.Number = s.Number;
    f.Code = s.Code;
    return f;
}

void ApplySenderFields(CUserConfig& config, const SSenderFields& f, const SSenderRegion& region) {
    auto& s = config.SenderInfo;
    s.SenderName = FullWidthApostrophes(f.Name);
    s.CoperationName = FullWidthApostrophes(f.Company);
    s.DetailAddress = FullWidthApostrophes(f.Street);
    s.StartAddress = FullWidthApostrophes(f.Origin);
    s.UserDefination1 = FullWidthApostrophes(f.Custom1);
    s.UserDefination2 = FullWidthApostrophes(f.Custom2);
    s.UserDefination3 = FullWidthApostrophes(f.Custom3);
    s.Province = region.Province;
    s.City = region.City;
    s.County = region.County;
    // The telephone parts, mobile and zip go in unconverted: once validated they are empty or
    // digits only, so they hold no apostrophe.
    s.Branch = f.Branch;
    s.Number = f.Number;
    s.Code = f.Code;
    s.Cell = f.Mobile;
    s.Zip = f.Zip;
    s.Area_Id = region.AreaId;
}
