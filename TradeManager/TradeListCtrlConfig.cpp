/*
 * Carries the trade list's settings between CTradeListCtrlConfig and an INI document whose section
 * order has meaning. Each way of reading a file ends in the document overload of
 * LoadTradeListSettings, and each way of writing one ends in the document overload of
 * SaveTradeListSettings, so the two must agree on section and key names. The template
 * specializations connect the settings holders to the same pair. Only the holders' load fills in
 * the shipped columns when the file is missing.
 */
#include "TradeManager/TradeListCtrlConfig.h"

#include "TradeManager/TradeListColumns.h"
#include "common/SettingsBinding.h"

#include <utility>

namespace {

// Reading and writing share these names letter for letter. Changing the spelling of one would
// leave the values in files already written unread.
const QString kColumnSection = QStringLiteral("Column");
const QString kSortSection = QStringLiteral("Sort");
const QString kFilterSection = QStringLiteral("Fliter");
const QString kTimeFilterKey = QStringLiteral("IndexTimeFliter");

QString TabKey(const char* prefix, int tab) { return QString::fromLatin1(prefix) + TradeTabKeySuffix(tab); }

bool HasKeys(const CIniSection* section) { return CIniNode::FindKey(section, QString()) != nullptr; }

// Starts from the structure's defaults and takes each tab's values from keys ending in the tab's
// suffix, so tab 0 reads its width from "Width_WaitForSendGoods".
STradeListColumnSetting ReadColumn(const CIniSection* section) {
    STradeListColumnSetting column;
    LoadKeyString(section, QStringLiteral("ColumnField"), column.ColumnField);
    for (int tab = 0; tab < kTradeTabCount; ++tab) {
        LoadKeyInt(section, TabKey("Visible_", tab), column.Visible[size_t(tab)]);
        LoadKeyInt(section, TabKey("Order_", tab), column.Order[size_t(tab)]);
        LoadKeyInt(section, TabKey("Width_", tab), column.Width[size_t(tab)]);
    }
    return column;
}

}  // namespace

// Tab 2 and every other number share the last suffix. A further tab therefore needs its own case,
// or its keys would collide with those of tab 2.
QString TradeTabKeySuffix(int tab) {
    switch (tab) {
    case 0:
        return QStringLiteral("WaitForSendGoods");
    case 1:
        return QStringLiteral("WaitForConfirmGoods");
    default:
        return QStringLiteral("WaitForRate");
    }
}

QString GetTradeListSettingsPath() { return SettingsFilePath<CTradeListCtrlConfig>(); }

void LoadTradeListSettings(const CIniNode& document, CTradeListCtrlConfig& settings) {
    const CIniSection* first = document.FindSection(kColumnSection);
    if (HasKeys(first)) {
        // The old list goes only once the document is known to have a column to put in its place.
        settings.Columns.clear();
        // A run of "Column" sections: the first empty or differently named section ends the list.
        for (const CIniSection* section = first;
             section != nullptr && HasKeys(section) && CIniNode::GetSectionName(section) == kColumnSection;
             section = document.NextSection(section))
            settings.Columns.push_back(ReadColumn(section));
    }
    const CIniSection* sort = document.FindSection(kSortSection);
    if (HasKeys(sort))
        for (int tab = 0; tab < kTradeTabCount; ++tab) {
            LoadKeyInt(sort, TabKey("Index_", tab), settings.SortIndex[size_t(tab)]);
            LoadKeyInt(sort, TabKey("Asc_", tab), settings.SortAscending[size_t(tab)]);
        }
    const CIniSection* filter = document.FindSection(kFilterSection);
    if (HasKeys(filter)) {
        // The number is a position from 0 to 5: a stored 5 stays, while 6 or -1 becomes 1.
        LoadKeyInt(filter, kTimeFilterKey, settings.IndexTimeFliter);
        // Out of the list, the box would stay blank while the list showed some other span.
        if (settings.IndexTimeFliter < 0 || settings.IndexTimeFliter >= kTimeFilterCount)
            settings.IndexTimeFliter = kDefaultTimeFilter;
    }
}

// An empty column list writes no "Column" section, so reading such a document back leaves the
// reader's columns as they were.
void SaveTradeListSettings(CIniNode& document, const CTradeListCtrlConfig& settings) {
    CIniWriter writer(document);
    for (const STradeListColumnSetting& column : settings.Columns) {
        // Each column gets a section of its own, also when two are alike.
        CIniSectionRef section = writer.Section(kColumnSection);
        SaveKeyString(section, QStringLiteral("ColumnField"), column.ColumnField);
        using Values = std::array<int32_t, kTradeTabCount> STradeListColumnSetting::*;
        // Pointers to the three arrays let one loop write them all: nine numbers for each column,
        // grouped by kind and then by tab.
        const std::pair<const char*, Values> keys[] = {{"Visible_", &STradeListColumnSetting::Visible},
                                                       {"Order_", &STradeListColumnSetting::Order},
                                                       {"Width_", &STradeListColumnSetting::Width}};
        for (const auto& [prefix, values] : keys)
            for (int tab = 0; tab < kTradeTabCount; ++tab)
                SaveKeyNumber(section, TabKey(prefix, tab), (column.*values)[size_t(tab)]);
    }
    // This section must follow the last column, because its different name is what ends the run of
    // columns on reading.
    CIniSectionRef sort = writer.Section(kSortSection);
    for (int tab = 0; tab < kTradeTabCount; ++tab) {
        SaveKeyNumber(sort, TabKey("Index_", tab), settings.SortIndex[size_t(tab)]);
        SaveKeyNumber(sort, TabKey("Asc_", tab), settings.SortAscending[size_t(tab)]);
    }
    CIniSectionRef filter = writer.Section(kFilterSection);
    SaveKeyNumber(filter, kTimeFilterKey, settings.IndexTimeFliter);
}

namespace {

bool ReadTradeListSettings(const QString& path, CTradeListCtrlConfig& settings, ESettingsFileState& state) {
    // The sections must keep the order in which they are added, since the column list is read as
    // an unbroken run.
    CIniNode document(EIniOrder::AsAdded);
    if (!settings_detail::ReadSettingsDocument(path, document, state))
        return false;
    LoadTradeListSettings(document, settings);
    return true;
}

}  // namespace

bool LoadTradeListSettings(const QString& path, CTradeListCtrlConfig& settings) {
    // The state is dropped here, so a caller of this form gets no shipped columns for a missing
    // file.
    ESettingsFileState state = ESettingsFileState::Missing;
    return ReadTradeListSettings(path, settings, state);
}

bool SaveTradeListSettings(const QString& path, const CTradeListCtrlConfig& settings) {
    return WriteSettingsFile(path, QString(), settings);
}

template <>
bool LoadSettingsFile<CTradeListCtrlConfig>(const QString& path, CTradeListCtrlConfig& settings,
                                            ESettingsFileState* state) {
    // The caller may pass no state, but the test for a missing file below needs one in any case.
    ESettingsFileState outcome = ESettingsFileState::Missing;
    const bool read = ReadTradeListSettings(path, settings, outcome);
    if (state)
        *state = outcome;
    // An installation without the file shows the columns it ships with.
    if (outcome == ESettingsFileState::Missing)
        settings.Columns = ShippedTradeListColumns();
    return read;
}

template <>
bool WriteSettingsFile<CTradeListCtrlConfig>(const QString& path, const QString& keyPrefix,
                                             const CTradeListCtrlConfig& settings) {
    // The document starts empty, so a column removed from the structure has no section in it.
    CIniNode document(EIniOrder::AsAdded);
    SaveTradeListSettings(document, settings);
    return settings_detail::WriteSettingsDocument(path, document, keyPrefix);
}

// The header declares both templates extern, so other units link to the code instantiated here.
template class CDynamicConfig<CTradeListCtrlConfig>;
template class CAutoLoadConfigIni<CTradeListCtrlConfig>;
