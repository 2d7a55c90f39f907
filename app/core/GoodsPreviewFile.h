#pragma once
// Writes the goods preview page (app/core/GoodsPreviewPage.h) of one goods into the member's temporary
// folder, from the template in the program's data (Htemplate/detail.htm). The page is a file of the
// member, never of the program folder, which need not be writable and is shared by every member. UI
// thread; store failures raise CXException and pass to the caller.

#include <QString>

class CMainLanguage;
class ILoginedUser;
struct SGoodsPreviewData;
struct SGoodsRecord;

enum class EGoodsPreviewResult {
    Written,
    TemplateUnreadable,  // the template is missing or cannot be read
    MarkerMissing,       // the template lacks a marker: nothing is written or shown
    PageUnwritable,      // the page file cannot be made
};

// "Htemplate/detail.htm" of the program's data.
QString GetGoodsPreviewTemplateFile();
// The folder of the pages written for one member to show ("Temporary/" in the member's folder); raises
// CXException for a nick that cannot name a member folder.
QString GetMemberTemporaryFolder(const QString& nick);

// Reads the template (in the ANSI code page, up to a zero byte), builds the page with the template's
// folder as its base and writes it, in the ANSI code page, over `pageFile`.
EGoodsPreviewResult WriteGoodsPreviewFile(const QString& templateFile, const QString& pageFile,
                                          const SGoodsPreviewData& data, const CMainLanguage& catalogue);

// The page of the goods for the logged-in member: "preview.htm" in the member's temporary folder,
// whose path `pageFile` receives.
EGoodsPreviewResult WriteGoodsPreview(ILoginedUser& user, const SGoodsRecord& goods, QString& pageFile);
