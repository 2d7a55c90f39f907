#pragma once
// The preview of a batch description change: the goods of the batch in a list ("0  " and the title), and
// the description of the goods chosen there as a buyer would see it (the shared description preview page:
// no script of the description runs). It shows the descriptions as they were when it was filled. UI
// thread only.

#include <QDialog>
#include <QString>
#include <QStringList>

class CGoodsDescPreviewPage;
class QListWidget;
class QTabWidget;

class CDescripBatPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1587;
    static constexpr int kGoodsListId = 1590;
    static constexpr int kTabId = 1591;

    explicit CDescripBatPreview(QWidget* parent);

    // The goods' titles and descriptions, in the batch's order; the first goods' description is shown.
    void Fill(const QStringList& titles, const QStringList& descriptions);
    // The goods at the position of the list: its description is shown.
    void OnGoodsSelChange(int position);

    const QString& ShownText() const { return m_shown; }
    QListWidget* GoodsList() const { return m_list; }
    CGoodsDescPreviewPage* PreviewPage() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowText();

    QListWidget* m_list = nullptr;
    QTabWidget* m_tab = nullptr;
    CGoodsDescPreviewPage* m_page = nullptr;
    QStringList m_descriptions;
    QString m_shown;
};
