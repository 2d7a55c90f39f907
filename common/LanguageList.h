#pragma once
// Language packs: the sub-folders of the languages folder that carry a UI text catalogue "MainLang.ini"
// naming its language in "_LangInfo_", and usually an error catalogue "ErrorMsgs.ini".
//
// Choosing a pack installs whole new catalogues: the built-in texts with the pack's two files loaded
// over them. Whatever the catalogue files of the configurations folder, or an earlier pack, added is
// gone. Readers holding snapshots of the previous catalogues keep them until they let go.
//
// The list and its operations belong to the UI thread (start-up, the language menu, exit).

#include <QString>

#include <cstdint>
#include <vector>

struct SLanguagePack {
    QString LangName;    // the pack's "LangName", shown in the language menu
    int32_t LangId = 0;  // the pack's "LangId", a Windows language identifier
    QString Folder;      // full path of the pack folder, ending with a separator
};

// The pack chosen when no pack serves the wanted language.
inline const QString DefaultPackName = QStringLiteral("简体中文");

class CLanguageList {
public:
    // The process-wide list, created empty at the first call (and again after Free).
    static CLanguageList& instance();
    // Destroys the list at exit.
    static void Free();

    CLanguageList(const CLanguageList&) = delete;
    CLanguageList& operator=(const CLanguageList&) = delete;

    // The packs in list order, for the language menu.
    const std::vector<SLanguagePack>& GetPacks() const { return m_packs; }

    // Refills the list from the sub-folders of a folder (a path ending with a separator), in name
    // order. A folder counts only when its "MainLang.ini" gives a non-empty LangName and a non-zero
    // LangId. A linked folder is left out, and no pack file whose links lead outside the folder is read.
    void Enumerate(const QString& folder);

    // Chooses and installs the pack for a language identifier, 0 standing for the system's default
    // language. The identifier (the system's when 0 was asked for) is stored as LanguageID whether or
    // not a pack serves it. The pack is the first serving the identifier, else the first named
    // DefaultPackName, else the first of the list; with an empty list the catalogues stay as they are.
    void Select(int32_t langId);
    void SelectSystemDefault() { Select(0); }

    // Stores the pack's LangId as LanguageID and installs the pack at a zero-based index; an index
    // outside the list does nothing.
    void SelectByIndex(int index);

private:
    CLanguageList() = default;

    // The path of a file of a pack when it lies, links resolved, below the languages folder; empty
    // when it does not exist or leads elsewhere.
    QString PackFilePath(const SLanguagePack& pack, const QString& fileName) const;
    void Install(const SLanguagePack& pack) const;

    std::vector<SLanguagePack> m_packs;
    QString m_canonicalRoot;  // the enumerated folder with links resolved
};

// The language choice of the start-up, made once the application object exists: enumerates the packs
// of the languages folder, selects the pack of the general setting LanguageID and rebuilds the region
// table from the catalogue then installed.
void ChooseStartupLanguage();
