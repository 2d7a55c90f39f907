/*
 * Copies and guards the progress record shared by a worker and its dialog: numbers and flags go
 * through atomics, texts through one mutex per record.
 */
#include "database/UserDBRecords.h"

SUserDataImportInfo& SUserDataImportInfo::operator=(const SUserDataImportInfo& other) {
    if (this == &other)
        return *this;
    // Each value is loaded on its own, so a copy made during work may mix moments.
    TotalSteps = other.TotalSteps.load();
    DoneSteps = other.DoneSteps.load();
    GoodsStored = other.GoodsStored.load();
    Cancel = other.Cancel.load();
    Finished = other.Finished.load();
    // Reading both texts before setting them never holds two locks at once, so opposite
    // assignments cannot deadlock.
    const QString status = other.StatusText();
    const QString result = other.ResultText();
    SetStatusText(status);
    SetResultText(result);
    return *this;
}

QString SUserDataImportInfo::StatusText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_statusText;
}

void SUserDataImportInfo::SetStatusText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_statusText = text;
}

QString SUserDataImportInfo::ResultText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_resultText;
}

void SUserDataImportInfo::SetResultText(const QString& text) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_resultText = text;
}
