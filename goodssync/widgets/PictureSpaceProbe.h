#pragma once
// What a dialog that moves pictures into the member's picture space finds out first (the goods upload,
// the picture move): the space's capacity and what is left of it, or that it is not ordered, and then
// its categories. The calls run on two worker threads, one after the other; their outcome reaches the
// owner as queued signals on the UI thread, and the values are read only after the signal came.
//
// The phase has ended when spaceInfoFailed, categoriesReady or categoriesFailed was emitted; the owner
// keeps itself open until then (Busy), because the threads write into the probe. The destructor waits
// for a thread still running.

#include "Network/ZopTrade.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class CPictureSpaceProbe : public QObject {
    Q_OBJECT

public:
    explicit CPictureSpaceProbe(QObject* parent = nullptr);
    ~CPictureSpaceProbe() override;

    // Starts the phase. A mall seller (user type 1) has no counted space: the categories are fetched at
    // once. Otherwise the capacity comes first, and the categories only when it was found.
    void Start(int32_t userType);
    bool Busy() const { return m_busy; }

    // Valid after spaceInfoReady (0 after a failure).
    uint64_t Total() const { return m_total; }
    uint64_t Left() const { return m_left; }
    // Valid after categoriesReady.
    const std::vector<ZopPictureCategoryRecord>& Categories() const { return m_categories; }

signals:
    void spaceInfoReady();
    // The number the failure code ends in (2001, 2006: the space is not ordered or has expired); 0 when
    // it gives none.
    void spaceInfoFailed(int failureNumber);
    void categoriesReady();
    void categoriesFailed();

private slots:
    void OnSpaceInfoReady();

private:
    void Launch(void (CPictureSpaceProbe::*step)(bool validate), bool validate);
    void SpaceThread(bool validate);
    void CategoriesThread(bool validate);
    void Ended();

    std::vector<std::thread> m_threads;
    std::atomic<bool> m_busy{false};
    uint64_t m_total = 0;
    uint64_t m_left = 0;
    std::vector<ZopPictureCategoryRecord> m_categories;
};
