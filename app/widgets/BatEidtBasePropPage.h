#pragma once
// The base of every page a batch edit dialog hosts in its tab control: the goods batch editor's field
// and description pages and the trade batch edit's waybill page. A page holds inputs only; it never
// changes a record itself. The dialog's operation fills the page's changed columns (the store columns
// the save writes) and its caption (the tab title) before the page is shown, reads the page's inputs
// when it applies the change, and calls ResetControls when it reloads the records it edits. A page tells
// its dialog that an input the save depends on changed through NotifyChanged (the dialog enables Save).
// UI thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

class CBatEidtBasePropPage : public QWidget {
    Q_OBJECT

public:
    explicit CBatEidtBasePropPage(int dialogId, QWidget* parent = nullptr);
    ~CBatEidtBasePropPage() override;

    // The page's dialog number, the key its catalogue section and tests know it by.
    int GetIDD() const { return m_dialogId; }

    // Returns every input of the page to its start state; never clears what the dialog's setters stored
    // (notes, ids, option lists).
    virtual void ResetControls() = 0;

    // Whether the page is in its "set a new value" mode; pages without such a mode answer false.
    virtual bool IsSetValueMode() const { return false; }

    // The store columns the operation writes; filled by the dialog's setup of the operation.
    QStringList& ChangedColumns() { return m_changedColumns; }
    const QStringList& ChangedColumns() const { return m_changedColumns; }

    // The tab title; the dialog sets it before the page is added to the tab control.
    void SetCaption(const QString& caption);
    const QString& Caption() const { return m_caption; }

signals:
    // An input that matters changed: the dialog enables its Save button.
    void changed();

protected:
    void NotifyChanged() { emit changed(); }

private:
    int m_dialogId;
    QStringList m_changedColumns;
    QString m_caption;
};
