/*
 * Carries out the two scripted calls that do more than return a value, storing the check code
 * picture and failing the handler registration, and counts each call before its outcome is
 * decided.
 */
#include "tests/shell/FakeWebKiss.h"

#include "common/XException.h"

#include <QFile>

namespace test {

// Gives 1 once the picture is written, and 0 when none is scripted or the file can't be opened.
int32_t CFakeWebKiss::GetCheckCodeImage(const QString& filePath) {
    ++checkCodePictures;
    if (checkCodePicture.isEmpty())
        return 0;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(checkCodePicture);
    return 1;
}

void CFakeWebKiss::RegisterZopNotifyHandler() {
    ++notifyHandlerRegistrations;
    if (failRegisterNotifyHandler)
        CXException(QStringLiteral(__FILE__), __LINE__)
            .Throw(QStringLiteral("DBERR_OPEN_DB"), QString(), QStringLiteral("the store cannot be read"));
}

}  // namespace test
