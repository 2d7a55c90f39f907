#include "app/widgets/LocalPictureChooser.h"

#include "common/widgets/UiServices.h"

QStringList ChooseLocalPictures(QWidget* parent, bool several) {
    SFileDialog dialog;
    dialog.parent = parent;
    dialog.open = true;
    dialog.allowMultiple = several;
    dialog.fileMustExist = true;
    dialog.defaultExtension = QStringLiteral("jpg");
    dialog.filter = QStringLiteral(
        "All Image Files|*.jpg;*.jpeg;*.gif;*.png|JPEG Files(*.jpg; *.jpeg)|*.jpg;*.jpeg|GIF Files (*.gif)|"
        "*.gif|PNG Files (*.png)|*.png||");
    return GetUiServices().RunFileDialog(dialog);
}
