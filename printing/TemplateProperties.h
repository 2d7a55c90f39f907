#pragma once
// The checks of a template's properties as the seller enters them (name, picture, real size), and the
// mapping between the label chooser's thirty choices and the labels' Show values. No windows: the
// new-template dialog and the template manager show what these decide.

#include "printing/TemplateConfiguration.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The characters a template name may not hold, in the order the message lists them.
inline constexpr char16_t kForbiddenTemplateNameChars[] = u"|\\/:*?\"<>";

// The first rule the properties break, in the order they are checked.
enum class ETemplatePropsCheck {
    Ok,
    NoWidthOrHeight,  // a size text is empty
    SizeNotNumber,    // a size text is not a number
    ForbiddenChars,   // the name holds forbidden characters (listed in `forbidden`)
    EmptyName,        // nothing left after trimming
    NoPicture,        // no picture chosen
    SystemPrefix,     // a user template named like a system one
    SizeOutOfRange,   // width or height not strictly between 50 and 300 millimetres
    DuplicateName,    // another template has that name, ignoring case
};

struct STemplateProps {
    QString name;  // trimmed by the check
    QString picturePath;
    QString widthText;
    QString heightText;
    float width = 230.0f;  // read by the check
    float height = 127.0f;
};

struct STemplatePropsContext {
    bool editing = false;         // the properties of an existing template
    bool systemTemplate = false;  // ... of a system template, whose name cannot change
    QString openingName;          // the name when editing began
    QStringList existingNames;    // the names of the template folder
};

// Checks the properties; trims the name and reads the sizes into `props` as it goes. `forbidden`
// receives every forbidden character of the name, in order, repeats included.
ETemplatePropsCheck CheckTemplateProperties(STemplateProps& props, const STemplatePropsContext& context,
                                            QString& forbidden);

// The chooser's thirty 0/1 values (index 0 is the first value) from the labels' Show values, and the
// labels' Show values from them: values 24 to 28 are the five goods-part bits of the goods label.
using PrintLabelChoices = std::array<int32_t, 30>;
PrintLabelChoices ChoicesFromShowFlags(const std::array<uint8_t, kTemplateLabelCount>& flags);
std::array<uint8_t, kTemplateLabelCount> ShowFlagsFromChoices(const PrintLabelChoices& choices);
