/*
 * Runs a short chain of blocking picture service calls off the UI thread and reports back by
 * signals. Start picks the first step; a successful capacity step comes back through a queued
 * slot, which launches the categories step. Each step writes its results into plain members before
 * it emits, so the signal is what makes them fit to read. Failures of the session, the service or
 * a call end the chain with a failure signal.
 */
#include "goodssync/widgets/PictureSpaceProbe.h"

#include "app/core/WebKissPictures.h"
#include "common/ServiceHooks.h"
#include "goodssync/UploadRun.h"

namespace {

// A session check that raised counts as a failed one.
bool SessionValid() {
    try {
        return ValidateUserSession();
    } catch (...) {
        return false;
    }
}

}  // namespace

CPictureSpaceProbe::CPictureSpaceProbe(QObject* parent) : QObject(parent) {
    connect(this, &CPictureSpaceProbe::spaceInfoReady, this, &CPictureSpaceProbe::OnSpaceInfoReady,
            Qt::QueuedConnection);
    // The phase ends with any of these; the threads have written everything before they emit.
    connect(this, &CPictureSpaceProbe::spaceInfoFailed, this, [this] { Ended(); });
    connect(this, &CPictureSpaceProbe::categoriesReady, this, [this] { Ended(); });
    connect(this, &CPictureSpaceProbe::categoriesFailed, this, [this] { Ended(); });
}

CPictureSpaceProbe::~CPictureSpaceProbe() {
    // A finished thread stays joinable until joined, and destroying a joinable std::thread
    // terminates the program.
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void CPictureSpaceProbe::Start(int32_t userType) {
    // Set before the launch and kept through both steps, so the owner sees no idle gap between
    // capacity and categories.
    m_busy = true;
    m_total = 0;
    m_left = 0;
    m_categories.clear();
    if (userType == 1)
        Launch(&CPictureSpaceProbe::CategoriesThread, true);
    else
        Launch(&CPictureSpaceProbe::SpaceThread, true);
}

void CPictureSpaceProbe::Launch(void (CPictureSpaceProbe::*step)(bool validate), bool validate) {
    // Called only from Start and the queued slot, never from a worker, so the vector needs no
    // lock.
    m_threads.emplace_back([this, step, validate] { (this->*step)(validate); });
}

void CPictureSpaceProbe::Ended() {
    // The thread that emitted has returned or is about to: it touches nothing after its signal.
    m_busy = false;
}

void CPictureSpaceProbe::SpaceThread(bool validate) {
    if (validate && !SessionValid()) {
        emit spaceInfoFailed(0);
        return;
    }
    // Stays 0 when the service is null or the call throws.
    int failure = 0;
    bool ready = false;
    try {
        IWebKissPictures* pictures = GetWebKissPictures();
        if (pictures) {
            int64_t total = 0;
            int64_t left = 0;
            QString code;
            QString message;
            pictures->GetPictureSpaceInfo(QStringLiteral("total_num,left_num"), total, left, code, message);
            if (pictures->IsSuccessCode(code)) {
                // Clamped before the cast: -1 would otherwise become 18446744073709551615 bytes of
                // space.
                m_total = uint64_t(std::max<int64_t>(total, 0));
                m_left = uint64_t(std::max<int64_t>(left, 0));
                ready = true;
            } else {
                failure = ParseFailureNumber(code);
            }
        }
    } catch (...) {
        failure = 0;
    }
    if (ready) {
        emit spaceInfoReady();
    } else {
        m_total = 0;
        m_left = 0;
        emit spaceInfoFailed(failure);
    }
}

// The session was already checked by the capacity step, hence false.
void CPictureSpaceProbe::OnSpaceInfoReady() { Launch(&CPictureSpaceProbe::CategoriesThread, false); }

void CPictureSpaceProbe::CategoriesThread(bool validate) {
    if (validate && !SessionValid()) {
        emit categoriesFailed();
        return;
    }
    bool ready = false;
    try {
        if (IWebKissPictures* pictures = GetWebKissPictures()) {
            std::vector<ZopPictureCategoryRecord> categories;
            QString code;
            QString message;
            pictures->GetPictureCategories(categories, code, message);
            if (pictures->IsSuccessCode(code)) {
                // Filled only on success, so after a failure the list stays empty as Start left
                // it.
                m_categories = std::move(categories);
                ready = true;
            }
        }
    } catch (...) {
        ready = false;
    }
    if (ready)
        emit categoriesReady();
    else
        emit categoriesFailed();
}
