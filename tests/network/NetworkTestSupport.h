#pragma once
// Shared by the transport tests: network settings changed for one test, and the retry pauses recorded
// instead of waited out.

#include "Network/HttpOp.h"

#include "common/AppPathes.h"
#include "common/NetworkCfg.h"
#include "support/TestRoot.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace nettest {

// Installs the built-in network settings changed by `change`.
inline void SetNetworkCfg(const std::function<void(CNetworkCfg&)>& change) {
    auto* cfg = new CNetworkCfg();
    change(*cfg);
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);
}

inline std::mutex g_pauseLock;
inline std::vector<uint32_t> g_pauses;

inline void RecordPause(uint32_t milliseconds) {
    std::lock_guard<std::mutex> guard(g_pauseLock);
    g_pauses.push_back(milliseconds);
}

// From now on the retry pauses of this process are recorded, not slept.
inline void RecordPauses() {
    {
        std::lock_guard<std::mutex> guard(g_pauseLock);
        g_pauses.clear();
    }
    SetHttpRetryPause(&RecordPause);
}

inline std::vector<uint32_t> Pauses() {
    std::lock_guard<std::mutex> guard(g_pauseLock);
    return g_pauses;
}

// The messages of a message log in the data root, each without its time stamp and " ->"; empty when
// the log does not exist.
inline QStringList LogMessages(const QString& fileName) {
    const QByteArray bytes = test::ReadBytes(CAppPathes::instance().RootFolder + fileName);
    if (bytes.size() <= 2)
        return {};
    const QByteArray body = bytes.mid(2);  // the byte-order mark
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();  // after the last line end
    static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ->)"));
    QStringList messages;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
        messages << (match.hasMatch() ? line.mid(match.capturedLength()) : line);
    }
    return messages;
}

inline bool LogExists(const QString& fileName) { return QFile::exists(CAppPathes::instance().RootFolder + fileName); }

}  // namespace nettest
