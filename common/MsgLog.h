#pragma once
// A small always-on log of time-stamped lines in one UTF-16LE file below the data root
// ("Communicator.log", "ZopNotifyLog.log", "JSONConverter.log"). Each line is the local time
// "%Y-%m-%d %H:%M:%S", " ->", the message and CR LF; a new file starts with the byte-order mark FF FE.
//
// One object holds its file for writing as long as it lives; a second holder (another running copy of
// the program) cannot open it and writes nothing.

#include <QString>

#include <mutex>

class CMsgLog {
public:
    // Opens the data root's file of that name, creating it (with the byte-order mark) when missing.
    explicit CMsgLog(const QString& fileName);
    virtual ~CMsgLog();

    // Appends one line; false when the file is not open or the line could not be written. Never raises:
    // a logging failure (a full disk) must not abort the work being logged.
    bool Write(const QString& message);

    CMsgLog(const CMsgLog&) = delete;
    CMsgLog& operator=(const CMsgLog&) = delete;

private:
    std::mutex m_lock;  // lines from several threads never interleave
    int m_file = -1;
    bool m_opened = false;
};
