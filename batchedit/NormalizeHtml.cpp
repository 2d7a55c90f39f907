#include "batchedit/NormalizeHtml.h"

#include "app/core/dataservice/DescPictureHtml.h"

namespace batchedit {

bool NormalizeHtml(QString& html) {
    CDescPictureHtml document;
    if (!document.Write(html))
        return false;
    html = document.BodyHtml(CDescPictureHtml::EBodyForm::AsBrowser);
    // Read from UTF-8, the text holds room for as many characters as it had bytes: three times what
    // Chinese text needs. A batch keeps thousands of these.
    html.squeeze();
    return true;
}

QString NormalizedHtml(const QString& html) {
    QString normalized = html;
    NormalizeHtml(normalized);
    return normalized;
}

}  // namespace batchedit
