/*
 * Reads, checks, builds and writes the settings files of waybill templates. ReadTemplateDocument
 * decides whether a file is a template at all, and the loading specialization below passes only
 * accepted documents on to the settings. The layout operations load a configuration through a
 * holder of their own, work on a copy or a label list, and save through the same holder. Font
 * heights are points in the file and device pixels in the label lists handed out, so each crossing
 * converts them once.
 */
#include "printing/TemplateConfiguration.h"

#include "common/MainLanguage.h"
#include "common/TextFile.h"
#include "printing/LayoutUnits.h"
#include "printing/TemplateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The one instantiation behind the extern template declaration in the header; without it, code
// that includes the header would not link.
template void LoadSettings<CTemplateConfiguration>(const CIniNode& document, CTemplateConfiguration& settings);

template <>
bool LoadSettingsFile<CTemplateConfiguration>(const QString& path, CTemplateConfiguration& settings,
                                              ESettingsFileState* state) {
    CIniNode document;
    const ETemplateFileState read = ReadTemplateDocument(path, document);
    // Set before the early return, so a caller learns why the load failed. A file that is too
    // large has no state of its own here and is reported as Unreadable.
    if (state)
        *state = read == ETemplateFileState::Loaded    ? ESettingsFileState::Loaded
                 : read == ETemplateFileState::Missing ? ESettingsFileState::Missing
                                                       : ESettingsFileState::Unreadable;
    if (read != ETemplateFileState::Loaded)
        return false;
    LoadSettings(document, settings);
    return true;
}

template class CDynamicConfig<CTemplateConfiguration>;

namespace {

// A text that only binary bytes give: control characters other than line ends and tabs, or characters
// the code page could not decode.
bool HoldsBinary(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // A tab (0x09) passes while a zero byte or an escape (0x1B) marks the text as binary;
        // 0xFFFD is the character a decoder puts in for bytes it cannot map.
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F || u == 0xFFFD;
    });
}

// One known section is enough, so a file that holds only some of the labels, or only Info, still
// counts as a template.
bool HoldsTemplateSection(const CIniNode& document) {
    if (document.FindSection(QStringLiteral("Info")))
        return true;
    for (int i = 0; i < kTemplateLabelCount; ++i)
        if (document.FindSection(TemplateLabelSection(i)))
            return true;
    return false;
}

// The label every default starts from: Arial in character set 0, 11 points bold, blue.
TemplateLabel BaseLabel() {
    // Rect stays empty here; whoever uses the label as a default has to set it.
    TemplateLabel label;
    label.Show = 1;
    label.FontName = QStringLiteral("Arial");
    label.FontCharset = 0;
    label.FontBold = 700;
    label.FontHeight = 11;
    label.FontStrikeout = label.FontUnderline = label.FontItalic = false;
    label.FontColorRGB = QStringLiteral("0,0,255");
    return label;
}

// The base label in the catalogue's Chinese face and character set 134.
TemplateLabel TextLabel() {
    TemplateLabel label = BaseLabel();
    label.FontCharset = 134;
    label.FontName = GetMainLanguage()->Strings.FontAttrName;
    return label;
}

// For the goods label, show is a set of part bits: 30 is 2 + 4 + 8 + 16, which is short name,
// seller code, sale properties and quantity without the title (1).
struct SLabelDefault {
    int index;
    uint8_t show;
    const char* rect;
};

// What labels 22 to 25 get when a file has no rectangle for them (files of older versions lack them).
constexpr SLabelDefault kLayoutDefaults[] = {
    {LabelToBuyerName, 0, "151.34,15.61,181.50,23.55"},
    {LabelGoodsInfoName, 30, "13.76,0.53,120.12,23.28"},
    {LabelBuyerRemark, 0, "83.34,108.74,143.93,123.56"},
    {LabelSalerMessage, 0, "14.29,108.74,83.34,123.82"},
};

// Every label of a new template, in index order. The digit labels print in Arial.
struct SNewLabel {
    bool digits;
    uint8_t show;
    const char* rect;
};
// An entry belongs to a label by position only, so the order must follow
// QUILLMATE_TEMPLATE_LABELS: entry 1 is LabelFromTel, set in digits, and entry 23 is
// LabelGoodsInfoName with the part bits 30.
constexpr SNewLabel kNewTemplateLabels[kTemplateLabelCount] = {
    {false, 1, "150.02,0.00,179.91,7.94"},   {true, 1, "60.06,7.94,89.96,15.87"},
    {true, 1, "120.12,0.00,150.02,7.94"},    {false, 1, "89.96,0.00,120.12,7.94"},
    {false, 1, "29.90,0.00,60.06,7.94"},     {true, 1, "0.00,7.94,29.90,15.87"},
    {false, 1, "60.06,0.00,89.96,7.94"},     {true, 1, "0.00,0.00,29.90,7.94"},
    {false, 1, "29.90,7.94,60.06,15.87"},    {false, 1, "120.12,20.11,150.02,28.05"},
    {true, 1, "0.00,28.05,29.90,35.98"},     {true, 1, "89.96,20.11,120.12,28.05"},
    {false, 1, "60.06,20.11,89.96,28.05"},   {false, 1, "0.00,20.11,29.90,28.05"},
    {true, 1, "150.02,20.11,179.91,28.05"},  {false, 1, "29.90,20.11,60.06,28.05"},
    {false, 0, "89.96,7.94,120.12,15.87"},   {false, 0, "120.12,7.94,150.02,15.87"},
    {false, 0, "153.72,9.00,187.06,18.26"},  {false, 0, "60.06,28.05,89.96,35.98"},
    {false, 0, "89.96,28.05,120.12,35.98"},  {false, 0, "120.12,28.05,150.02,35.98"},
    {false, 0, "182.29,19.31,215.63,28.31"}, {false, 30, "13.76,0.53,120.12,23.28"},
    {false, 0, "5.03,82.02,42.86,92.87"},    {false, 0, "4.76,67.20,41.80,79.11"},
};

// Reads the template's file into a holder; a missing, unreadable or unnamable file gives the constructed
// configuration. The holder remembers an unreadable file so that it is never written over.
ref_ptr<CTemplateConfiguration> ReadTemplate(CDynamicConfig<CTemplateConfiguration>& holder, const QString& path) {
    // An empty path comes from a name that cannot be a template's; there is no file to load, so
    // the holder gets a fresh configuration directly.
    if (path.isEmpty())
        holder.Reset(CTemplateConfiguration::Create());
    else
        holder.LoadFromFile(path);
    return holder.Get();
}

}  // namespace

// Runs the checks from cheap to costly: path, opening, size, bytes, text encoding, control
// characters, and finally the sections. The first one that fails decides the state.
ETemplateFileState ReadTemplateDocument(const QString& path, CIniNode& document) {
    if (path.isEmpty())
        return ETemplateFileState::Missing;
    QFile file(path);
    // A file that exists but does not open must not pass for Missing, since a caller may take
    // Missing as leave to create the file.
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? ETemplateFileState::Unreadable : ETemplateFileState::Missing;
    if (file.size() > kMaxTemplateFileBytes)
        return ETemplateFileState::TooLarge;
    // The size may change, or not be known (a device): no more than one byte past the bound is read.
    const QByteArray bytes = file.read(kMaxTemplateFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ETemplateFileState::Unreadable;
    // The extra byte is what reveals a longer file: 262144 bytes are accepted, while 262145
    // returned bytes mean that the bound was passed.
    if (bytes.size() > kMaxTemplateFileBytes)
        return ETemplateFileState::TooLarge;
    CTextFile text;
    if (!text.ReadBytes(bytes) || text.HasInvalidText())
        return ETemplateFileState::Unreadable;
    const QString& content = text.GetText();
    if (HoldsBinary(content))
        return ETemplateFileState::Unreadable;
    // The section check works on a scratch document, so the caller's document is still untouched
    // if the text is refused.
    CIniNode parsed;
    parsed.Parse(content);
    // A file that is empty or holds only white space skips the section check and is Loaded with
    // nothing in it.
    if (!content.trimmed().isEmpty() && !HoldsTemplateSection(parsed))
        return ETemplateFileState::Unreadable;
    document.Parse(content);
    return ETemplateFileState::Loaded;
}

// Reads and checks the whole file and then drops the document, so it costs as much as a load.
ETemplateFileState TemplateFileState(const QString& name) {
    CIniNode document;
    return ReadTemplateDocument(TemplateSettingsPath(name), document);
}

QString TemplateLabelSection(int index) {
    // The macro turns each label name into a UTF-16 literal, which keeps this table in step with
    // the enum and the members. An index such as -1 or 26 gives an empty string.
    static const char16_t* const kSections[kTemplateLabelCount] = {
#define QUILLMATE_LABEL_NAME(section) u"" #section,
        QUILLMATE_TEMPLATE_LABELS(QUILLMATE_LABEL_NAME)
#undef QUILLMATE_LABEL_NAME
    };
    return index >= 0 && index < kTemplateLabelCount ? QString::fromUtf16(kSections[index]) : QString();
}

void CTemplateConfiguration::BuildDefaultLayout(const QString& name, TemplateLabelList& labels) {
    if (name.isEmpty())
        return;
    CDynamicConfig<CTemplateConfiguration> holder;
    const ref_ptr<CTemplateConfiguration> configuration = ReadTemplate(holder, TemplateSettingsPath(name));
    const TemplateLabel text = TextLabel();
    const int dpiY = GetScreenDpiY();
    // Replaces whatever the caller's list held, so its size is exactly kTemplateLabelCount
    // afterwards.
    labels.assign(kTemplateLabelCount, TemplateLabel());
    for (int i = 0; i < kTemplateLabelCount; ++i)
        labels[std::size_t(i)] = configuration->Label(i);
    for (const SLabelDefault& fallback : kLayoutDefaults) {
        TemplateLabel& label = labels[std::size_t(fallback.index)];
        // Only the rectangle decides. A label without one loses its font and Show value from the
        // file as well, since the whole label is replaced.
        if (!label.Rect.isEmpty())
            continue;
        label = text;
        label.Show = fallback.show;
        label.Rect = QString::fromLatin1(fallback.rect);
    }
    // Has to come after the defaults are filled in: they carry 11 points like the labels from the
    // file, and this single pass converts both kinds.
    for (TemplateLabel& label : labels)
        label.FontHeight = PointsToDeviceHeight(label.FontHeight, dpiY);
}

bool CTemplateConfiguration::SaveLayout(const QString& name, const TemplateLabelList& labels) {
    const QString path = TemplateSettingsPath(name);
    if (path.isEmpty() || labels.size() < std::size_t(kTemplateLabelCount))
        return false;
    CDynamicConfig<CTemplateConfiguration> holder;
    const ref_ptr<CTemplateConfiguration> read = ReadTemplate(holder, path);
    // The edit is made on a copy, because the configuration just read is shared with the holder.
    // The copy also brings along the Info, which the label list does not contain.
    auto* configuration = new CTemplateConfiguration(*read);
    const int dpiY = GetScreenDpiY();
    for (int i = 0; i < kTemplateLabelCount; ++i) {
        TemplateLabel label = labels[std::size_t(i)];
        // Undoes the conversion of BuildDefaultLayout; both use the screen's vertical resolution,
        // so a list that was only loaded and saved goes back to points on the same scale.
        label.FontHeight = DeviceHeightToPoints(label.FontHeight, dpiY);
        configuration->Label(i) = label;
    }
    holder.Reset(configuration);
    // Saving must go through the holder that did the reading, as it alone remembers that the file
    // was unreadable; a new holder would lose that protection.
    return holder.SaveToFile(path);
}

CTemplateConfiguration::SCreateResult CTemplateConfiguration::CreateDefault(const QString& name,
                                                                            const QString& picturePath) {
    SCreateResult result;
    const QString path = TemplateSettingsPath(name);
    if (path.isEmpty())
        return result;
    // The two results are independent: a picture that cannot be copied does not keep the settings
    // file from being written.
    result.pictureCopied = CopyFileReplacing(picturePath, TemplatePicturePath(name));

    CDynamicConfig<CTemplateConfiguration> holder;
    // All labels and all three Info fields are overwritten below, so nothing of an existing file
    // is kept. It is read so that the holder knows its state before saving.
    const ref_ptr<CTemplateConfiguration> read = ReadTemplate(holder, path);
    auto* configuration = new CTemplateConfiguration(*read);
    configuration->Info.RealSize = QStringLiteral("230,127");
    configuration->Info.LogisticsCompany = GetMainLanguage()->Strings.InfoOther;
    configuration->Info.LogisticsCode = QStringLiteral("OTHER");
    const TemplateLabel base = BaseLabel();
    const TemplateLabel text = TextLabel();
    for (int i = 0; i < kTemplateLabelCount; ++i) {
        const SNewLabel& fresh = kNewTemplateLabels[i];
        TemplateLabel& label = configuration->Label(i);
        // Assigns the whole label, so Show and Rect must be set after it.
        label = fresh.digits ? base : text;
        label.Show = fresh.show;
        label.Rect = QString::fromLatin1(fresh.rect);
    }
    holder.Reset(configuration);
    result.settingsWritten = holder.SaveToFile(path);
    return result;
}
