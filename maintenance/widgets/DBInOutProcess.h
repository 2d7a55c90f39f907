#pragma once
// The path dialog of the member's data import and backup: the seller chooses the goods database to
// import, with merge or replace, or the file to back up to. It refuses a choice the run could not use
// (DBInOutRules.h) with a message and stays open. UI thread only.

#include <QDialog>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDBInOutProcess : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 198;
    static constexpr int kPathId = 1176;
    static constexpr int kBrowseId = 1188;
    static constexpr int kOkId = 1192;
    static constexpr int kCancelId = 1155;
    static constexpr int kReplaceId = 1196;
    static constexpr int kMergeId = 1197;
    static constexpr int kLabelId = 1198;

    // `import`: the import set-up (merge or replace), else the backup set-up. `checkImages`: a folder
    // that already holds "images" is refused. `memberFolder`: files in it are refused.
    CDBInOutProcess(QWidget* parent, bool import, bool checkImages, const QString& memberFolder);

    // The chosen file (empty after Cancel) and the choice read on confirm.
    QString GetPath() const { return m_path; }
    bool IsMerge() const { return m_merge; }
    bool IsReplace() const { return m_replace; }

    QLineEdit* GetPathEdit() const { return m_pathEdit; }
    QRadioButton* GetMergeButton() const { return m_mergeButton; }
    QRadioButton* GetReplaceButton() const { return m_replaceButton; }
    QLabel* GetLabel() const { return m_label; }

public slots:
    // The browse button: a file dialog for the set-up; a chosen file is shown in the edit.
    void OnBrowse();
    // The OK button: checks the choice; ends with OK only when nothing is refused.
    void OnConfirm();
    // The Cancel button: empties the path and ends with Cancel.
    void OnCancel();

private:
    QLineEdit* m_pathEdit = nullptr;
    QLabel* m_label = nullptr;
    QRadioButton* m_mergeButton = nullptr;
    QRadioButton* m_replaceButton = nullptr;
    std::optional<QFont> m_font;
    QString m_path;
    QString m_memberFolder;
    bool m_import = true;
    bool m_checkImages = false;
    bool m_merge = false;
    bool m_replace = false;
};
