#pragma once
// The update of the goods the seller selected in the goods list: each selected goods that carries the
// marketplace's ids is fetched again and stored over its local row (a goods whose fetch fails keeps its
// row as it was; the end text gives the reasons), in its own group and then moved into
// the built-in group of its marketplace state; goods the marketplace reports as deleted are detached
// from it (no ids, not for upload) and go to the Dustbin when they were in one of the three online groups.
//
// The dialog starts Run through the worker frame; the worker reports its progress through a callback
// (which the dialog queues to the UI thread) and never touches a widget. The counts and the end code
// are read after the run.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class ILoginedUser;
class IWebKissGoods;

// How an update ended.
enum EUpdateSelectedResult : int32_t {
    UpdateSelectedDone = 0,
    UpdateSelectedCancelled = 1,
    UpdateSelectedSomeFailed = 2,
    UpdateSelectedException = 3,  // a CXException ended it; ErrorText holds its description
    UpdateSelectedInvalidUser = 4,
    UpdateSelectedUnknownError = 5,  // any other exception ended it
};

class CUpdateSelectedRun {
public:
    CUpdateSelectedRun(ILoginedUser& user, IWebKissGoods& goods, std::vector<int64_t> rowIds);

    // (total, processed) after each goods, on the worker.
    std::function<void(int32_t total, int32_t processed)> Progress;

    // The worker body: the update, with every exception turned into its end code.
    void Run();

    std::atomic<bool> Cancel{false};
    int32_t Total() const { return int32_t(m_rowIds.size()); }
    int32_t Updated() const { return m_updated; }
    int32_t Result() const { return m_result; }
    QString ErrorText() const { return m_errorText; }
    // The goods the marketplace reported as deleted: row id → the group they were in.
    const std::map<int64_t, QString>& DeletedGoods() const { return m_deleted; }

    // The text the seller is shown for the end code (empty for codes it has none for).
    QString ResultMessage() const;

private:
    void UpdateItems();
    void NoteFailure(const QString& failure);
    void PutAwayDeleted();

    ILoginedUser& m_user;
    IWebKissGoods& m_goods;
    std::vector<int64_t> m_rowIds;
    std::atomic<int32_t> m_updated{0};
    std::atomic<int32_t> m_result{UpdateSelectedDone};
    QString m_errorText;
    std::map<int64_t, QString> m_deleted;
    QStringList m_failures;  // the reasons goods failed, each once, in the order met
};
