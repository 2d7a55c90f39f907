#pragma once
// The data upgrade: goods rows that came from the marketplace before it identified items by number have
// NumberId 0. The upgrade asks the marketplace for their numeric ids (row by row, or for the whole shop at
// once) and moves rows of the online groups that the marketplace no longer gives an id for into the
// Dustbin. CDataUpgrade is the model that the upgrade dialog (maintenance/widgets/DataMovingDlg.h) runs on
// its worker thread; the decisions around it (which mode, which outcome) are the pure functions below.
//
// The worker reaches the data service and the goods store synchronously; the goods groups are changed on
// the UI thread through the call window (the goods list reads them there).

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// How a run upgrades.
inline constexpr int32_t kDataMovingNothing = 0;
inline constexpr int32_t kDataMovingRows = 1;
inline constexpr int32_t kDataMovingWholeStore = 2;

// The outcome of a run (the dialog's end code), each with its message (ShowResult of the dialog).
inline constexpr int32_t kDataMovingSomeFailed = 100;  // failed rows, none reported gone
inline constexpr int32_t kDataMovingSomeGone = 101;    // failed rows, at least one reported gone
inline constexpr int32_t kDataMovingDone = 102;        // no failed rows
inline constexpr int32_t kDataMovingException = 103;   // a CXException stopped the worker: its description
inline constexpr int32_t kDataMovingError = 104;       // the session, another failure, or a failed pass

// The mode of a run for `total` rows: below `topChosen` rows they are upgraded one by one (nothing for
// none); from there the whole store, unless the member's earlier run (`lastDataMoving` 1) says rows, and
// nothing for any other value.
int32_t ChooseDataMovingMode(int32_t total, int32_t topChosen, int32_t lastDataMoving);

// The progress after `done` of `total` rows, truncated; -1 (leave the bar) when total < 1 or done < 0.
int32_t DataMovingStepPercent(int32_t total, int32_t done);

// The end code of a run from the worker's result (1 ran, -1 session refused, 103 a CXException, 104
// another failure) and what it found.
int32_t DataMovingEndCode(int32_t workerResult, std::size_t failedRows, int32_t goneCount);

// Whether the run went through, so that the member's LastDataMoving may record it.
bool IsCompletedDataMoving(int32_t endCode);

class CDataUpgrade {
public:
    // Any thread: the share done, 0 to 100.
    using PercentSink = std::function<void(int percent)>;

    explicit CDataUpgrade(std::vector<int64_t> rowIds);

    // The worker's body: runs the mode and gives the worker result (see DataMovingEndCode); a CXException
    // gives 103 with its description as the error text, any other exception 104.
    int32_t Run(int32_t mode, const PercentSink& percent);

    // Mode 1: the numeric id of each row's item; rows without one become failed rows (moved to the
    // Dustbin at the end when they are in an online group). 1, or -1 when the session is refused.
    int32_t UpgradeRows(const PercentSink& percent);
    // Mode 2: the numeric ids of every item on sale (to 50 %) and in the warehouse (to 100 %); the data
    // service walks every page of each list. A list that fails ends the run with 104. 1, -1 or 104.
    int32_t UpgradeWholeStore(const PercentSink& percent);
    // The failed rows of the OnlineSelling, Contraband and OnlineStorage groups lose their marketplace
    // ids and go to the Dustbin; failed rows of other groups stay.
    void MoveFailedGoodsToDustbin();

    int32_t GetTotal() const { return m_total; }
    const std::map<int64_t, QString>& GetFailedRows() const { return m_failedRows; }
    int32_t GetGoneCount() const { return m_goneCount; }
    const QString& GetErrorText() const { return m_errorText; }

private:
    std::vector<int64_t> m_rowIds;
    std::map<int64_t, QString> m_failedRows;  // row id -> the group it was in
    int32_t m_goneCount = 0;
    int32_t m_total = 0;
    QString m_errorText;
};
