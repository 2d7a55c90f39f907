/*
 * Turns a goods into a page file on disk: the template is read and decoded, the page is built in
 * memory, then encoded and written. WriteGoodsPreview finds the member's folder and collects the
 * data, and WriteGoodsPreviewFile does the file work with paths handed to it. Failures of files
 * and markers come back as results.
 */
#include "app/core/GoodsPreviewFile.h"

#include "app/core/GoodsPreviewData.h"
#include "app/core/GoodsPreviewPage.h"
#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/XException.h"
#include "platform/AnsiCodec.h"

#include <QFile>
#include <QFileInfo>

QString GetGoodsPreviewTemplateFile() {
    return CAppPathes::instance().RootFolder + QStringLiteral("Htemplate/detail.htm");
}

QString GetMemberTemporaryFolder(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("Temporary/");
}

EGoodsPreviewResult WriteGoodsPreviewFile(const QString& templateFile, const QString& pageFile,
                                          const SGoodsPreviewData& data, const CMainLanguage& catalogue) {
    QFile source(templateFile);
    if (!source.open(QIODevice::ReadOnly))
        return EGoodsPreviewResult::TemplateUnreadable;
    QByteArray bytes = source.readAll();
    source.close();
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);

    // Built completely before the page file is touched, so a missing marker leaves an earlier page
    // as it was.
    const std::optional<QString> page =
        BuildGoodsPreviewPage(platform::FromAnsi(bytes), data, catalogue, QFileInfo(templateFile).absolutePath());
    if (!page)
        return EGoodsPreviewResult::MarkerMissing;

    // The result is ignored: if the old page cannot be removed, the open below either truncates it
    // or reports the failure.
    QFile::remove(pageFile);
    QFile target(pageFile);
    if (!target.open(QIODevice::WriteOnly))
        return EGoodsPreviewResult::PageUnwritable;
    const QByteArray encoded = platform::ToAnsi(*page);
    const bool written = target.write(encoded) == encoded.size();
    target.close();
    return written ? EGoodsPreviewResult::Written : EGoodsPreviewResult::PageUnwritable;
}

EGoodsPreviewResult WriteGoodsPreview(ILoginedUser& user, const SGoodsRecord& goods, QString& pageFile) {
    const CAppPathes& pathes = CAppPathes::instance();
    const QString nick = user.GetNick();
    // Covers the folder alone, so that a bad nick or a folder that cannot be made becomes a
    // result; exceptions from the collection below pass to the caller.
    try {
        const QString folder = GetMemberTemporaryFolder(nick);
        CAppPathes::MakeSureDirectory(folder);
        pageFile = folder + QStringLiteral("preview.htm");
    } catch (const CXException&) {
        return EGoodsPreviewResult::PageUnwritable;
    }
    const SGoodsPreviewData data =
        CollectGoodsPreviewData(goods, *user.GetUserDB(), user.GetCategories(), pathes.GetUserImagesFolder(nick));
    return WriteGoodsPreviewFile(GetGoodsPreviewTemplateFile(), pageFile, data, *GetMainLanguage());
}
