#pragma once
// A print job's progress that makes the store's reads start to fail once the job has printed its first
// pages: the tests of a store failing in the middle of a job, on the engine and through the window, use it.

#include "tests/printing/FailingReadsLayer.h"
#include "tests/printing/PrintFixture.h"

namespace test {

class CFailingReadsProgress : public CRecordingProgress {
public:
    explicit CFailingReadsProgress(int reads) : m_reads(reads) {}
    void SetProgress(int index) override {
        CRecordingProgress::SetProgress(index);
        if (index == 1)
            failingreads::FailReads(m_reads);
    }

private:
    int m_reads;
};

}  // namespace test
