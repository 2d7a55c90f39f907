#include "app/widgets/ZVQCComboBox.h"

#include "app/widgets/SimpleEdit.h"

CZVQCComboBox::CZVQCComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    m_edit = new CSimpleEdit(this);
    // The combo takes the edit over and owns it from here.
    setLineEdit(m_edit);
}

void CZVQCComboBox::SetHintText(const QString& text) { m_edit->SetHintText(text); }

QString CZVQCComboBox::GetHintText() const { return m_edit->GetHintText(); }
