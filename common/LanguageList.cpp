#include "common/LanguageList.h"

#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/ErrorMsgs.h"
#include "common/LanguageId.h"
#include "common/MainLanguage.h"
#include "common/RegionTableHook.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

std::unique_ptr<CLanguageList>& TheList() {
    static std::unique_ptr<CLanguageList> list;
    return list;
}

const QString kMainLangFile = QStringLiteral("MainLang.ini");
const QString kErrorMsgsFile = QStringLiteral("ErrorMsgs.ini");

// Whether a path with links resolved lies strictly below a folder with links resolved.
bool LiesBelow(const QString& canonicalPath, const QString& canonicalRoot) {
    return !canonicalPath.isEmpty() && !canonicalRoot.isEmpty() &&
           canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Builds a catalogue with its built-in texts and, when there is a file, loads it over them. The new
// catalogue is installed whole; a file that cannot be read leaves the built-in texts.
template <class T>
void InstallCatalogue(T* fresh, const QString& path) {
    std::unique_ptr<T> catalogue(fresh);
    if (!path.isEmpty())
        LoadSettingsFile(path, *catalogue);
    CAutoLoadConfigIni<T>::instance().Reset(catalogue.release());
}

void StoreLanguageId(int32_t langId) {
    if (const auto config = CAutoLoadConfigIni<CCommonConfiguration>::instance().Get())
        config->Language.LanguageID.store(langId);
}

}  // namespace

CLanguageList& CLanguageList::instance() {
    std::unique_ptr<CLanguageList>& list = TheList();
    if (!list)
        list.reset(new CLanguageList());
    return *list;
}

void CLanguageList::Free() { TheList().reset(); }

void CLanguageList::Enumerate(const QString& folder) {
    m_packs.clear();
    m_canonicalRoot = QFileInfo(folder).canonicalFilePath();
    if (m_canonicalRoot.isEmpty())
        return;  // no languages folder: no packs
    // Name order keeps the list, the menu and the first-pack fallback the same from run to run. Links
    // are left out: a pack is a real folder below the languages folder.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        SLanguagePack pack;
        pack.Folder = entry.absoluteFilePath() + QLatin1Char('/');
        const QString mainLang = PackFilePath(pack, kMainLangFile);
        if (mainLang.isEmpty())
            continue;
        CMainLanguage catalogue;
        if (!LoadSettingsFile(mainLang, catalogue))
            continue;
        if (catalogue.LangInfo.LangName.isEmpty() || catalogue.LangInfo.LangId == 0)
            continue;
        pack.LangName = catalogue.LangInfo.LangName;
        pack.LangId = catalogue.LangInfo.LangId;
        m_packs.push_back(std::move(pack));
    }
}

void CLanguageList::Select(int32_t langId) {
    if (langId == 0)
        langId = SystemDefaultLangId();
    StoreLanguageId(langId);

    const SLanguagePack* chosen = nullptr;
    for (const SLanguagePack& pack : m_packs) {
        if (pack.LangId == langId) {
            chosen = &pack;
            break;
        }
    }
    if (!chosen) {
        for (const SLanguagePack& pack : m_packs) {
            if (pack.LangName == DefaultPackName) {
                chosen = &pack;
                break;
            }
        }
    }
    if (!chosen && !m_packs.empty())
        chosen = &m_packs.front();
    if (chosen)
        Install(*chosen);
}

void CLanguageList::SelectByIndex(int index) {
    if (index < 0 || size_t(index) >= m_packs.size())
        return;
    const SLanguagePack& pack = m_packs[size_t(index)];
    StoreLanguageId(pack.LangId);
    Install(pack);
}

QString CLanguageList::PackFilePath(const SLanguagePack& pack, const QString& fileName) const {
    const QString canonical = QFileInfo(pack.Folder + fileName).canonicalFilePath();
    return LiesBelow(canonical, m_canonicalRoot) ? canonical : QString();
}

void CLanguageList::Install(const SLanguagePack& pack) const {
    InstallCatalogue(CreateMainLanguage(), PackFilePath(pack, kMainLangFile));
    InstallCatalogue(new CErrorMsgs(), PackFilePath(pack, kErrorMsgsFile));
}

void ChooseStartupLanguage() {
    CLanguageList& list = CLanguageList::instance();
    list.Enumerate(CAppPathes::instance().LanguagesFolder);
    int32_t configured = 0;
    if (const auto config = CAutoLoadConfigIni<CCommonConfiguration>::instance().Get())
        configured = config->Language.LanguageID.load();
    list.Select(configured);
    if (const auto catalogue = GetMainLanguage())
        BuildRegionTable(*catalogue);
}
