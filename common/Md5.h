#pragma once
// MD5 (RFC 1321) over OpenSSL's EVP interface: the one digest helper of the program.
//
// CMd5 digests bytes fed in pieces. Finishing gives the digest and starts a fresh digest, so one object
// can digest several messages in turn.

#include <QByteArray>
#include <QString>

#include <cstddef>

struct evp_md_ctx_st;

class CMd5 {
public:
    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    void Update(const void* data, std::size_t size);
    void Update(const QByteArray& bytes) { Update(bytes.constData(), std::size_t(bytes.size())); }

    // The 16 digest bytes; the object then digests a new, empty message.
    QByteArray FinishRaw();
    // The digest as 32 lower-case hexadecimal digits; the object then digests a new, empty message.
    QString FinishHex();

    // Drops what was fed so far.
    void Reset();

private:
    evp_md_ctx_st* m_context = nullptr;
};

// One-shot forms.
QByteArray Md5Raw(const QByteArray& bytes);
QString Md5Hex(const QByteArray& bytes);
