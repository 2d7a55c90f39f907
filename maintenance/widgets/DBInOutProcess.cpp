/*
 * Lets the seller pick the file for an import or a backup and, for an import, whether to merge or
 * replace. One constructor builds both forms and hides the radio buttons for a backup. OnBrowse
 * only fills the path edit; OnConfirm gathers the path and options, has CheckInOutChoice judge
 * them, and stores them for the getters once nothing is refused. The caller should therefore read
 * the getters only after the dialog was accepted.
 */
#include "maintenance/widgets/DBInOutProcess.h"

#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "maintenance/DBInOutRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The control type needs a constructor taking a text and a parent, as labels and buttons have. The
// id is set at once, before any code looks for the control by it.
template <class Control>
Control* MakeControl(QWidget* parent, int id, const QString& text) {
    auto* control = new Control(text, parent);
    SetControlId(control, id);
    return control;
}

}  // namespace

CDBInOutProcess::CDBInOutProcess(QWidget* parent, bool import, bool checkImages, const QString& memberFolder)
    : QDialog(parent), m_memberFolder(memberFolder), m_import(import), m_checkImages(checkImages) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("数据库处理"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_label = MakeControl<QLabel>(this, kLabelId, QStringLiteral("静态"));
    m_pathEdit = new QLineEdit(this);
    SetControlId(m_pathEdit, kPathId);
    // The seller cannot type a path, so it comes from the file dialog.
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setMinimumWidth(240);
    auto* browse = MakeControl<QPushButton>(this, kBrowseId, QStringLiteral("浏览..."));
    m_mergeButton = MakeControl<QRadioButton>(this, kMergeId, QStringLiteral("合并到现在数据库中"));
    m_replaceButton = MakeControl<QRadioButton>(this, kReplaceId, QStringLiteral("替换现有数据库"));
    const SChooserButtons buttons = MakeChooserButtons(
        *this, QStringLiteral("确定(&O)"), kOkId, QStringLiteral("取消(&C)"), kCancelId, [this] { OnConfirm(); },
        [this] { OnCancel(); });

    auto* grid = new QGridLayout();
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_pathEdit, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(m_mergeButton, 1, 1, 1, 2);
    grid->addWidget(m_replaceButton, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 10);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons.row);

    connect(browse, &QPushButton::clicked, this, &CDBInOutProcess::OnBrowse);

    const auto catalogue = GetMainLanguage();
    // Runs once the controls exist and carry their ids. The title and label for the import or
    // backup form are set afterwards, so that they win over the general dialog texts.
    ApplyDialogTexts(this, catalogue->DBInOutProcess, m_font);
    const SStringTexts& strings = catalogue->Strings;
    if (m_import) {
        setWindowTitle(strings.ImportData);
        m_label->setText(strings.ChoiseImportPath);
        // Merge is preselected, so the replace that discards the present store has to be chosen
        // deliberately.
        m_mergeButton->setChecked(true);
        m_replaceButton->setChecked(false);
    } else {
        setWindowTitle(strings.ExportData);
        m_label->setText(strings.ChoiseExportPath);
        m_mergeButton->hide();
        m_replaceButton->hide();
    }
}

void CDBInOutProcess::OnBrowse() {
    SFileDialog request;
    request.parent = this;
    // The same request serves both forms: an import opens an existing file, a backup names one to
    // save and asks before overwriting.
    request.open = m_import;
    request.defaultExtension = QStringLiteral("db");
    request.overwritePrompt = true;
    if (m_import) {
        // An import also offers .mdb files, while a backup offers .db only.
        request.filter = QStringLiteral("ZanVel Files (*.db;*.mdb)|*.db;*.mdb||");
        request.fileMustExist = true;
    } else {
        request.fileName = QStringLiteral("userdb_bak");
        request.filter = QStringLiteral("ZanVel Files (*.db)|*.db||");
    }
    const QStringList chosen = GetUiServices().RunFileDialog(request);
    // Cancelling the file dialog gives an empty list, and a path chosen earlier then stays in the
    // edit.
    if (!chosen.isEmpty())
        m_pathEdit->setText(chosen.front());
}

void CDBInOutProcess::OnConfirm() {
    SInOutChoice choice;
    choice.path = m_pathEdit->text();
    choice.memberFolder = m_memberFolder;
    choice.import = m_import;
    choice.checkImages = m_checkImages;
    // The two radio buttons share a parent, so Qt lets only one of them be checked. Combining each
    // with the import flag makes both false for a backup, whatever state the hidden buttons are
    // in.
    choice.merge = m_import && m_mergeButton->isChecked();
    choice.replace = m_import && m_replaceButton->isChecked();
    const EInOutRefusal refusal = CheckInOutChoice(choice);
    if (refusal != EInOutRefusal::None) {
        ShowMessageBox(this, InOutRefusalMessage(refusal), GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::Ok, EMsgIcon::Warning);
        // The dialog stays open with its entries, and the stored results are untouched, so the
        // seller can correct the choice and confirm again.
        return;
    }
    m_path = choice.path;
    m_merge = choice.merge;
    m_replace = choice.replace;
    accept();
}

void CDBInOutProcess::OnCancel() {
    // Leaves no path behind, so a caller that looks at the path alone also sees that nothing was
    // chosen.
    m_path.clear();
    reject();
}
