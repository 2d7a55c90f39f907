/*
 * Fetches a description template either into a file the seller picks or as text to insert, and
 * sends the failures of both through one warning box. An empty path ends either command quietly,
 * before any dialog or download.
 */
#include "app/widgets/DescTemplateCommands.h"

#include "app/core/DescTemplate.h"
#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "common/widgets/UiServices.h"

void DownloadTemplateToChosenFile(QWidget* parent, const QString& templatePath) {
    if (templatePath.isEmpty())
        return;
    // The address serves only as a check before the seller is asked for a file; the download takes
    // the path itself.
    const QString address = MakeCdnPictureUrl(templatePath);
    if (address.isEmpty())
        return;
    SFileDialog dialog;
    dialog.parent = parent;
    dialog.open = false;
    dialog.fileName = QStringLiteral("SysTemplate");
    dialog.defaultExtension = QStringLiteral("html");
    dialog.filter = QStringLiteral("Html Files (*.html)|*.html||");
    dialog.overwritePrompt = true;
    const QStringList chosen = GetUiServices().RunFileDialog(dialog);
    if (chosen.isEmpty())
        return;
    QString error;
    if (!DownloadTemplateToFile(templatePath, chosen.front(), error))
        ShowTemplateFailure(parent, error);
}

QString TemplateTextToInsert(QWidget* parent, const QString& templatePath) {
    if (templatePath.isEmpty())
        return QString();
    QString text;
    QString error;
    if (!DownloadTemplateText(templatePath, text, error)) {
        ShowTemplateFailure(parent, error);
        return QString();
    }
    return text;
}

void ShowTemplateFailure(QWidget* parent, const QString& reason) {
    // Held until the box closes, because the texts may refer into it; with no language object the
    // built-in texts are used.
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const CMainLanguage& texts = lang ? *lang : CMainLanguage::BuiltIn();
    ShowMessageBox(parent, FormatMessageText(texts, &SMessageTexts::BatDescTemplateDownloadFailed, {reason}),
                   texts.Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::Ok, EMsgIcon::Warning);
}
