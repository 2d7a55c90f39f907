#pragma once
// The template manager ("快递单模板"): a tree of every template of the template folder, the selected
// template's form and labels on the canvas, and the commands New, Delete, Edit properties, Set print
// content, Save (also the Enter key anywhere in the window) and Restore. Template files change only
// through these commands; label changes reach the file by Save or by accepting a save question when the
// selection changes or the window closes. UI thread only; modal.

#include <QDialog>
#include <QString>

#include <functional>

class CTemplatePicDlg;
class CTemplatePositionDlg;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Opens the template manager over `parent` and returns when the seller closes it: the command "模板管理"
// of the trade manager. Installs the desktop's screen resolution for the layouts first.
void ShowTemplateDesignDlg(QWidget* parent);

// How the manager runs its new-template dialog and label chooser: exec() by default; tests answer them.
// An empty function restores the default.
using TemplateDialogRunner = std::function<int(QDialog& dialog)>;
void InstallTemplateDialogRunner(TemplateDialogRunner runner);

class CTemplateDesignDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTemplateDesignDlg(QWidget* parent = nullptr);

    void OnNewTemplate();
    void OnDeleteTemplate();
    void OnEditTemplate();
    void OnSetPrintContent();
    void OnSaveTemplate();
    void OnRestoreTemplate();

    // The selected template's name; empty with an empty tree.
    QString SelectedName() const;

    QTreeWidget* Tree() const { return m_tree; }
    CTemplatePicDlg* Canvas() const;
    QLabel* SizeLabel() const { return m_sizeLabel; }
    QLabel* CompanyLabel() const { return m_companyLabel; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* ContentButton() const { return m_content; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* RestoreButton() const { return m_restore; }

public slots:
    // Closing (the close box, Esc): offers to save the selected template's changes first.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LayoutControls(int w, int h);
    void FillTemplateTree();
    void UpdateButtons();
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void SaveSelectedTemplate();
    void ShowInfoOf(const QString& name);
    int RunDialog(QDialog& dialog);

    CTemplatePositionDlg* m_host = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_content = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_companyLabel = nullptr;
    bool m_firstSelection = true;
};
