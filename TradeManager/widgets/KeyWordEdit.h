#pragma once
// The trade manager's keyword filter: the query runs 2000 ms after the last change (Enter runs it at
// once), and the first change after the window opens, or the window's own request, schedules the first
// load 300 ms later, once. UI thread only.

#include <QLineEdit>
#include <QTimer>

class CKeyWordEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kEditId = 1295;
    static constexpr int kQueryDelayMs = 2000;
    static constexpr int kFirstLoadDelayMs = 300;

    explicit CKeyWordEdit(QWidget* parent = nullptr);

    // Schedules the first load unless a change already did.
    void ScheduleFirstLoad();
    bool IsQueryPending() const { return m_queryTimer.isActive(); }

signals:
    void queryRequested();
    void firstLoadRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTextChanged();

    QTimer m_queryTimer;
    QTimer m_firstLoadTimer;
    bool m_firstChange = true;
};
