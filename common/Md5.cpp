#include "common/Md5.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace {

// Fetched once for the process: a digest started with EVP_md5() looks the algorithm up among the
// providers every time, which cost as much as digesting a small picture. Without a provider that has it,
// EVP_md5() is passed on and the start fails as before.
const EVP_MD* Md5Algorithm() {
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
}

void StartDigest(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex(context, Md5Algorithm(), nullptr) != 1)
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
    // In one go: no object to start again after the digest.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), std::size_t(bytes.size()), digest, &length, Md5Algorithm(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available from OpenSSL");
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QString Md5Hex(const QByteArray& bytes) { return QString::fromLatin1(Md5Raw(bytes).toHex()); }
