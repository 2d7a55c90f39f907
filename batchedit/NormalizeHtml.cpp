#include "batchedit/NormalizeHtml.h"

#include "app/core/dataservice/DescPictureHtml.h"

namespace batchedit {

bool NormalizeHtml(QString& html) {
    CDescPictureHtml document;
    if (!document.Write(html))
        return false;
    html = document.BodyHtml(CDescPictureHtml::EBodyForm::AsBrowser);
    return true;
}

QString NormalizedHtml(const QString& html) {
    QString normalized = html;
    NormalizeHtml(normalized);
    return normalized;
}

}  // namespace batchedit
