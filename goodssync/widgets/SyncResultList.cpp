#include "goodssync/widgets/SyncResultList.h"

#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// Below this a message column shows too little to be read.
constexpr int kMinMessageWidth = 120;

}  // namespace

CSyncCheckHeader::CSyncCheckHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
}

void CSyncCheckHeader::SetCheck(int32_t check) {
    if (m_check == check)
        return;
    m_check = check;
    viewport()->update();
}

void CSyncCheckHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex != 0 || m_check == -1) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The box stands before the column's title, as the rows' boxes stand before their numbers.
    QStyleOptionButton box;
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    box.rect = QRect(rect.left() + 4, rect.top() + (rect.height() - size) / 2, size, size);
    box.state = QStyle::State_Enabled | (m_check == 2 ? QStyle::State_On : QStyle::State_Off);
    painter->save();
    QHeaderView::paintSection(painter, rect.adjusted(size + 6, 0, 0, 0), logicalIndex);
    painter->restore();
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

CSyncResultList::CSyncResultList(QWidget* parent) : QTableWidget(parent) {
    m_header = new CSyncCheckHeader(this);
    setHorizontalHeader(m_header);
    setColumnCount(3);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            ClickRowBox(row);
    });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            ClickHeaderBox();
    });
}

void CSyncResultList::SetColumns(const QString& number, const QString& title, const QString& message, int numberWidth,
                                 int titleWidth, int messageWidth) {
    setHorizontalHeaderLabels({number, title, message});
    setColumnWidth(0, numberWidth);
    setColumnWidth(1, titleWidth);
    m_messageWidth = messageWidth;
    // At their set widths (100 and 1000 pixels) a title was cut after a few characters while the
    // message ran far beyond the dialog's right edge: the title takes the room the list has, the message
    // at most two fifths of it (its tool tip shows a longer one).
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    FitMessageColumn();
}

void CSyncResultList::FitMessageColumn() {
    if (m_messageWidth <= 0)
        return;
    const int room = viewport()->width() - columnWidth(0);
    setColumnWidth(2, std::max(kMinMessageWidth, std::min(m_messageWidth, room * 2 / 5)));
}

void CSyncResultList::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    FitMessageColumn();
}

void CSyncResultList::Clear() { setRowCount(0); }

void CSyncResultList::AddRow(const QString& title, const QString& message, int32_t box) {
    const int row = rowCount();
    insertRow(row);
    // The boxes are shown by the list, not ticked by it: the owner sets a row's state after a click.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The seller counts the goods from 1, as the upload's duplicate question names them.
    auto* number = new QTableWidgetItem(QStringLiteral("  %1").arg(row + 1));
    number->setFlags(flags);
    setItem(row, 0, number);
    auto* titleItem = new QTableWidgetItem(title);
    titleItem->setFlags(flags);
    titleItem->setToolTip(title);
    setItem(row, 1, titleItem);
    auto* messageItem = new QTableWidgetItem(message);
    messageItem->setFlags(flags);
    messageItem->setToolTip(message);
    setItem(row, 2, messageItem);
    SetRowBox(row, box);
    scrollToItem(number);
}

void CSyncResultList::SetRowTexts(int row, const QString& title, const QString& message) {
    if (QTableWidgetItem* titleItem = item(row, 1)) {
        titleItem->setText(title);
        titleItem->setToolTip(title);
    }
    if (QTableWidgetItem* messageItem = item(row, 2)) {
        messageItem->setText(message);
        messageItem->setToolTip(message);
    }
}

void CSyncResultList::SetRowBox(int row, int32_t box) {
    QTableWidgetItem* number = item(row, 0);
    if (!number)
        return;
    if (box == SyncRowTicked)
        number->setData(Qt::CheckStateRole, Qt::Checked);
    else if (box == SyncRowUnticked)
        number->setData(Qt::CheckStateRole, Qt::Unchecked);
    else
        number->setData(Qt::CheckStateRole, QVariant());
}

int32_t CSyncResultList::RowBox(int row) const {
    const QTableWidgetItem* number = item(row, 0);
    const QVariant state = number ? number->data(Qt::CheckStateRole) : QVariant();
    if (!state.isValid())
        return SyncRowNoBox;
    return state.toInt() == Qt::Checked ? SyncRowTicked : SyncRowUnticked;
}

QString CSyncResultList::RowText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CSyncResultList::SetHeaderCheck(int32_t check) { m_header->SetCheck(check); }

int32_t CSyncResultList::HeaderCheck() const { return m_header->GetCheck(); }

void CSyncResultList::ClickRowBox(int row) {
    if (RowBox(row) != SyncRowNoBox)
        emit rowBoxClicked(row);
}

void CSyncResultList::ClickHeaderBox() {
    if (HeaderCheck() != -1)
        emit headerBoxClicked();
}
