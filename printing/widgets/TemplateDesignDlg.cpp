/*
 * Runs the window in which templates are listed, edited and saved: the tree holds one item per
 * template name, and the current item decides what the canvas, the two info labels and the buttons
 * show. A change of the current item drives the rest, because OnCurrentItemChanged offers to save
 * the template being left and then loads the new one. New, Edit and Restore do their file work
 * before they reload the canvas themselves. Label edits live in the canvas until it is saved, so a
 * load with relayout discards them.
 */
#include "printing/widgets/TemplateDesignDlg.h"

#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/SettingsWriteNotice.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "printing/CanvasGeometry.h"
#include "printing/LayoutUnits.h"
#include "printing/PrintEngineSettings.h"
#include "printing/TemplateFiles.h"
#include "printing/TemplateProperties.h"
#include "printing/widgets/AddExpressage.h"
#include "printing/widgets/ChoosePrintLabel.h"
#include "printing/widgets/DesktopScreenDpi.h"
#include "printing/widgets/TemplatePicDlg.h"
#include "printing/widgets/TemplatePositionDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <mutex>
#include <utility>

namespace {

// Guards the function that InstalledRunner returns. Being a local static, it is constructed on
// first use, so installing a runner early in the program's start is possible too.
std::mutex& RunnerLock() {
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the shared runner, so callers must hold RunnerLock for as long as they
// use it. It starts as an empty function, which RunDialog takes as exec().
TemplateDialogRunner& InstalledRunner() {
    static TemplateDialogRunner runner;
    return runner;
}

// QString::number ignores the user's locale and writes a point, so 100.5 becomes "100.50"
// everywhere. The comma that separates width and height in a size text therefore stays
// unambiguous.
QString TwoDecimals(double value) { return QString::number(value, 'f', 2); }

// "width * height" of a RealSize text: the parts before and after its first comma as written, or, when a
// side lies outside the range of a form, the size the canvas and the print really use. Empty for a file
// without a size.
QString SizeShown(const QString& realSize) {
    if (realSize.isEmpty())
        return QString();
    bool clamped = false;
    const SRealSize used = ClampedRealSize(ParseRealSize(realSize), &clamped);
    if (clamped)
        return QString::number(used.width) + QStringLiteral(" * ") + QString::number(used.height);
    // Within the range the text is split, not reformatted: "100.50,180.00" is shown as "100.50 *
    // 180.00". Without a comma the whole text lands after the asterisk and the width side stays
    // empty.
    const qsizetype comma = realSize.indexOf(u',');
    const QString before = comma < 0 ? QString() : realSize.left(comma);
    const QString after = comma < 0 ? realSize : realSize.mid(comma + 1);
    return before + QStringLiteral(" * ") + after;
}

// The button becomes a child of `parent`, which deletes it; the caller just keeps the pointer.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    // Enter saves the template wherever the focus is: no button takes it for itself.
    button->setAutoDefault(false);
    return button;
}

// Writes the properties into the template's Info; false when the file could not be written.
bool WriteTemplateInfo(const QString& name, const QString& realSize, const QString& company, const QString& code) {
    const QString path = TemplateSettingsPath(name);
    if (path.isEmpty())
        return false;
    CDynamicConfig<CTemplateConfiguration> holder;
    holder.LoadFromFile(path);
    // Works on a copy of the loaded configuration and replaces three Info fields, so the other
    // values that were read go back into the file with it. The holder then receives the copy and
    // writes it.
    auto* configuration = new CTemplateConfiguration(*holder.Get());
    configuration->Info.RealSize = realSize;
    configuration->Info.LogisticsCompany = company;
    configuration->Info.LogisticsCode = code;
    holder.Reset(configuration);
    return holder.SaveToFile(path);
}

}  // namespace

void InstallTemplateDialogRunner(TemplateDialogRunner runner) {
    std::lock_guard<std::mutex> guard(RunnerLock());
    InstalledRunner() = std::move(runner);
}

void ShowTemplateDesignDlg(QWidget* parent) {
    // Must come before the dialog is constructed: the constructor already loads a template, and
    // the canvas turns sizes and label places into pixels with the screen resolution in force at
    // that moment.
    InstallDesktopScreenDpi();
    CTemplateDesignDlg dialog(parent);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

CTemplateDesignDlg::CTemplateDesignDlg(QWidget* parent) : QDialog(parent) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& texts = catalogue->Strings;
    setWindowTitle(texts.TemplateDesignDlgTitle);
    setSizeGripEnabled(true);
    setMinimumSize(1024, 620);

    m_host = new CTemplatePositionDlg(this);
    m_tree = new QTreeWidget(this);
    SetControlId(m_tree, 1366);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_new = MakeButton(this, 1373, texts.BtnNewTemplate);
    m_delete = MakeButton(this, 1367, texts.BtnDelTemplate);
    m_edit = MakeButton(this, 1450, texts.BtnModifyTemplate);
    m_content = MakeButton(this, 1375, texts.BtnSetPrintContent);
    m_save = MakeButton(this, 1368, QString::fromUtf8("保存"));
    m_restore = MakeButton(this, 1492, texts.BtnSystemExpressTemplateRestore);
    m_sizeLabel = new QLabel(texts.RealFormSize, this);
    SetControlId(m_sizeLabel, 1371);
    m_companyLabel = new QLabel(texts.StaticExpressName, this);
    SetControlId(m_companyLabel, 1369);
    // Both show texts of the template's file: what they hold is shown as written, never read as markup.
    m_sizeLabel->setTextFormat(Qt::PlainText);
    m_companyLabel->setTextFormat(Qt::PlainText);

    connect(m_new, &QPushButton::clicked, this, &CTemplateDesignDlg::OnNewTemplate);
    connect(m_delete, &QPushButton::clicked, this, &CTemplateDesignDlg::OnDeleteTemplate);
    connect(m_edit, &QPushButton::clicked, this, &CTemplateDesignDlg::OnEditTemplate);
    connect(m_content, &QPushButton::clicked, this, &CTemplateDesignDlg::OnSetPrintContent);
    connect(m_save, &QPushButton::clicked, this, &CTemplateDesignDlg::OnSaveTemplate);
    connect(m_restore, &QPushButton::clicked, this, &CTemplateDesignDlg::OnRestoreTemplate);
    // Connected before FillTemplateTree runs, since selecting the first item there relies on this
    // handler to load the canvas and the info labels.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CTemplateDesignDlg::OnCurrentItemChanged);

    resize(1024, 620);
    // Qt delivers the resize event of a hidden window only when it is shown, so the first layout
    // is done by hand; the canvas host then has its real size before a template is loaded.
    LayoutControls(width(), height());
    // Gives the labels a layout before there is a selection. With an empty template folder no item
    // becomes current, and this stays the only load.
    Canvas()->LoadTemplate(QString(), true);
    // Fills the tree and, through the selection, loads the first template. UpdateButtons has to
    // follow, because it reads both the item count and the current name.
    FillTemplateTree();
    UpdateButtons();
}

CTemplatePicDlg* CTemplateDesignDlg::Canvas() const { return m_host->Canvas(); }

QString CTemplateDesignDlg::SelectedName() const {
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->text(0) : QString();
}

// Runs a child dialog through the installed runner, or exec() when none is set, and returns its
// result code. The runner is copied under the lock and called after the lock is released: the
// mutex is not recursive, so a runner that installs another one would otherwise block itself, and
// a modal dialog would hold the lock for as long as it is open.
int CTemplateDesignDlg::RunDialog(QDialog& dialog) {
    TemplateDialogRunner runner;
    {
        std::lock_guard<std::mutex> guard(RunnerLock());
        runner = InstalledRunner();
    }
    return runner ? runner(dialog) : dialog.exec();
}

// Places the children by fixed offsets from the left and bottom edges; just the tree's height and
// the host's width and height grow with the window. At 1024 by 620 the tree is 550 high and ends
// at y 558, above the buttons at 574, and the host is 857 wide, from 159 to 1016, leaving a margin
// of 8.
void CTemplateDesignDlg::LayoutControls(int w, int h) {
    m_tree->setGeometry(8, 8, 135, h - 70);
    m_new->setGeometry(8, h - 46, 63, 23);
    m_delete->setGeometry(79, h - 46, 63, 23);
    m_sizeLabel->setGeometry(182, h - 41, 189, 23);
    m_companyLabel->setGeometry(387, h - 41, 189, 23);
    m_edit->setGeometry(584, h - 46, 94, 23);
    m_content->setGeometry(702, h - 46, 94, 23);
    m_save->setGeometry(820, h - 46, 94, 23);
    m_restore->setGeometry(938, h - 46, 94, 23);
    m_host->setGeometry(159, 8, w - 167, h - 70);
}

void CTemplateDesignDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls(width(), height());
}

// Draws a grey and a white line side by side as an engraved separator. The tree ends at x 143 and
// the host begins at 159, so 151 and 152 lie in the middle of the gap; a change to those offsets
// in LayoutControls has to be followed here.
void CTemplateDesignDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(230, 230, 230));
    painter.drawLine(151, 8, 151, height());
    painter.setPen(Qt::white);
    painter.drawLine(152, 8, 152, height());
}

// Enter on the main block and on the keypad both save, and neither is passed on, so QDialog cannot
// press a default button with it. Other keys go to QDialog, whose handling of Esc leads to
// reject().
void CTemplateDesignDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SaveSelectedTemplate();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTemplateDesignDlg::FillTemplateTree() {
    const CAppPathes& pathes = CAppPathes::instance();
    // Runs before the listing, so the templates it puts into the folder appear in the tree at
    // once.
    CopySystemTemplates(pathes.TemplateConfigFolder, pathes.SystemTemplatesFolder);
    const QStringList names = ListTemplateNames(pathes.TemplateConfigFolder);
    QTreeWidgetItem* first = nullptr;
    for (const QString& name : names) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList{name});
        if (!first)
            first = item;
    }
    // Emits currentItemChanged, which loads the template. The first item is selected after the
    // loop, when the tree is complete.
    if (first)
        m_tree->setCurrentItem(first);
}

// Brings the buttons into line with the tree. A system template can be restored but not deleted,
// and for other templates it is the reverse; with an empty tree New is the one command left.
void CTemplateDesignDlg::UpdateButtons() {
    const bool any = m_tree->topLevelItemCount() > 0;
    m_new->setEnabled(true);
    m_edit->setEnabled(any);
    m_content->setEnabled(any);
    m_save->setEnabled(any);
    const bool system = any && IsSystemTemplateName(SelectedName());
    m_delete->setEnabled(any && !system);
    m_restore->setEnabled(any && system);
    if (!any)
        m_sizeLabel->setText(GetMainLanguage()->Strings.RealSizeShow);
}

// The slot behind every change of the current item, by the user or by setCurrentItem in the
// commands. The canvas still holds the labels of `previous` on entry, so the question and the save
// must come before LoadTemplate overwrites them. Declining the question does not stop the change;
// the edits are then lost.
void CTemplateDesignDlg::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // What is being left may be offered for saving, unless this is the first selection since opening.
    if (!m_firstSelection && previous && m_tree->topLevelItemCount() > 1) {
        const QString leaving = previous->text(0);
        if (Canvas()->IsModified(leaving)) {
            const auto catalogue = GetMainLanguage();
            if (ShowMessageBox(this, catalogue->Strings.WouldYouSave, catalogue->Strings.TipTitle,
                               EMsgButtons::OkCancel) == EMsgAnswer::Ok)
                Canvas()->Save(leaving);
        }
    }
    m_firstSelection = false;
    // There is no current item when the selection is cleared, so there is nothing to load.
    if (!current)
        return;
    const QString name = current->text(0);
    const bool system = IsSystemTemplateName(name);
    m_delete->setEnabled(!system);
    m_restore->setEnabled(system);
    Canvas()->LoadTemplate(name, true);
    ShowInfoOf(name);
    // An empty pane alone would not say why, nor a form cut to the largest size shown.
    if (!WarnUnusableTemplateFile(this, name)) {
        const QString clamped = TemplatePaperClampedText(name);
        if (!clamped.isEmpty())
            ShowMessageBox(this, clamped, GetMainLanguage()->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Warning);
    }
}

void CTemplateDesignDlg::ShowInfoOf(const QString& name) {
    CTemplateConfiguration configuration;
    const QString path = TemplateSettingsPath(name);
    // Starts as Unreadable so that an empty path, for which nothing is loaded, ends in the same
    // way as a failed read.
    ESettingsFileState state = ESettingsFileState::Unreadable;
    if (!path.isEmpty())
        LoadSettingsFile(path, configuration, &state);
    const auto catalogue = GetMainLanguage();
    // A file that could not be read has no size or company to show: the prefixes stand alone beside the
    // empty canvas, as after the last template was deleted.
    const bool read = state == ESettingsFileState::Loaded;
    m_sizeLabel->setText(catalogue->Strings.RealSizeOutPut +
                         (read ? SizeShown(configuration.Info.RealSize) : QString()));
    m_companyLabel->setText(catalogue->Strings.StaticExpressName +
                            (read ? configuration.Info.LogisticsCompany : QString()));
}

void CTemplateDesignDlg::SaveSelectedTemplate() {
    const QString name = SelectedName();
    if (!name.isEmpty())
        Canvas()->Save(name);
}

void CTemplateDesignDlg::OnSaveTemplate() { SaveSelectedTemplate(); }

void CTemplateDesignDlg::OnNewTemplate() {
    CAddExpressage dialog(this);
    if (RunDialog(dialog) == QDialog::Accepted) {
        const auto catalogue = GetMainLanguage();
        const QString name = dialog.Name;
        const QString size = TwoDecimals(dialog.Width) + u',' + TwoDecimals(dialog.Height);
        CTemplateConfiguration::SCreateResult created;
        {
            // A failure is told below, naming the template and its file.
            const CSettingsWriteReportedHere toldHere;
            created = CTemplateConfiguration::CreateDefault(name, dialog.PicturePath);
        }
        if (!created.settingsWritten) {
            // Without a settings file there is no template, so no item is added to the tree. A
            // picture that could not be copied is less serious: the branch below warns and still
            // adds the template.
            ShowMessageBox(this,
                           FormatMessageText(*catalogue, &SMessageTexts::templateCreateFailed_,
                                             {name, TemplateSettingsPath(name)}),
                           catalogue->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Error);
        } else {
            if (!created.pictureCopied)
                ShowMessageBox(this,
                               FormatMessageText(*catalogue, &SMessageTexts::templateCreateFailed_,
                                                 {name, TemplatePicturePath(name)}),
                               catalogue->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Warning);
            auto* item = new QTreeWidgetItem(m_tree, QStringList{name});
            // Runs OnCurrentItemChanged, which may offer to save the template being left and loads
            // the new one while its file does not yet hold the entered size. That is why the
            // properties are written next and the canvas is loaded a second time.
            m_tree->setCurrentItem(item);
            WriteTemplateInfo(name, size, dialog.CompanyName, dialog.CompanyCode());
            Canvas()->LoadTemplate(name, true);
            m_sizeLabel->setText(catalogue->Strings.RealSizeOutPut + size);
            m_companyLabel->setText(catalogue->Strings.StaticExpressName + dialog.CompanyName);
        }
    }
    // Reached after a cancelled dialog and a failed creation as well. It matters most for the
    // first template in an empty tree, which turns the other buttons on.
    UpdateButtons();
}

void CTemplateDesignDlg::OnDeleteTemplate() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QString name = item->text(0);
    const auto catalogue = GetMainLanguage();
    const SStringTexts& texts = catalogue->Strings;
    if (ShowMessageBox(this, texts.SureDeleteL + name + texts.SureDeleteR, texts.TipTitle, EMsgButtons::OkCancel) !=
        EMsgAnswer::Ok)
        return;
    // The item above takes over the selection, or the one below when the first is deleted: index 2
    // gives 1, index 0 gives 1. For the only item topLevelItem(1) is null, and the branches below
    // clear the view instead.
    const int index = m_tree->indexOfTopLevelItem(item);
    QTreeWidgetItem* neighbour = index > 0 ? m_tree->topLevelItem(index - 1) : m_tree->topLevelItem(index + 1);
    QString neighbourName;
    if (neighbour) {
        // The selection moves away first: unsaved changes of the template being deleted may be saved.
        m_tree->setCurrentItem(neighbour);
        neighbourName = neighbour->text(0);
    }
    {
        // Signals are blocked so that removing the item cannot run OnCurrentItemChanged for a
        // template that is going away. `item` is dangling after the delete, so the code below uses
        // the copied `name`.
        const QSignalBlocker blocker(m_tree);
        delete m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(item));
    }
    // The item has already left the tree at this point, so a failure is only reported and does not
    // bring it back.
    if (!DeleteTemplateFiles(name))
        ShowMessageBox(this, FormatMessageText(*catalogue, &SMessageTexts::templateDeleteFailed_, {name}),
                       texts.TipTitle, EMsgButtons::Ok, EMsgIcon::Error);
    if (neighbour) {
        ShowInfoOf(neighbourName);
        Canvas()->LoadTemplate(neighbourName, true);
    } else {
        m_sizeLabel->setText(texts.RealSizeOutPut);
        m_companyLabel->setText(texts.StaticExpressName);
        // With no template left there is nothing to load; a canvas of size 0 shows neither picture
        // nor labels.
        Canvas()->resize(0, 0);
    }
    UpdateButtons();
}

void CTemplateDesignDlg::OnEditTemplate() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QString oldName = item->text(0);
    const auto catalogue = GetMainLanguage();
    const QString path = TemplateSettingsPath(oldName);
    CDynamicConfig<CTemplateConfiguration> holder;
    const ESettingsFileState state = path.isEmpty() ? ESettingsFileState::Unreadable : holder.LoadFromFile(path);
    if (state == ESettingsFileState::Unreadable) {
        // Its constructed values must never be written over the seller's file.
        ShowMessageBox(this, FormatMessageText(*catalogue, &SMessageTexts::templateUnreadable_, {oldName}),
                       catalogue->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Error);
        return;
    }
    const ref_ptr<CTemplateConfiguration> read = holder.Get();
    const SRealSize size = ParseRealSize(read->Info.RealSize);

    CAddExpressage dialog(this, IsSystemTemplateName(oldName));
    dialog.Name = oldName;
    dialog.PicturePath = TemplatePicturePath(oldName);
    dialog.Width = float(size.width);
    dialog.Height = float(size.height);
    dialog.CompanyName = read->Info.LogisticsCompany;
    // The file is brought to the full key set before the dialog opens.
    holder.SaveToFile(path);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;

    const QString newName = dialog.Name;
    // The files are renamed before the tree and the settings are touched, so a failure can return
    // with the item still under its old name.
    if (!RenameTemplateFiles(oldName, newName, dialog.PicturePath)) {
        ShowMessageBox(this, FormatMessageText(*catalogue, &SMessageTexts::templateRenameFailed_, {oldName}),
                       catalogue->Strings.TipTitle, EMsgButtons::Ok, EMsgIcon::Error);
        return;
    }
    item->setText(0, newName);
    WriteTemplateInfo(newName, TwoDecimals(dialog.Width) + u',' + TwoDecimals(dialog.Height), dialog.CompanyName,
                      dialog.CompanyCode());
    // Without relayout the labels keep their present places and fonts, so unsaved edits survive a
    // change of name, size or picture. The current item stays the same and no selection signal
    // comes, which is why the canvas and both info labels are updated by hand.
    Canvas()->LoadTemplate(newName, false);
    m_sizeLabel->setText(catalogue->Strings.RealSizeOutPut + TwoDecimals(dialog.Width) + QStringLiteral(" * ") +
                         TwoDecimals(dialog.Height));
    m_companyLabel->setText(catalogue->Strings.StaticExpressName + dialog.CompanyName);
}

// Passes the labels' show flags through the chooser and back to the canvas. The file is not
// written here, so the new choice counts as an unsaved change until Save.
void CTemplateDesignDlg::OnSetPrintContent() {
    CChoosePrintLabel chooser(this);
    chooser.Values = ChoicesFromShowFlags(Canvas()->GetShowFlags());
    if (RunDialog(chooser) == QDialog::Accepted)
        Canvas()->SetShowFlags(ShowFlagsFromChoices(chooser.Values));
}

void CTemplateDesignDlg::OnRestoreTemplate() {
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    const auto catalogue = GetMainLanguage();
    if (ShowMessageBox(this, catalogue->Messages.continueRestoreMsg_, catalogue->Strings.restoreTemplateCaption_,
                       EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
        return;
    const CAppPathes& pathes = CAppPathes::instance();
    RestoreSystemTemplate(name, pathes.TemplateConfigFolder, pathes.SystemTemplatesFolder);
    // Reloads with relayout, so label edits that were not saved give way to what the file now
    // holds.
    Canvas()->LoadTemplate(name, true);
}

void CTemplateDesignDlg::reject() {
    const QString name = SelectedName();
    if (m_tree->topLevelItemCount() > 0 && Canvas()->IsModified(name)) {
        const auto catalogue = GetMainLanguage();
        if (ShowMessageBox(this, catalogue->Strings.WouldSaveFirst, catalogue->Strings.TipTitle,
                           EMsgButtons::OkCancel) == EMsgAnswer::Ok)
            Canvas()->Save(name);
    }
    // Reached whatever the answer was and whether or not the save worked: Cancel in the question
    // means closing without saving, not staying in the window.
    QDialog::reject();
}
