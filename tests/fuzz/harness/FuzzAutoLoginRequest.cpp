// The auto-login server's reading of a request. First byte: bit 0 makes the input the header lines of a
// browser's request for a key (else the input is what a peer sent, as it is); the other bits how many
// bytes each read gives.
// - Read whole (in the largest reads the server makes) or cut into small reads, the bytes give the same
//   state and the same header, which a plain search for the blank line agrees with.
// - A complete header gets the page of the key it asks for, once; anything else gets the fixed 404, and
//   the key of a browser's request is read back as the key it asked for.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "Network/SimpleHttpSvrForAutoLogin.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

using EState = CAutoLoginRequestReader::EState;

// The reader after the bytes arrive in reads of at most `step` bytes (0: as many as the reader takes).
CAutoLoginRequestReader ReadInSteps(const QByteArray& bytes, qsizetype step) {
    CAutoLoginRequestReader reader;
    qsizetype at = 0;
    while (at < bytes.size() && reader.State() == EState::Reading) {
        const qsizetype take = std::min(step > 0 ? step : reader.ReadSize(), reader.ReadSize());
        reader.Take(bytes.mid(at, take));
        at += take;
    }
    return reader;
}

std::string RequestQuote(const QByteArray& bytes) { return FuzzQuote(bytes.toStdString()); }

}  // namespace

int FuzzAutoLoginRequest(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    const std::string rest = input.Rest();
    QByteArray peer(rest.data(), qsizetype(rest.size()));
    QByteArray asked;
    if (mode & 1) {
        // Header lines cannot end the header early without a carriage return.
        QByteArray lines = peer;
        lines.replace('\r', "");
        lines.replace('\n', "\r\n ");
        asked = QCryptographicHash::hash(peer, QCryptographicHash::Md5).toHex().toUpper();
        peer = "GET /" + asked + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lines: " + lines + "\r\n\r\n";
    }

    const CAutoLoginRequestReader whole = ReadInSteps(peer, 0);
    const CAutoLoginRequestReader cut = ReadInSteps(peer, (mode >> 1) + 1);
    FUZZ_CHECK(whole.State() == cut.State() && whole.Header() == cut.Header(),
               "reads cut differently read another request: " + RequestQuote(peer));

    const qsizetype blankLine = peer.indexOf("\r\n\r\n");
    const qsizetype limit = CSimpleHttpSvrForAutoLogin::kMaxRequestBytes;
    switch (whole.State()) {
    case EState::Complete:
        FUZZ_CHECK(blankLine >= 0 && blankLine + 4 <= limit && whole.Header() == peer.left(blankLine + 4),
                   "a complete header is not the bytes up to the first blank line: " + RequestQuote(peer));
        break;
    case EState::TooLong:
        FUZZ_CHECK(peer.size() > limit && (blankLine < 0 || blankLine + 4 > limit),
                   "a header within the bound was refused: " + RequestQuote(peer));
        break;
    case EState::Reading:
        FUZZ_CHECK(peer.size() <= limit && blankLine < 0, "a header that ended is still read: " + RequestQuote(peer));
        break;
    }
    if (mode & 1)
        FUZZ_CHECK(whole.State() == (peer.size() <= limit ? EState::Complete : EState::TooLong),
                   "a browser's request was not read whole: " + RequestQuote(peer));
    if (whole.State() != EState::Complete)
        return 0;

    const QByteArray key = CSimpleHttpSvrForAutoLogin::RequestedKey(whole.Header());
    if (mode & 1)
        FUZZ_CHECK(key == asked, "the key asked for is read as " + RequestQuote(key) + ": " + RequestQuote(peer));
    if (!key.isEmpty())
        FUZZ_CHECK(whole.Header().startsWith("GET /" + key + " HTTP/"),
                   "a key was read from another request line: " + RequestQuote(peer));

    // The page waits under the key asked for, or under another when none is.
    CSimpleHttpSvrForAutoLogin server;
    const QByteArray pending = key.isEmpty() ? QByteArray("0123456789ABCDEF0123456789ABCDEF") : key;
    const QByteArray page = "HTTP/1.0 200 OK\r\n\r\npage of " + pending;
    server.StorePage(QString::fromLatin1(pending), page);
    const QByteArray answer = server.Answer(whole.Header());
    FUZZ_CHECK(answer == (key.isEmpty() ? CSimpleHttpSvrForAutoLogin::NotFoundAnswer() : page),
               "the answer is not the page of the key asked for: " + RequestQuote(peer));
    FUZZ_CHECK(server.Answer(whole.Header()) == CSimpleHttpSvrForAutoLogin::NotFoundAnswer(),
               "a page was given twice: " + RequestQuote(peer));
    FUZZ_CHECK(server.PendingPageCount() == (key.isEmpty() ? 1 : 0), "the wrong page was taken: " + RequestQuote(peer));
    return 0;
}
