#include "common/Md5.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace {

void StartDigest(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available from OpenSSL");
}

}  // namespace

CMd5::CMd5() : m_context(EVP_MD_CTX_new()) {
    if (!m_context)
        throw std::bad_alloc();
    try {
        StartDigest(m_context);
    } catch (...) {
        EVP_MD_CTX_free(m_context);
        throw;
    }
}

CMd5::~CMd5() { EVP_MD_CTX_free(m_context); }

void CMd5::Update(const void* data, std::size_t size) {
    if (size == 0)
        return;
    if (EVP_DigestUpdate(m_context, data, size) != 1)
        throw std::runtime_error("MD5 update failed");
}

QByteArray CMd5::FinishRaw() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context, digest, &length) != 1)
        throw std::runtime_error("MD5 finish failed");
    StartDigest(m_context);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QString CMd5::FinishHex() { return QString::fromLatin1(FinishRaw().toHex()); }

void CMd5::Reset() { StartDigest(m_context); }

QByteArray Md5Raw(const QByteArray& bytes) {
    CMd5 md5;
    md5.Update(bytes);
    return md5.FinishRaw();
}

QString Md5Hex(const QByteArray& bytes) {
    CMd5 md5;
    md5.Update(bytes);
    return md5.FinishHex();
}
