#pragma once
// The reference-data update: the item categories (with those the seller is authorised for), the shop
// categories and the postage templates, then the properties and property values of the categories the
// seller uses, or of one category the seller just picked. Calls towards the marketplace are spaced by
// UpdateDataMinDelay (network settings); a renewed session repeats a call once after the pause.
//
// The dialog starts Run through the worker frame and reads the progress (0 to 1000) and the status text
// on its timer; the worker never touches a widget and tells the main window through the application
// notifier.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class IWebKissReference;

class CUpdateDataRun {
public:
    // `categoryId` 0: the categories the member's goods use (or none); else that one category.
    CUpdateDataRun(IWebKissReference& reference, bool fullUpdate, int64_t categoryId);

    // The worker body.
    void Run();

    // One category picked by the seller, without a full update: only its properties are read.
    bool IsSingleCategory() const { return !m_fullUpdate && m_categoryIds.size() == 1; }

    std::atomic<bool> Cancel{false};
    // 0 to 1000: set by the worker at each finished step, advanced by the dialog's timer in between.
    std::atomic<int32_t> Progress{0};
    // Cleared only when the run finished its last step.
    std::atomic<bool> NotCompleted{true};
    // Each checkpoint the worker reached, in order (for the dialog's log and the tests).
    std::function<void(int32_t progress)> Checkpoint;

    QString StatusText() const;
    // Why the run did not complete: the service's message, or the general failure text.
    QString MessageText() const;
    void SetMessageText(const QString& text);

private:
    // One step: the call, repeated once after a renewed session, paced; false when the run must end.
    bool Step(QString statusText, const std::function<void(QString& code, QString& message)>& call, int32_t progress);
    void SetStatusText(const QString& text);
    void Reach(int32_t progress);

    IWebKissReference& m_reference;
    bool m_fullUpdate = false;
    std::vector<int64_t> m_categoryIds;
    bool m_callerGaveId = false;
    mutable std::mutex m_textLock;
    QString m_statusText;
    QString m_messageText;
};
