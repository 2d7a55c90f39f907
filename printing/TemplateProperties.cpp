/*
 * Judges the properties entered for a template and converts between the chooser's choices and the
 * labels' Show values. The check runs as a chain of early returns, so the order of its tests
 * decides which problem is reported when there are several, and later tests rely on the trimmed
 * name and parsed sizes left by earlier ones. The two conversions share one table that pairs a
 * choice's index with a label, so both directions change together when an entry moves.
 */
#include "printing/TemplateProperties.h"

#include "common/TemplateFileNames.h"
#include "printing/TemplateFiles.h"

#include <QLocale>

namespace {

// The label of each of the first 23 choices and of choices 29 and 30 (-1: a goods-part bit).
constexpr int kChoiceLabels[30] = {LabelFromName,
                                   LabelFromTel,
                                   LabelFromMobile,
                                   LabelFromCompanyName,
                                   LabelFromAddr,
                                   LabelFromPostalCode,
                                   LabelFromCity,
                                   LabelFormDate,
                                   LabelFromSignature,
                                   CustomLabelFrom1,
                                   CustomLabelFrom2,
                                   CustomLabelFrom3,
                                   LabelToName,
                                   LabelToTel,
                                   LabelToMobile,
                                   LabelToCompanyName,
                                   LabelToAddr,
                                   LabelToPostalCode,
                                   LabelToCity,
                                   LabelToBuyerName,
                                   CustomLabelTo1,
                                   CustomLabelTo2,
                                   CustomLabelTo3,
                                   -1,
                                   -1,
                                   -1,
                                   -1,
                                   -1,
                                   LabelBuyerRemark,
                                   LabelSalerMessage};
// Index of the table's first -1 entry; a choice's distance from it is its bit in the goods label's
// value, so index 25 is bit 2, worth 4.
constexpr int kFirstGoodsChoice = 23;

// Parses with the C locale, so the decimal sign is a point whatever the user's regional settings;
// `out` keeps its former value on failure.
bool ReadSize(const QString& text, float& out) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        out = float(value);
    return ok;
}

}  // namespace

ETemplatePropsCheck CheckTemplateProperties(STemplateProps& props, const STemplatePropsContext& context,
                                            QString& forbidden) {
    forbidden.clear();
    // Tests the untrimmed texts, so one holding only blanks passes here and fails as
    // SizeNotNumber.
    if (props.widthText.isEmpty() || props.heightText.isEmpty())
        return ETemplatePropsCheck::NoWidthOrHeight;
    if (!ReadSize(props.widthText, props.width) || !ReadSize(props.heightText, props.height))
        return ETemplatePropsCheck::SizeNotNumber;
    props.name = props.name.trimmed();
    for (const QChar c : props.name) {
        // Repeats are kept: "a/b/c:" collects "//:".
        if (std::u16string_view(kForbiddenTemplateNameChars).find(c.unicode()) != std::u16string_view::npos)
            forbidden += c;
    }
    // Beyond the nine: what would still make the name reach outside the template folder.
    if (forbidden.isEmpty() && !props.name.isEmpty() && !IsUsableTemplateName(props.name)) {
        // Reached only when none of the nine was found, so the message never mixes both kinds.
        for (const QChar c : props.name) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                forbidden += c;
        }
        // Added once as a pair, however many times it occurs.
        if (props.name.contains(QStringLiteral("..")))
            forbidden += QStringLiteral("..");
    }
    if (!forbidden.isEmpty())
        return ETemplatePropsCheck::ForbiddenChars;
    if (props.name.isEmpty())
        return ETemplatePropsCheck::EmptyName;
    if (props.picturePath.isEmpty())
        return ETemplatePropsCheck::NoPicture;
    if (!context.systemTemplate && props.name.startsWith(GetTemplateFileNames().SystemTemplatePrefix))
        return ETemplatePropsCheck::SystemPrefix;
    // Both bounds are exclusive, and a NaN size fails both comparisons, so it is refused too.
    const auto inRange = [](float value) { return value > 50.0f && value < 300.0f; };
    if (!inRange(props.width) || !inRange(props.height))
        return ETemplatePropsCheck::SizeOutOfRange;
    // The template's own name may be among the existing names; without this exit, saving it
    // unchanged or with other letter case would count as a duplicate.
    if (context.editing && props.name.compare(context.openingName, Qt::CaseInsensitive) == 0)
        return ETemplatePropsCheck::Ok;
    for (const QString& existing : context.existingNames) {
        if (existing.compare(props.name, Qt::CaseInsensitive) == 0)
            return ETemplatePropsCheck::DuplicateName;
    }
    return ETemplatePropsCheck::Ok;
}

// A goods value of 5 (bits 0 and 2) sets indices 23 and 25 and clears 24, 26 and 27.
PrintLabelChoices ChoicesFromShowFlags(const std::array<uint8_t, kTemplateLabelCount>& flags) {
    PrintLabelChoices choices{};
    for (int i = 0; i < 30; ++i) {
        if (kChoiceLabels[i] >= 0)
            choices[std::size_t(i)] = flags[std::size_t(kChoiceLabels[i])] != 0 ? 1 : 0;
        else
            choices[std::size_t(i)] = (flags[LabelGoodsInfoName] >> (i - kFirstGoodsChoice)) & 1;
    }
    return choices;
}

// Starts from zeros because goods bits are gathered one by one with OR; a label without a choice
// stays 0.
std::array<uint8_t, kTemplateLabelCount> ShowFlagsFromChoices(const PrintLabelChoices& choices) {
    std::array<uint8_t, kTemplateLabelCount> flags{};
    for (int i = 0; i < 30; ++i) {
        if (kChoiceLabels[i] >= 0)
            flags[std::size_t(kChoiceLabels[i])] = choices[std::size_t(i)] != 0 ? 1 : 0;
        else if (choices[std::size_t(i)] != 0)
            flags[LabelGoodsInfoName] |= uint8_t(1u << (i - kFirstGoodsChoice));
    }
    return flags;
}
