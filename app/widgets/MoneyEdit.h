#pragma once
// The edit of a money amount (the goods editor's prices and postage fees): digits with at most one
// decimal point and at most two places after it. Only typing is filtered; the text is read by whoever
// owns the edit. UI thread only.

#include <QLineEdit>
#include <QString>

#include <cstdint>

class CMoneyEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int32_t kDecimalPlaces = 2;

    explicit CMoneyEdit(QWidget* parent = nullptr);

    // Whether a typed character passes, given the text and its selection (start and end; equal when
    // nothing is selected, then the caret). A digit is refused only when it would add a third place
    // after the point: typed at the end of two places, with nothing selected.
    static bool AcceptsTyped(QChar typed, const QString& text, int32_t selectionStart, int32_t selectionEnd);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
