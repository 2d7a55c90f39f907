/*
 * Reports broken properties and prepares the text and folders that harnesses work with. FuzzFailAt
 * puts the file and line before a message and passes it to FuzzFail, which gives it to the handler
 * if one is set. FuzzQuote makes raw bytes printable for such messages. The temporary folders are
 * function-local statics, so each is made once and kept until exit.
 */
#include "FuzzSupport.h"

#include "FuzzCheck.h"

#include "common/AppPathes.h"
#include "platform/Utf8Codec.h"
#include "support/OwnFolder.h"
#include "zvclient/ZVLog.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

FuzzFailureHandler& Handler() {
    static FuzzFailureHandler handler = nullptr;
    return handler;
}

}  // namespace

void SetFuzzFailureHandler(FuzzFailureHandler handler) { Handler() = handler; }

// With a handler set this returns, so the code after a failed check still runs; without one the
// process aborts.
void FuzzFail(const std::string& what) {
    if (FuzzFailureHandler handler = Handler()) {
        handler(what);
        return;
    }
    std::fprintf(stderr, "FUZZ PROPERTY BROKEN: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

void FuzzFailAt(const char* file, int line, const std::string& what) {
    std::string where(file);
    where += ':';
    where += std::to_string(line);
    where += ": ";
    FuzzFail(where + what);
}

std::string FuzzQuote(const std::string& bytes, size_t limit) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        // Unsigned, because a negative char would index kHex out of range below.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            // Byte 0x0A becomes \x0A: the high four bits give 0, the low four give A.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // The limit counts input bytes, not characters written.
    out += bytes.size() > limit ? "\"..." : "\"";
    return out + " (" + std::to_string(bytes.size()) + " bytes)";
}

namespace fuzz {

QString TextFromBytes(const std::string& bytes) {
    platform::Utf8Decoded decoded = platform::DecodeUtf8(bytes.data(), qsizetype(bytes.size()));
    if (decoded.valid)
        return std::move(decoded.text);
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

const QString& ScratchFolder() {
    static const ownfolder::COwnFolder folder = [] {
        const QString shm = QStringLiteral("/dev/shm");
        return ownfolder::MakeFolderOrStop(QFileInfo(shm).isWritable() ? shm : QDir::tempPath(),
                                           QStringLiteral("quillmate-fuzz-XXXXXX"));
    }();
    // The trailing slash lets callers append a bare file name.
    static const QString path = folder.Path() + u'/';
    return path;
}

void SetUpFuzzProcess() {
    static const ownfolder::COwnFolder root =
        ownfolder::MakeFolderOrStop(QDir::tempPath(), QStringLiteral("quillmate-fuzz-root-XXXXXX"));
    CAppPathes::SetDataRoot(root.Path());
    zvlog::SetObserver([](EZVLogLevel, const std::string&) {});
}

}  // namespace fuzz
