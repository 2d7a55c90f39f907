#pragma once
// The page of the trade batch edit that gives the edited trades one logistics company and a run of waybill
// numbers: the company, the start number and its step, one number per trade ("逐条编辑") or per merged
// buyer ("合并编辑", the trades of one buyer to one address share a number), and a preview of the numbers.
// It holds inputs, the numbers and the merge groups; the dialog applies them (TradeBatEditMainDlg.h).
// UI thread only.

#include "app/core/TradeGrouping.h"
#include "app/widgets/BatEidtBasePropPage.h"

#include <QFont>
#include <QStringList>

#include <optional>

class CTradeDB;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CTradeBatEditExpressPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 1589;
    static constexpr int kCompanyId = 1594;
    static constexpr int kStartNumberId = 1581;
    static constexpr int kStepId = 1579;
    static constexpr int kSinglyId = 1592;
    static constexpr int kMergedId = 1593;
    static constexpr int kPreviewId = 1596;
    static constexpr int kFilteredId = 1597;

    explicit CTradeBatEditExpressPage(QWidget* parent = nullptr);
    ~CTradeBatEditExpressPage() override;

    // Fills the page for the trades of the keys (the first trade's company is chosen); `filtered` virtual-
    // goods trades were left out. Starts in merged mode.
    void SetUp(CTradeDB& store, const std::vector<int64_t>& rowIds, const QString& firstCompanyName, int32_t filtered,
               int32_t tradeCount);

    // Empties the start number (and with it the numbers) and the preview.
    void ResetControls() override;
    bool IsSetValueMode() const override { return true; }

    bool IsMerged() const { return !m_singly; }
    void SetMerged(bool merged);
    // The numbers to hand out: one per trade, or one per merge group.
    int32_t NumberCount() const;
    const QStringList& Numbers() const { return m_numbers; }
    const TradeGrouping& Grouping() const { return m_grouping; }
    QString CompanyName() const;
    QString StartNumber() const;
    QString PreviewText() const;
    // The count line of the dialog for the mode.
    QString CountText() const;

    QComboBox* CompanyBox() const { return m_company; }
    QLineEdit* StartEdit() const { return m_start; }
    QComboBox* StepBox() const { return m_step; }
    QRadioButton* SinglyButton() const { return m_singlyButton; }
    QRadioButton* MergedButton() const { return m_mergedButton; }
    QLabel* FilteredLabel() const { return m_filteredLabel; }

signals:
    // The mode changed: the dialog shows the count line of the mode.
    void modeChanged();

private:
    void OnStartChanged();
    void OnStepChanged();
    void RefreshPreview();
    // The start number cleaned as every typed waybill number is.
    QString CleanStart() const;

    int32_t m_filtered = 0;
    int32_t m_tradeCount = 0;
    QComboBox* m_company = nullptr;
    QLineEdit* m_start = nullptr;
    QComboBox* m_step = nullptr;
    QRadioButton* m_singlyButton = nullptr;
    QRadioButton* m_mergedButton = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QLabel* m_filteredLabel = nullptr;
    bool m_singly = true;
    QStringList m_numbers;
    TradeGrouping m_grouping;
    std::optional<QFont> m_font;
};
