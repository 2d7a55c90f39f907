/*
 * Adapts std::string to the shared MD5 helper, reading the input without a copy.
 */
#include "zvclient/ZVMd5.h"

#include "common/Md5.h"

std::string MD5Digest(const std::string& bytes) {
    const QByteArray digest = Md5Raw(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    return std::string(digest.constData(), std::size_t(digest.size()));
}
