#include "common/DebugLog.h"

#include "platform/FileIo.h"

#include "common/AppPathes.h"
#include "common/DateTime.h"

#include <QFile>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char kEnvironmentVariable[] = "ZANVEL_QUILLMATE_LOG";
const char16_t kEntryFormat[] = u"[%s! %s, pid: 0x%.8x, tid: 0x%.8x]%s\r\n%s\r\n\r\n";
const char16_t kRunFileFormat[] = u"%s%s-%.8x.log";
const char16_t kOneFileName[] = u"Quillmate.log";
const char kEntryTimeFormat[] = "%y-%m-%d, %H:%M:%S";
const char kRunFileTimeFormat[] = "%y%m%d%H%M%S";

// Frames of the log itself at the top of a captured stack: the capturing function and Error.
constexpr int kOwnFrames = 2;
constexpr int kMaxStackAddresses = 64;

QString LevelName(CDebugLog::EntryLevel level) {
    switch (level) {
    case CDebugLog::LevelError:
        return QStringLiteral("ERROR");
    case CDebugLog::LevelWarning:
        return QStringLiteral("WARNING");
    case CDebugLog::LevelNormal:
        return QStringLiteral("NORMAL");
    case CDebugLog::LevelMax:
        return QStringLiteral("MAX");
    default:
        return QStringLiteral("NULL");
    }
}

// The calling thread's return addresses, innermost first, without the log's own frames: a line break
// and "{addr, addr, }", or empty when none was found. Addresses take at least eight hex digits; on a
// 64-bit system they need more.
[[gnu::noinline]] QString CallStackText() {
    std::array<void*, kMaxStackAddresses + kOwnFrames> frames{};
    const int count = backtrace(frames.data(), int(frames.size()));
    QString text;
    for (int i = kOwnFrames; i < count; ++i) {
        const auto address = reinterpret_cast<quintptr>(frames[size_t(i)]);
        if (address == 0)
            break;
        text += QString::number(address, 16).rightJustified(8, u'0') + QStringLiteral(", ");
    }
    return text.isEmpty() ? QString() : QStringLiteral("\r\n{") + text + u'}';
}

}  // namespace

// ---- CKeyValueParser ----

CKeyValueParser::CKeyValueParser(const QString& itemSeparators, const QString& keyValueSeparators,
                                 const QString& optionMarks)
    : m_itemSeparators(itemSeparators), m_keyValueSeparators(keyValueSeparators), m_optionMarks(optionMarks) {}

void CKeyValueParser::Parse(const QString& text) {
    bool separatorsOverlap = false;
    for (const QChar c : m_itemSeparators)
        separatorsOverlap = separatorsOverlap || m_keyValueSeparators.contains(c);

    const QStringView view(text);
    if (separatorsOverlap) {
        // A space could end an item or part a key from its value, so the option marks start the items;
        // whatever comes before the first mark belongs to no item.
        qsizetype start = -1;
        for (qsizetype i = 0; i <= view.size(); ++i) {
            if (i < view.size() && !m_optionMarks.contains(view.at(i)))
                continue;
            if (start >= 0)
                ParseItem(view.mid(start, i - start));
            start = i + 1;
        }
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size() && !m_itemSeparators.contains(view.at(i)))
            continue;
        ParseItem(view.mid(start, i - start));
        start = i + 1;
    }
}

void CKeyValueParser::ParseItem(QStringView item) {
    // The key is the first run between key/value separators, the value the second; more runs are dropped.
    QStringView runs[2];
    int found = 0;
    qsizetype i = 0;
    while (i < item.size() && found < 2) {
        while (i < item.size() && m_keyValueSeparators.contains(item.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < item.size() && !m_keyValueSeparators.contains(item.at(i)))
            ++i;
        if (i > start)
            runs[found++] = item.mid(start, i - start);
    }
    if (found == 0)
        return;
    m_values[runs[0].toString()] = runs[1].toString();
}

bool CKeyValueParser::Has(const QString& key) const { return m_values.find(key) != m_values.end(); }

QString CKeyValueParser::Get(const QString& key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? QString() : it->second;
}

// ---- options ----

int32_t LeadingDecimalValue(const QString& value) {
    int64_t result = 0;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            break;
        result = std::min<int64_t>(result * 10 + (c.unicode() - u'0'), INT32_MAX);
    }
    return int32_t(result);
}

SDebugLogOptions SDebugLogOptions::FromEnvironmentText(const QString& text) {
    CKeyValueParser parser;
    parser.Parse(text);
    SDebugLogOptions options;
    options.Level = LeadingDecimalValue(parser.Get(QStringLiteral("LEVEL")));
    options.MirrorToDebugger = LeadingDecimalValue(parser.Get(QStringLiteral("DBGSTR"))) != 0;
    options.OneFile = LeadingDecimalValue(parser.Get(QStringLiteral("ONEFILE"))) != 0;
    return options;
}

SDebugLogOptions SDebugLogOptions::UnderDebugger() {
    SDebugLogOptions options;
    options.Level = CDebugLog::LevelMax;
    options.MirrorToDebugger = true;
    options.DebuggerPresent = true;
    options.OneFile = true;
    return options;
}

bool IsDebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

// ---- CDebugLog ----

CDebugLog& CDebugLog::instance() {
    // Made once even when threads race to the first use. Never destroyed: exceptions raised while other
    // static objects are torn down still log, and the file has no buffer to lose when the process ends.
    static CDebugLog* const log = [] {
        if (IsDebuggerAttached())
            return new CDebugLog(SDebugLogOptions::UnderDebugger());
        return new CDebugLog(SDebugLogOptions::FromEnvironmentText(qEnvironmentVariable(kEnvironmentVariable)));
    }();
    return *log;
}

CDebugLog::CDebugLog(const SDebugLogOptions& options) : m_options(options) {}

[[gnu::noinline]] void CDebugLog::Error(const QString& format, XArgs values) {
    if (m_options.Level < LevelError)
        return;
    QString callStack;
    try {
        callStack = CallStackText();
    } catch (...) {
        // The entry is still worth writing without its stack.
    }
    Write_i(LevelError, format, values, callStack);
}

void CDebugLog::Normal(const QString& format, XArgs values) {
    if (m_options.Level < LevelNormal)
        return;
    Write_i(LevelNormal, format, values, QString());
}

void CDebugLog::Write_i(EntryLevel level, const QString& format, XArgs values, const QString& callStack) noexcept {
    try {
        // A message whose placeholders do not fit its values is written as it stands.
        const QString message = FormatText(format, format, values);
        const QString entry = FormatText(QString::fromUtf16(kEntryFormat), QString(),
                                         {LevelName(level), FormatNow(kEntryTimeFormat), unsigned(getpid()),
                                          unsigned(gettid()), callStack, message});
        // Characters without an 8-bit form must not stop this or later entries: UTF-8 has one for all.
        const QByteArray bytes = entry.toUtf8();

        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_options.MirrorToDebugger || m_options.DebuggerPresent)
            platform::WriteAllBytes(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
        if (m_file < 0)
            OpenFile_i();  // tried again at each entry until it succeeds
        if (m_file >= 0)
            platform::WriteAllBytes(m_file, bytes.constData(), size_t(bytes.size()));
    } catch (...) {
        // The log never raises to its caller; a lost entry is all that happens.
    }
}

void CDebugLog::OpenFile_i() {
    const QString folder = CAppPathes::instance().LogFolder;
    ::mkdir(QFile::encodeName(folder).constData(), 0777);  // one level; an existing folder is fine

    QString path;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    if (m_options.OneFile) {
        path = folder + QString::fromUtf16(kOneFileName);
        flags |= O_APPEND;
    } else {
        path = FormatText(QString::fromUtf16(kRunFileFormat), QString(),
                          {folder, FormatNow(kRunFileTimeFormat), unsigned(getpid())});
        flags |= O_TRUNC;
    }
    m_file = ::open(QFile::encodeName(path).constData(), flags, 0666);
}
