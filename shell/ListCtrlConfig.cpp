/*
 * Reads and writes the goods list's layout, where one section name repeats once per column and the
 * general settings walker covers only the fixed sections. Both directions hand the fixed sections
 * to that walker and go through the column sections themselves, using the record's own keys, so a
 * key added to SettingKeys is loaded and saved without a change here.
 */
#include "shell/ListCtrlConfig.h"

namespace {

const QString kColumnSection = QStringLiteral("Column");

}  // namespace

template <>
void LoadSettings<CListCtrlConfig>(const CIniNode& document, CListCtrlConfig& settings) {
    std::apply([&](const auto&... section) { (settings_detail::LoadSection(document, section, settings), ...); },
               settings_detail::kSections<CListCtrlConfig>);
    const CIniSection* found = document.FindSection(kColumnSection);
    if (!found)
        return;
    // The loop appends, so the old columns go first: five sections loaded over eight columns leave
    // five, not thirteen.
    settings.Columns.clear();
    // Sections of one name stand together, in the order the file has them.
    for (; found && CIniNode::GetSectionName(found) == kColumnSection; found = document.NextSection(found)) {
        SListCtrlColumn& column = settings.Columns.emplace_back();
        ForEachRecordKey(column, [found](const auto& key, auto& field) {
            settings_detail::LoadValue(found, settings_detail::NameText(key.name), field);
        });
    }
}

template <>
void SaveSettings<CListCtrlConfig>(CIniNode& document, const CListCtrlConfig& settings) {
    CIniWriter writer(document);
    for (const SListCtrlColumn& column : settings.Columns) {
        CIniSectionRef section = writer.Section(kColumnSection);
        section.Create();
        ForEachRecordKey(column, [&section](const auto& key, const auto& field) {
            settings_detail::SaveValue(section, settings_detail::NameText(key.name), field);
        });
    }
    std::apply([&](const auto&... section) { (settings_detail::SaveSection(writer, section, settings), ...); },
               settings_detail::kSections<CListCtrlConfig>);
}

template bool LoadSettingsFile<CListCtrlConfig>(const QString& path, CListCtrlConfig& settings,
                                                ESettingsFileState* state);
template class CDynamicConfig<CListCtrlConfig>;
template class CAutoLoadConfigIni<CListCtrlConfig>;

QString GetListCtrlIniPath() { return SettingsFilePath<CListCtrlConfig>(); }
