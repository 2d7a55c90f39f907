/*
 * Encrypts and decrypts byte strings with OpenSSL's AES-ECB through two long-lived contexts, one
 * per direction. SetKey, which the constructor also calls, loads both from the same filled key,
 * and Encrypt and Decrypt then append to the caller's string through Transform. Nothing here locks
 * the contexts, so calls on one object must not overlap.
 */
#include "zvclient/ZVAES.h"

#include "zvclient/ZVLog.h"

#include <openssl/evp.h>

namespace {

constexpr std::size_t kBlock = 16;

const EVP_CIPHER* CipherFor(int keyBits) {
    switch (keyBits) {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    default:
        return EVP_aes_256_ecb();
    }
}

// ECB without padding keeps no state between calls, so one context serves every call.
bool Transform(evp_cipher_ctx_st* context, std::string& out, const char* data, std::size_t size) {
    if (size == 0)
        return true;
    const std::size_t start = out.size();
    // EVP_CipherUpdate may write up to a block more than its input, hence the spare 16 bytes; the
    // string is cut to the bytes written afterwards.
    out.resize(start + size + kBlock);
    int written = 0;
    if (EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data() + start), &written,
                         reinterpret_cast<const unsigned char*>(data), int(size)) != 1) {
        out.resize(start);
        return false;
    }
    out.resize(start + std::size_t(written));
    return true;
}

}  // namespace

CZVAES::CZVAES(const std::string& key, int keyBits, uint8_t filler)
    : m_keyBits(keyBits), m_filler(filler), m_encrypt(EVP_CIPHER_CTX_new()), m_decrypt(EVP_CIPHER_CTX_new()) {
    SetKey(key);
}

CZVAES::~CZVAES() {
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

void CZVAES::SetKey(const std::string& key) {
    const std::size_t keyBytes = std::size_t(EVP_CIPHER_key_length(CipherFor(m_keyBits)));
    std::string filled = key;
    // With 128 bits a 5-byte key gets 11 filler bytes; of a longer key OpenSSL reads only the
    // first 16.
    if (filled.size() < keyBytes)
        filled.append(keyBytes - filled.size(), char(m_filler));
    ZV_LOG_INFO(this, "CZVAES::SetKey: key=");
    const auto* bytes = reinterpret_cast<const unsigned char*>(filled.data());
    EVP_CipherInit_ex(m_encrypt, CipherFor(m_keyBits), nullptr, bytes, nullptr, 1);
    // With padding on, decryption would hold back its last block until a final call, which
    // Transform never makes.
    EVP_CIPHER_CTX_set_padding(m_encrypt, 0);
    EVP_CipherInit_ex(m_decrypt, CipherFor(m_keyBits), nullptr, bytes, nullptr, 0);
    EVP_CIPHER_CTX_set_padding(m_decrypt, 0);
    OPENSSL_cleanse(filled.data(), filled.size());
}

int CZVAES::Encrypt(std::string& out, const std::string& in) {
    // For 20 bytes, whole is 16: the remaining 4 go into a zeroed block, giving 32 bytes of
    // output.
    const std::size_t whole = in.size() - in.size() % kBlock;
    if (!Transform(m_encrypt, out, in.data(), whole))
        return -1;
    if (whole < in.size()) {
        char last[kBlock] = {};
        in.copy(last, in.size() - whole, whole);
        if (!Transform(m_encrypt, out, last, kBlock))
            return -1;
    }
    return 0;
}

int CZVAES::Decrypt(std::string& out, const std::string& in) {
    if (in.size() % kBlock != 0)
        return -1;
    return Transform(m_decrypt, out, in.data(), in.size()) ? 0 : -1;
}
