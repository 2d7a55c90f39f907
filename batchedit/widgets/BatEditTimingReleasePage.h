#pragma once
// The batch editor's release page: at once, timed or into the warehouse; a timed release gives either a
// new date (with a time of day, goods after goods an interval apart) or a number of days before or after
// each goods' own start. The release operation reads the page into batchedit::SReleaseInput and lets
// the page's schedule compute each start (batchedit/ReleaseTime.h). UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/ReleaseTime.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

class CBatEditTimingReleasePage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 183;
    static constexpr int kModeId = 1235;
    static constexpr int kNewDateId = 1201;
    static constexpr int kFormulaId = 1214;
    static constexpr int kDateId = 1167;
    static constexpr int kTimeId = 1168;
    static constexpr int kWithTimeId = 1181;
    static constexpr int kStaggerId = 1213;
    static constexpr int kCountId = 1211;
    static constexpr int kUnitId = 1212;
    static constexpr int kSignId = 1215;
    static constexpr int kDaysId = 1216;

    // `baseTime`: the time the page starts from; by default the server's clock, else the local time.
    explicit CBatEditTimingReleasePage(QWidget* parent = nullptr);
    CBatEditTimingReleasePage(CTime baseTime, QWidget* parent);

    // What the controls hold; empty count edits read as 0.
    batchedit::SReleaseInput ReadInput() const;
    batchedit::CReleaseSchedule& Schedule() { return m_schedule; }
    CTime BaseTime() const { return m_baseTime; }

    void ResetControls() override;

    QComboBox* ModeCombo() const { return m_mode; }
    QRadioButton* NewDateRadio() const { return m_newDate; }
    QRadioButton* FormulaRadio() const { return m_formula; }
    QDateEdit* DatePicker() const { return m_date; }
    QTimeEdit* TimePicker() const { return m_time; }
    QCheckBox* WithTimeCheck() const { return m_withTime; }
    QCheckBox* StaggerCheck() const { return m_stagger; }
    QLineEdit* CountEdit() const { return m_count; }
    QComboBox* UnitCombo() const { return m_unit; }
    QComboBox* SignCombo() const { return m_sign; }
    QLineEdit* DaysEdit() const { return m_days; }

private:
    void Build();
    void OnModeChanged();
    void UpdateDateControls();

    CTime m_baseTime;
    batchedit::CReleaseSchedule m_schedule;
    QComboBox* m_mode = nullptr;
    QRadioButton* m_newDate = nullptr;
    QRadioButton* m_formula = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QCheckBox* m_withTime = nullptr;
    QCheckBox* m_stagger = nullptr;
    QLineEdit* m_count = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_sign = nullptr;
    QLineEdit* m_days = nullptr;
};
