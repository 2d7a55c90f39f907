#pragma once
// The result list of the synchronisation dialogs (download, upload): numbered rows with a title and a
// message, where a row may carry a check box the seller ticks, and a check box in the header of the first
// column that ticks or unticks them all. The list shows what its owner tells it: a click on a row's box or
// on the header's box is only reported (rowBoxClicked, headerBoxClicked), and the owner decides and sets
// the new states.
//
// UI thread only.

#include <QHeaderView>
#include <QString>
#include <QTableWidget>

#include <cstdint>

// A row's box: none, ticked, not ticked (the values of the download's row states).
enum ESyncRowBox : int32_t {
    SyncRowNoBox = 0,
    SyncRowTicked = 1,
    SyncRowUnticked = 2,
};

// The header's box: none (-1), shown unchecked (1), shown checked (2).
class CSyncCheckHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit CSyncCheckHeader(QWidget* parent = nullptr);
    void SetCheck(int32_t check);
    int32_t GetCheck() const { return m_check; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int32_t m_check = -1;
};

class CSyncResultList : public QTableWidget {
    Q_OBJECT

public:
    explicit CSyncResultList(QWidget* parent = nullptr);

    // The three columns' titles and widths; the title then stretches to the room the list has, and the
    // message takes its width up to two fifths of that room.
    void SetColumns(const QString& number, const QString& title, const QString& message, int numberWidth,
                    int titleWidth, int messageWidth);
    // Deletes every row.
    void Clear();
    // Adds a row numbered "  <index>" (from 0) and scrolls it into view.
    void AddRow(const QString& title, const QString& message, int32_t box);
    void SetRowTexts(int row, const QString& title, const QString& message);
    void SetRowBox(int row, int32_t box);
    int32_t RowBox(int row) const;
    QString RowText(int row, int column) const;
    void SetHeaderCheck(int32_t check);
    int32_t HeaderCheck() const;

    // What a click on a row's box / the header's box does (tests call them as the click would).
    void ClickRowBox(int row);
    void ClickHeaderBox();

signals:
    void rowBoxClicked(int row);
    void headerBoxClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitMessageColumn();

    CSyncCheckHeader* m_header = nullptr;
    int m_messageWidth = 0;  // the set width of the message column: the most it takes
};
