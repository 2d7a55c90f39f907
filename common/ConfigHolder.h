#pragma once
// Holders of settings structures.
//
// CDynamicConfig<T> keeps one structure for a file its owner chooses (the member's own settings, a
// print template). CAutoLoadConfigIni<T> is the process-wide holder of a structure with a fixed file in
// the configurations folder, loaded the first time anybody asks for it. Readers take counted snapshots
// with Get; a new structure is installed whole with Reset.
//
// A file that is there but cannot be read or decoded is remembered, and SaveToFile will not replace it
// with the defaults that were loaded in its place: the seller's settings survive until the file is
// mended by hand.

#include "common/SettingsTable.h"
#include "common/SettingsWriteNotice.h"
#include "common/XPtr.h"

#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

QString SettingsFolderPath();  // the configurations folder of the application folders

// Makes every process-wide holder load its file again at its next use, as its first use in a fresh process
// does. A test program run whole in one process calls it between tests, so that no test finds the
// settings another one left.
void ForgetLoadedSettings();
// Counts the calls of ForgetLoadedSettings; a holder loaded in another count loads again.
uint64_t ProcessSettingsGeneration();

template <class T>
class CDynamicConfig : public dynamic_ptr<T> {
public:
    // Builds T with its defaults, reads the file over them and installs the result. Any failure leaves
    // a complete structure with the built-in defaults installed.
    ESettingsFileState LoadFromFile(const QString& path);

    // Writes the current structure to the path (UTF-16LE with a byte-order mark). False when nothing
    // was written: no structure held, the file could not be written, or it is the unreadable file that
    // the structure should have come from. Either failure is told to the seller once per file
    // (common/SettingsWriteNotice.h).
    // A structure that is never written (NeverWrittenSettings) writes nothing.
    bool SaveToFile(const QString& path) const;

private:
    mutable std::mutex m_lock;
    QString m_unreadablePath;
};

template <class T>
QString SettingsFilePath() {
    return SettingsFolderPath() + T::SettingsFileName();
}

template <class T>
class CAutoLoadConfigIni : public CDynamicConfig<T> {
public:
    // The process-wide holder. The first call (once per process, whichever thread makes it; others wait)
    // loads the structure from its file in the configurations folder.
    static CAutoLoadConfigIni& instance();

private:
    CAutoLoadConfigIni() = default;

    std::mutex m_loadLock;
    std::atomic<uint64_t> m_loadedGeneration{0};  // none: never loaded
};

// The bodies stay out of the classes: they walk the whole structure, which costs the compiler dearly for
// the large catalogues, so the header of each process-wide structure declares its holders instantiated
// once, in the structure's own source file (QUILLMATE_SETTINGS_HOLDERS below), and the many files that
// only read a setting do not instantiate them again.

template <class T>
ESettingsFileState CDynamicConfig<T>::LoadFromFile(const QString& path) {
    ESettingsFileState state = ESettingsFileState::Missing;
    try {
        T* settings = new T();
        try {
            LoadSettingsFile(path, *settings, &state);
        } catch (...) {
            delete settings;
            throw;
        }
        this->Reset(settings);
    } catch (...) {
        this->Reset(new T());
        state = QFileInfo::exists(path) ? ESettingsFileState::Unreadable : ESettingsFileState::Missing;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_unreadablePath = state == ESettingsFileState::Unreadable ? QFileInfo(path).absoluteFilePath() : QString();
    return state;
}

template <class T>
bool CDynamicConfig<T>::SaveToFile(const QString& path) const {
    if constexpr (NeverWrittenSettings<T>) {
        return false;
    } else {
        bool keptUnreadable = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            keptUnreadable = !m_unreadablePath.isEmpty() && QFileInfo(path).absoluteFilePath() == m_unreadablePath;
        }
        if (keptUnreadable) {
            // Kept for the seller to mend; what changed since is lost at the end of the run. Told outside
            // the lock: the notice may run a message box, and another save of this holder with it.
            NoteSettingsNotWritten(path);
            return false;
        }
        const auto snapshot = this->Get();
        return snapshot && WriteSettingsFile(path, QString(), *snapshot);
    }
}

template <class T>
CAutoLoadConfigIni<T>& CAutoLoadConfigIni<T>::instance() {
    static CAutoLoadConfigIni holder;
    const uint64_t generation = ProcessSettingsGeneration();
    if (holder.m_loadedGeneration.load(std::memory_order_acquire) != generation) {
        std::lock_guard<std::mutex> guard(holder.m_loadLock);
        if (holder.m_loadedGeneration.load(std::memory_order_relaxed) != generation) {
            QString path;
            try {
                path = SettingsFilePath<T>();
            } catch (...) {
            }
            holder.LoadFromFile(path);
            holder.m_loadedGeneration.store(generation, std::memory_order_release);
        }
    }
    return holder;
}

// In the header of a process-wide structure T: its holders are instantiated in one source file, which
// says QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(T).
#define QUILLMATE_SETTINGS_HOLDERS(T)                                                                      \
    extern template void LoadSettings<T>(const CIniNode& document, T& settings);                           \
    extern template bool LoadSettingsFile<T>(const QString& path, T& settings, ESettingsFileState* state); \
    extern template class CDynamicConfig<T>;                                                               \
    extern template class CAutoLoadConfigIni<T>
#define QUILLMATE_SETTINGS_HOLDERS_INSTANTIATE(T)                                                   \
    template void LoadSettings<T>(const CIniNode& document, T& settings);                           \
    template bool LoadSettingsFile<T>(const QString& path, T& settings, ESettingsFileState* state); \
    template class CDynamicConfig<T>;                                                               \
    template class CAutoLoadConfigIni<T>
