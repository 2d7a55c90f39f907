/*
 * Describes an open dialog for existing picture files and hands it to the UI services, which run
 * it and return the chosen paths.
 */
#include "app/widgets/LocalPictureChooser.h"

#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"

QStringList ChooseLocalPictures(QWidget* parent, bool several) {
    SFileDialog dialog;
    dialog.parent = parent;
    dialog.open = true;
    dialog.allowMultiple = several;
    dialog.fileMustExist = true;
    dialog.defaultExtension = QStringLiteral("jpg");
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // Without a loaded catalogue the built-in one supplies the filter.
    dialog.filter = (catalogue ? *catalogue : CMainLanguage::BuiltIn()).Messages.LocalPictureFilter;
    return GetUiServices().RunFileDialog(dialog);
}
