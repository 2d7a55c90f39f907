#pragma once
// A waybill template: where on one kind of pre-printed express form each of the 26 text labels prints,
// in which font and colour and whether at all, with the form's real size and logistics company. One
// template is the settings file <template folder>/<name>.ini with an optional form picture <name>.jpg
// beside it (printing/TemplateFiles.h names and checks them). Loaded into a short-lived structure per
// operation, on the UI thread; the print engine and the template canvas read label lists of it.

#include "common/ConfigHolder.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

// One label. A section without some keys keeps the values below: the numbers are those of the base
// label (11 points, weight 700, character set 0, plain), never undefined.
struct TemplateLabel {
    uint8_t Show = 1;         // 0 hidden, 1 printed; for the goods label the goods-part bits below
    QString Rect;             // "left,top,right,bottom" in millimetres from the form's top-left corner
    int32_t FontHeight = 11;  // points in the file, negative pixels in a label list
    QString FontName;
    int32_t FontCharset = 0;  // 0 ANSI, 134 GB2312
    int32_t FontBold = 700;   // weight
    bool FontStrikeout = false;
    bool FontUnderline = false;
    bool FontItalic = false;
    QString FontColorRGB;  // "red,green,blue"

    template <class Self>
    static constexpr auto SettingKeys() {
        return std::array{SettingKey(u"Show", &Self::Show),
                          SettingKey(u"Rect", &Self::Rect),
                          SettingKey(u"FontName", &Self::FontName),
                          SettingKey(u"FontCharset", &Self::FontCharset),
                          SettingKey(u"FontBold", &Self::FontBold),
                          SettingKey(u"FontStrikeout", &Self::FontStrikeout),
                          SettingKey(u"FontUnderline", &Self::FontUnderline),
                          SettingKey(u"FontItalic", &Self::FontItalic),
                          SettingKey(u"FontHeight", &Self::FontHeight),
                          SettingKey(u"FontColorRGB", &Self::FontColorRGB)};
    }
};

using TemplateLabelList = std::vector<TemplateLabel>;

// Section "Info".
struct CTemplateInfo {
    QString RealSize;          // "width,height" of the real form in millimetres
    QString LogisticsCompany;  // display name
    QString LogisticsCode;     // "OTHER" when no particular company

    template <class Self>
    static constexpr auto SettingKeys() {
        return std::array{SettingKey(u"RealSize", &Self::RealSize),
                          SettingKey(u"LogisticsCompany", &Self::LogisticsCompany),
                          SettingKey(u"LogisticsCode", &Self::LogisticsCode)};
    }
};

// The labels in index order, as X(section): the index is a label's place in every label list, the
// section its name in the file (spelled as the files have always spelled them: LabelFormDate is the
// sending date, LabelBuyerRemark holds the seller's memo and LabelSalerMessage the buyer's message).
#define QUILLMATE_TEMPLATE_LABELS(X) \
    X(LabelFromName)                 \
    X(LabelFromTel)                  \
    X(LabelFromMobile)               \
    X(LabelFromCompanyName)          \
    X(LabelFromAddr)                 \
    X(LabelFromPostalCode)           \
    X(LabelFromCity)                 \
    X(LabelFormDate)                 \
    X(LabelFromSignature)            \
    X(LabelToName)                   \
    X(LabelToTel)                    \
    X(LabelToMobile)                 \
    X(LabelToCompanyName)            \
    X(LabelToAddr)                   \
    X(LabelToPostalCode)             \
    X(LabelToCity)                   \
    X(CustomLabelFrom1)              \
    X(CustomLabelFrom2)              \
    X(CustomLabelFrom3)              \
    X(CustomLabelTo1)                \
    X(CustomLabelTo2)                \
    X(CustomLabelTo3)                \
    X(LabelToBuyerName)              \
    X(LabelGoodsInfoName)            \
    X(LabelBuyerRemark)              \
    X(LabelSalerMessage)

enum ETemplateLabel : int {
#define QUILLMATE_LABEL_ENUM(section) section,
    QUILLMATE_TEMPLATE_LABELS(QUILLMATE_LABEL_ENUM)
#undef QUILLMATE_LABEL_ENUM
        kTemplateLabelCount
};

// The goods-part bits of the goods label's Show value.
enum EGoodsPart : uint8_t {
    GoodsPartTitle = 0x01,
    GoodsPartShortName = 0x02,
    GoodsPartSellerCode = 0x04,
    GoodsPartSaleProperties = 0x08,
    GoodsPartQuantity = 0x10,
};

class CTemplateConfiguration {
public:
    // The labels, one member per section, in index order (Label(i) reaches them by index).
#define QUILLMATE_LABEL_MEMBER(section) TemplateLabel section;
    QUILLMATE_TEMPLATE_LABELS(QUILLMATE_LABEL_MEMBER)
#undef QUILLMATE_LABEL_MEMBER
    CTemplateInfo Info;

    TemplateLabel& Label(int index) { return this->*kLabelMembers[std::size_t(index)]; }
    const TemplateLabel& Label(int index) const { return this->*kLabelMembers[std::size_t(index)]; }

    static constexpr EIniOrder kSettingsDocumentOrder = EIniOrder::AsAdded;

    // A new configuration: 26 constructed labels and an empty Info; the caller hands it to a holder.
    static CTemplateConfiguration* Create() { return new CTemplateConfiguration(); }

    // The 26 labels of the template, ready for drawing: read from its file (a missing or unreadable
    // file, or a name that cannot be a template's, gives the constructed labels), labels 22 to 25 with
    // an empty Rect given their defaults (files of older versions lack them), font heights in negative
    // pixels at the screen's vertical resolution. An empty name leaves the list as it was.
    static void BuildDefaultLayout(const QString& name, TemplateLabelList& labels);
    // Writes the first 26 labels of the list (heights in negative pixels) back into the template's file,
    // keeping the Info it holds. False when nothing was written (a list of fewer than 26 labels, a name
    // that cannot be a template's, a file that could not be written).
    static bool SaveLayout(const QString& name, const TemplateLabelList& labels);
    // Creates the template: copies the picture to <name>.jpg (replacing one) and writes a default
    // settings file. Says which of the two could not be made.
    struct SCreateResult {
        bool pictureCopied = false;
        bool settingsWritten = false;
    };
    static SCreateResult CreateDefault(const QString& name, const QString& picturePath);

    static constexpr std::array<TemplateLabel CTemplateConfiguration::*, kTemplateLabelCount> kLabelMembers{
#define QUILLMATE_LABEL_POINTER(section) &CTemplateConfiguration::section,
        QUILLMATE_TEMPLATE_LABELS(QUILLMATE_LABEL_POINTER)
#undef QUILLMATE_LABEL_POINTER
    };

    static constexpr auto SettingsSections() {
        using C = CTemplateConfiguration;
        return std::tuple{
#define QUILLMATE_LABEL_SECTION(section) RecordSection(u"" #section, &C::section),
            QUILLMATE_TEMPLATE_LABELS(QUILLMATE_LABEL_SECTION)
#undef QUILLMATE_LABEL_SECTION
                RecordSection(u"Info", &C::Info)};
    }
};

// The section name of a label.
QString TemplateLabelSection(int index);

// The most a template's settings file may hold. A template is a few KB; a larger file is no template and
// is refused without reading it, so a stray huge file cannot hold the manager and its memory.
inline constexpr qint64 kMaxTemplateFileBytes = 256 * 1024;

// What reading a template's settings file found.
enum class ETemplateFileState {
    Loaded,      // read: a template's sections, or an empty file
    Missing,     // no such file
    Unreadable,  // there, but it cannot be read or is no template: binary bytes, invalid text, or text
                 // that holds none of the template's sections
    TooLarge,    // over kMaxTemplateFileBytes; not read
};

// Reads the file into the document, at most kMaxTemplateFileBytes of it; the document is filled only when
// the file is Loaded.
ETemplateFileState ReadTemplateDocument(const QString& path, CIniNode& document);
// The state of the template's file by its name (Missing for a name that cannot be a template's).
ETemplateFileState TemplateFileState(const QString& name);

// Each operation holds its own configuration; there is no process-wide one, so only these are
// instantiated (once, in TemplateConfiguration.cpp). Every read of a template's file, through a holder
// or directly, goes through ReadTemplateDocument: a file it does not load counts as Unreadable, so a
// holder never writes over it.
extern template void LoadSettings<CTemplateConfiguration>(const CIniNode& document, CTemplateConfiguration& settings);
template <>
bool LoadSettingsFile<CTemplateConfiguration>(const QString& path, CTemplateConfiguration& settings,
                                              ESettingsFileState* state);
extern template class CDynamicConfig<CTemplateConfiguration>;
