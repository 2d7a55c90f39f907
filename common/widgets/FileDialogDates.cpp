#include "common/widgets/FileDialogDates.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The file system model's columns are name, size, type and date, in that order.
constexpr int kDateColumn = 3;

class CFileDatesProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid())
                    return QLocale().toString(modified, QLocale::ShortFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

void ShowFileDatesInProgramLocale(QFileDialog& dialog) {
    // The dialog owns the proxy and sets its source itself.
    dialog.setProxyModel(new CFileDatesProxy(&dialog));
}
