#pragma once
// The label chooser ("选择要打印的标签"): one check box per template label and per goods part. The caller
// sets the thirty values, runs it and reads them back after OK (printing/TemplateProperties.h maps them
// to the labels' Show values). UI thread only; writes nothing.

#include "printing/TemplateProperties.h"

#include <QDialog>
#include <QFont>

#include <array>
#include <optional>

class QCheckBox;

class CChoosePrintLabel : public QDialog {
    Q_OBJECT

public:
    explicit CChoosePrintLabel(QWidget* parent);

    // The thirty 0/1 values, all 0 at construction.
    PrintLabelChoices Values{};

    // Shows the values on the check boxes; runs by itself when the dialog is first shown.
    void InitDialog();
    // The OK button: reads the check boxes into the values and accepts.
    void OnOK();

    QCheckBox* Box(int index) const { return m_boxes[std::size_t(index)]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QCheckBox*, 30> m_boxes{};
    std::optional<QFont> m_font;
};
