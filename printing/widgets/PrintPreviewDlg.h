#pragma once
// The print preview of the print dialogs: one print group per page, drawn by the print engine in the
// picture preview, with page navigation, the form behind the waybill labels on or off, the zoom of
// delivery notes, and printing. UI thread only.

#include "printing/PrintEngine.h"

#include <QDialog>
#include <QSizeF>

#include <memory>

class CPageTradesReader;
class CPreviewPicDlg;
class CPrintPreviewEngine;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The page in screen pixels at the resolution: waybills on the form size of the template in use
// (230 × 127 mm when it has no usable size), delivery notes on the paper of the print settings.
QSizeF PreviewPageSize(int kind, int dpiX, int dpiY);

class CPrintPreviewDlg : public QDialog {
    Q_OBJECT

public:
    CPrintPreviewDlg(const PrintGroups& groups, int kind, int copies, QWidget* parent);
    ~CPrintPreviewDlg() override;

    QSizeF PageSize() const { return m_pageSize; }
    // The smallest size the window can be made.
    QSize MinimumTrackingSize() const;

    QPushButton* FirstButton() const { return m_first; }
    QPushButton* PrevButton() const { return m_prev; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* LastButton() const { return m_last; }
    QPushButton* PrintButton() const { return m_print; }
    QPushButton* ActualSizeButton() const { return m_actualSize; }
    QPushButton* FitButton() const { return m_fit; }
    QCheckBox* BackgroundCheck() const { return m_background; }
    QComboBox* PageCombo() const { return m_pages; }
    CPreviewPicDlg* Preview() const { return m_preview; }
    int CurrentPage() const { return m_current; }

public slots:
    void OnFirstPage();
    void OnPrevPage();
    void OnNextPage();
    void OnLastPage();
    void OnPageSelected(int index);
    void OnShowBackground();
    void OnActualSize();
    void OnFitToWindow();
    void OnPrint();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowPage(int index);
    void LayOut();

    PrintGroups m_groups;
    int m_kind;
    int m_copies;
    int m_current = 0;
    QSizeF m_pageSize;
    std::unique_ptr<CPrintPreviewEngine> m_engine;
    // The pages' trades, read from the store a run of pages at a time.
    std::unique_ptr<CPageTradesReader> m_pageTrades;
    CPreviewPicDlg* m_preview = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_actualSize = nullptr;
    QPushButton* m_fit = nullptr;
    QCheckBox* m_background = nullptr;
    QComboBox* m_pages = nullptr;
    QLabel* m_before = nullptr;
    QLabel* m_after = nullptr;
};

// Runs the preview of the groups modally: Accepted when a job was printed from it, Rejected when it was
// closed or the job failed. Without groups nothing opens (Rejected).
int ShowPrintPreview(const PrintGroups& groups, int kind, QWidget* parent, int copies);
