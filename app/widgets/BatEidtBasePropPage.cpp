/*
 * Stores a page's dialog number and its caption, which also becomes the window title.
 */
#include "app/widgets/BatEidtBasePropPage.h"

CBatEidtBasePropPage::CBatEidtBasePropPage(int dialogId, QWidget* parent) : QWidget(parent), m_dialogId(dialogId) {}

CBatEidtBasePropPage::~CBatEidtBasePropPage() = default;

void CBatEidtBasePropPage::SetCaption(const QString& caption) {
    m_caption = caption;
    setWindowTitle(caption);
}
