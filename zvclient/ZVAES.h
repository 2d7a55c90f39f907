#pragma once
// The cipher of the compress-and-encrypt framing: AES in ECB mode over 16-byte blocks.
//
// A key shorter than the cipher's key length is filled up at its end with one filler byte, the same for
// every key; bytes beyond the key length take no part. Both ends of a connection must use the same
// filler, so it is a setting, like the framework's initial key.

#include <cstdint>
#include <string>

struct evp_cipher_ctx_st;

class CZVAES {
public:
    CZVAES(const std::string& key, int keyBits, uint8_t filler);
    CZVAES(const CZVAES&) = delete;
    CZVAES& operator=(const CZVAES&) = delete;
    ~CZVAES();

    // Replaces both key schedules; takes effect for every later Encrypt and Decrypt.
    void SetKey(const std::string& key);

    // Appends the encryption of `in` to `out`: each whole block on its own, and a last partial block
    // filled up with zero bytes. An empty input gives nothing. Answers 0; -1 when the cipher fails.
    int Encrypt(std::string& out, const std::string& in);
    // Appends the decryption of `in` (zero filling kept) and answers 0; -1 and nothing appended when the
    // length of `in` is not a multiple of 16 or the cipher fails.
    int Decrypt(std::string& out, const std::string& in);

private:
    int m_keyBits;
    uint8_t m_filler;
    evp_cipher_ctx_st* m_encrypt = nullptr;
    evp_cipher_ctx_st* m_decrypt = nullptr;
};
