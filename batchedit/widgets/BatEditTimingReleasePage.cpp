/*
 * Collects how the goods are to be released: a mode and, for the timed mode, either a new date
 * with optional time and interval or a formula of sign and days. The base time is taken once, at
 * construction, and serves both the schedule and the fields' starting values. OnModeChanged and
 * UpdateDateControls only switch controls on and off; ReadInput turns the present state of the
 * controls into one SReleaseInput.
 */
#include "batchedit/widgets/BatEditTimingReleasePage.h"

#include "batchedit/widgets/BatchPageSupport.h"
#include "common/ExactlyTime.h"
#include "common/GuiConfig.h"
#include "common/NetworkCfg.h"
#include "common/widgets/ControlIds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <ctime>

namespace {

// Falls back to the computer's clock when there is no CExactlyTime or it cannot give a time, so a
// time is returned in either case.
CTime ServerOrLocalTime() {
    CTime now = 0;
    if (const ref_ptr<CExactlyTime> clock = CExactlyTime::instance(); clock && clock->GetTime(now))
        return now;
    return CTime(std::time(nullptr));
}

QString ReleaseFormat() {
    const ref_ptr<CNetworkCfg> network = GetNetworkCfg();
    // Without a network configuration the built-in local format is used.
    return network ? network->AuctionWSServer.DateTimeFormat : QString::fromLatin1(kLocalDateTimeFormat);
}

// Returns the widget it was given, so a control can be created, numbered and stored in one
// expression.
template <typename Widget>
Widget* WithId(Widget* widget, int id) {
    SetControlId(widget, id);
    return widget;
}

}  // namespace

CBatEditTimingReleasePage::CBatEditTimingReleasePage(QWidget* parent)
    : CBatEditTimingReleasePage(ServerOrLocalTime(), parent) {}

// Takes the base time from the caller, which makes the starting values independent of the clock.
CBatEditTimingReleasePage::CBatEditTimingReleasePage(CTime baseTime, QWidget* parent)
    : CBatEidtBasePropPage(kDialogId, parent), m_baseTime(baseTime), m_schedule(baseTime, ReleaseFormat()) {
    Build();
}

void CBatEditTimingReleasePage::Build() {
    setWindowTitle(QStringLiteral("立即/定时/进仓库"));
    auto* layout = new QGridLayout(this);
    m_mode = WithId(new QComboBox(this), kModeId);
    // The order of the entries must match the values of EReleaseMode, because ReadInput casts the
    // row index to it and the handlers compare the index with Timed.
    for (auto key : {&SStringTexts::UpTimeTypeA, &SStringTexts::UpTimeTypeB, &SStringTexts::UpTimeTypeC})
        m_mode->addItem(batchedit::StringText(key));
    m_newDate = WithId(new QRadioButton(QStringLiteral("新的日期"), this), kNewDateId);
    m_formula = WithId(new QRadioButton(QStringLiteral("使用公式"), this), kFormulaId);
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_newDate);
    radios->addButton(m_formula);
    m_date = WithId(new QDateEdit(this), kDateId);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = WithId(new QTimeEdit(this), kTimeId);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_withTime = WithId(new QCheckBox(QStringLiteral("时间："), this), kWithTimeId);
    m_stagger = WithId(new QCheckBox(QStringLiteral("每隔"), this), kStaggerId);
    m_count = WithId(new QLineEdit(this), kCountId);
    // The validator still lets the field be empty while typing; ReadInput then reads 0.
    m_count->setValidator(new QIntValidator(0, 999999, m_count));
    m_unit = WithId(new QComboBox(this), kUnitId);
    if (const ref_ptr<CGuiConfig> gui = GetGuiConfig()) {
        // Each unit carries its length in seconds: a count of 2 with the hour unit is read as
        // IntervalCount 2 and UnitSeconds 3600. Without a GUI configuration the list stays empty
        // and UnitSeconds is 0.
        m_unit->addItem(gui->BatEditTimingReleasePage.strDay, 86400);
        m_unit->addItem(gui->BatEditTimingReleasePage.strHour, 3600);
        m_unit->addItem(gui->BatEditTimingReleasePage.strMin, 60);
    }
    m_sign = WithId(new QComboBox(this), kSignId);
    m_sign->addItem(QStringLiteral("+"), batchedit::kSignLater);
    m_sign->addItem(QStringLiteral("-"), batchedit::kSignEarlier);
    m_days = WithId(new QLineEdit(this), kDaysId);
    m_days->setValidator(new QIntValidator(-999999, 999999, m_days));

    auto* modeLabel = WithId(new QLabel(QStringLiteral("开始时间(&T)"), this), 1284);
    // The label's "&T" is the mode list's shortcut.
    modeLabel->setBuddy(m_mode);
    layout->addWidget(modeLabel, 0, 0);
    layout->addWidget(m_mode, 0, 1, 1, 2);
    layout->addWidget(m_newDate, 1, 0);
    layout->addWidget(m_date, 1, 1, 1, 2);
    layout->addWidget(m_withTime, 2, 0);
    layout->addWidget(m_time, 2, 1, 1, 2);
    layout->addWidget(m_stagger, 3, 0);
    layout->addWidget(m_count, 3, 1);
    layout->addWidget(m_unit, 3, 2);
    layout->addWidget(WithId(new QLabel(QStringLiteral("逐个发布"), this), 1217), 3, 3);
    layout->addWidget(m_formula, 4, 0);
    layout->addWidget(m_sign, 4, 1);
    layout->addWidget(m_days, 4, 2);
    layout->addWidget(WithId(new QLabel(QStringLiteral("天"), this), 1218), 4, 3);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(4, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditTimingReleasePage);

    connect(m_mode, &QComboBox::activated, this, &CBatEditTimingReleasePage::OnModeChanged);
    // Choosing one radio button unchecks the other, so both signals arrive for one click.
    // UpdateDateControls works from the current state alone, and the last call leaves the right
    // result.
    connect(m_newDate, &QRadioButton::toggled, this, &CBatEditTimingReleasePage::UpdateDateControls);
    connect(m_formula, &QRadioButton::toggled, this, &CBatEditTimingReleasePage::UpdateDateControls);
    connect(m_withTime, &QCheckBox::toggled, this, &CBatEditTimingReleasePage::UpdateDateControls);
    connect(m_stagger, &QCheckBox::toggled, this, &CBatEditTimingReleasePage::UpdateDateControls);
    // Comes last because it touches the controls created above and, with the signals connected,
    // runs their handlers.
    ResetControls();
}

// Values are read even from disabled controls, so a caller must look at Mode, NewDate, WithTime
// and Stagger before it uses the fields that depend on them.
batchedit::SReleaseInput CBatEditTimingReleasePage::ReadInput() const {
    batchedit::SReleaseInput input;
    const int mode = m_mode->currentIndex();
    input.Mode = mode < 0 ? batchedit::EReleaseMode::None : static_cast<batchedit::EReleaseMode>(mode);
    input.NewDate = !m_formula->isChecked();
    input.Date = m_date->date();
    input.WithTime = m_withTime->isChecked();
    input.Time = m_time->time();
    input.Stagger = m_stagger->isChecked();
    // Text that is no number, such as an empty field, gives 0; the same holds for Days, where a
    // lone minus sign can be left standing.
    input.IntervalCount = m_count->text().trimmed().toInt();
    input.UnitSeconds = m_unit->currentIndex() < 0 ? 0 : m_unit->currentData().toInt();
    // 0 stands for no sign chosen, which is the state after ResetControls.
    input.Sign = m_sign->currentIndex() < 0 ? 0 : m_sign->currentData().toInt();
    input.Days = m_days->text().trimmed().toInt();
    return input;
}

void CBatEditTimingReleasePage::ResetControls() {
    const QSignalBlocker modeBlocker(m_mode);
    m_newDate->setChecked(true);
    m_sign->setCurrentIndex(-1);
    m_days->setText(QStringLiteral("0"));
    // The base time is split into date and time in the computer's local time zone.
    const QDateTime base = QDateTime::fromSecsSinceEpoch(m_baseTime);
    m_date->setDate(base.date());
    m_time->setTime(base.time());
    m_stagger->setChecked(false);
    m_count->setText(QStringLiteral("0"));
    m_withTime->setChecked(false);
    m_unit->setCurrentIndex(-1);
    // Unchecking the boxes above can run UpdateDateControls while the mode is still Timed and
    // enable fields again. The loop that disables them must therefore stay at the end.
    m_mode->setCurrentIndex(-1);
    m_mode->setEnabled(true);
    // Only the mode is usable until one is chosen.
    for (QWidget* control : std::initializer_list<QWidget*>{m_sign, m_days, m_date, m_time, m_stagger, m_count,
                                                            m_withTime, m_newDate, m_formula, m_unit})
        control->setEnabled(false);
}

void CBatEditTimingReleasePage::OnModeChanged() {
    const bool timed = m_mode->currentIndex() == static_cast<int>(batchedit::EReleaseMode::Timed);
    m_newDate->setEnabled(timed);
    m_formula->setEnabled(timed);
    // The timed mode leaves the details to UpdateDateControls, which depend on the radio buttons
    // and boxes. The other modes disable the fields but keep their contents, so they are back when
    // the seller returns to Timed.
    if (timed) {
        UpdateDateControls();
    } else {
        for (QWidget* control :
             std::initializer_list<QWidget*>{m_date, m_time, m_withTime, m_stagger, m_count, m_unit, m_sign, m_days})
            control->setEnabled(false);
    }
    NotifyChanged();
}

void CBatEditTimingReleasePage::UpdateDateControls() {
    // Keeps a toggle made by code, as in ResetControls, from enabling date fields in a mode that
    // has no use for them.
    if (m_mode->currentIndex() != static_cast<int>(batchedit::EReleaseMode::Timed))
        return;
    const bool newDate = m_newDate->isChecked();
    m_sign->setEnabled(m_formula->isChecked());
    m_days->setEnabled(m_formula->isChecked());
    m_date->setEnabled(newDate);
    m_withTime->setEnabled(newDate);
    // Each level needs the one above it: new date, then time, then interval. If the interval box
    // is checked but the time box is not, the time, the interval box, the count and the unit are
    // all disabled, though the interval box keeps its check mark.
    const bool withTime = newDate && m_withTime->isChecked();
    m_time->setEnabled(withTime);
    m_stagger->setEnabled(withTime);
    const bool stagger = withTime && m_stagger->isChecked();
    m_count->setEnabled(stagger);
    m_unit->setEnabled(stagger);
}
