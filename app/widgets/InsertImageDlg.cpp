/*
 * Asks for one web picture address or for local picture files, together with layout fields, and
 * turns them into addresses and attribute pairs. RunInsertImageDialog runs the dialog modally and
 * copies both results out only on acceptance. In web mode m_addresses is filled by accept, in
 * local mode already by TakeFiles, so there accept works on what the last pick left. The address
 * is checked before the layout fields, and a failed check of either leaves the dialog open with
 * the focus in the field to correct.
 */
#include "app/widgets/InsertImageDlg.h"

#include "app/core/dataservice/PictureFileAccess.h"
#include "app/widgets/LocalPictureChooser.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/TextFormat.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/UiServices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;

QString AppName() { return GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName; }

void ShowMessage(QWidget* parent, const QString& text, EMsgIcon icon) {
    ShowMessageBox(parent, text, AppName(), EMsgButtons::Ok, icon);
}

// The three-character cap is the only limit while typing; the content is checked through
// BuildImageAttributes when the dialog is accepted.
QLineEdit* SpacingEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(3);
    edit->setMaximumWidth(60);
    return edit;
}

}  // namespace

CInsertImageDlg::CInsertImageDlg(EInsertImageMode mode, const SImageInitialValues* initial, QWidget* parent)
    : QDialog(parent), m_mode(mode) {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const bool web = mode == EInsertImageMode::Web;
    setWindowTitle(web ? lang->Strings.InsertWebImageWindowtxt : lang->Strings.InsertLocalImageWindowtxt);

    auto* layout = new QVBoxLayout(this);
    auto* addressRow = new QHBoxLayout();
    addressRow->addWidget(new QLabel(QStringLiteral("图片地址："), this));
    // The address edit and the files edit are both made in either mode and only their visibility
    // differs, so code that reaches them through the accessors need not ask for the mode.
    m_address = new QLineEdit(this);
    m_files = new QLineEdit(this);
    m_files->setReadOnly(true);
    m_browse = new QPushButton(QStringLiteral("选择..."), this);
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(m_files, 1);
    addressRow->addWidget(m_browse);
    layout->addLayout(addressRow);
    m_address->setVisible(web);
    m_files->setVisible(!web);
    m_browse->setVisible(!web);
    connect(m_browse, &QPushButton::clicked, this, &CInsertImageDlg::OnBrowse);

    auto* groups = new QHBoxLayout();
    auto* layoutBox = new QGroupBox(QStringLiteral("布局"), this);
    auto* layoutForm = new QFormLayout(layoutBox);
    m_alt = new QLineEdit(layoutBox);
    m_align = new QComboBox(layoutBox);
    m_align->addItems(lang->Strings.ImageAlignStr.split(u','));
    // The position in this list is what accept passes on as the alignment, so the entries have to
    // line up with ImageAlignValues. A translated list that is too short is filled up from the
    // values themselves: with 7 names for 9 values, entries 7 and 8 show the raw values.
    while (m_align->count() < ImageAlignValues().size())
        m_align->addItem(ImageAlignValues()[m_align->count()]);
    m_align->setCurrentIndex(kDefaultImageAlign);
    m_border = SpacingEdit(layoutBox);
    layoutForm->addRow(QStringLiteral("替换文字："), m_alt);
    layoutForm->addRow(QStringLiteral("对齐："), m_align);
    layoutForm->addRow(QStringLiteral("边框宽度："), m_border);
    auto* spacingBox = new QGroupBox(QStringLiteral("间隔"), this);
    auto* spacingForm = new QFormLayout(spacingBox);
    m_hspace = SpacingEdit(spacingBox);
    m_vspace = SpacingEdit(spacingBox);
    spacingForm->addRow(QStringLiteral("水平："), m_hspace);
    spacingForm->addRow(QStringLiteral("垂直："), m_vspace);
    groups->addWidget(layoutBox, 2);
    groups->addWidget(spacingBox, 1);
    layout->addLayout(groups);

    m_hint = new QLabel(web ? lang->Strings.InsertWebImageHint : lang->Strings.InsertLocalImageHint, this);
    m_hint->setWordWrap(true);
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_hint->setPalette(hintPalette);
    layout->addWidget(m_hint);

    layout->addLayout(MakeChooserButtons(*this, QStringLiteral("确定"), kOkId, QStringLiteral("取消"), kCancelId).row);
    setMinimumWidth(520);

    if (web) {
        m_address->setText(QStringLiteral("http://"));
        if (initial) {
            const auto fill = [](QLineEdit* edit, const QString& value) {
                if (!value.isEmpty())
                    edit->setText(value);
            };
            fill(m_address, initial->src);
            fill(m_alt, initial->alt);
            // A negative index means the alignment was not found in the list; the default chosen
            // above then stays.
            if (const int align = ImageAlignIndex(initial->align); align >= 0)
                m_align->setCurrentIndex(align);
            // Cut to the three characters the edit holds: 1200 is shown as 120.
            fill(m_border, initial->border.left(3));
            fill(m_hspace, initial->hspace.left(3));
            fill(m_vspace, initial->vspace.left(3));
        }
        m_address->selectAll();
        m_address->setFocus();
    }
}

void CInsertImageDlg::OnBrowse() {
    const QStringList files = ChooseLocalPictures(this, true);
    // After a cancelled choice the list is empty, and passing it on would clear the files taken
    // earlier.
    if (!files.isEmpty())
        TakeFiles(files);
}

// Each call replaces the earlier choice rather than adding to it. If every file is turned down,
// the list ends empty and accept closes the dialog as rejected.
void CInsertImageDlg::TakeFiles(const QStringList& files) {
    const qint64 limit = qint64(GetNetworkCfg()->HttpOption.UploadPicSize);
    m_addresses.clear();
    QString shown;
    QString rejected;
    for (const QString& file : files) {
        const QFileInfo info(file);
        // isFile is also false for folders and for paths that do not exist.
        if (!info.isFile() || !info.isReadable()) {
            rejected += file + QStringLiteral("\r\n");
            continue;
        }
        // A file of exactly the limit is still taken.
        if (info.size() > limit) {
            rejected += file + QStringLiteral("\r\n");
            continue;
        }
        const QString path = info.absoluteFilePath();
        m_addresses << path;
        shown += u'"' + path + QStringLiteral("\" ");
    }
    m_files->setText(shown);
    if (!rejected.isEmpty()) {
        const ref_ptr<CMainLanguage> lang = GetMainLanguage();
        // The limit is held in bytes and shown in megabytes: 524288 becomes 0.5.
        ShowMessage(this,
                    FormatText(lang->Messages.ImageSizeBigError, CMainLanguage::BuiltIn().Messages.ImageSizeBigError,
                               {rejected, double(limit) / 1024 / 1024}),
                    EMsgIcon::Information);
    }
}

// Returning early without calling the base class keeps the dialog open for a correction.
void CInsertImageDlg::accept() {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    if (m_mode == EInsertImageMode::Web) {
        const QString address = m_address->text().trimmed();
        if (!IsInsertablePictureAddress(address)) {
            ShowMessage(this, lang->Messages.WebImageFormatError, EMsgIcon::Warning);
            m_address->setFocus();
            m_address->selectAll();
            return;
        }
        m_addresses = QStringList{address};
    }
    // The list can be empty only in local mode here, since web mode has just stored its address.
    // Ending as rejected makes RunInsertImageDialog return false.
    if (m_addresses.isEmpty()) {
        reject();
        return;
    }
    SImageLayoutFields fields;
    fields.alt = m_alt->text();
    fields.align = m_align->currentIndex();
    fields.border = m_border->text();
    fields.hspace = m_hspace->text();
    fields.vspace = m_vspace->text();
    // Built in a local first, so m_attributes changes only once no field is wrong.
    SHtmlAttributes attributes;
    QLineEdit* wrong = nullptr;
    QString message;
    switch (BuildImageAttributes(fields, attributes)) {
    case EImageFieldError::None:
        break;
    case EImageFieldError::Border:
        wrong = m_border;
        message = lang->Messages.PicBorderError;
        break;
    case EImageFieldError::Hspace:
        wrong = m_hspace;
        message = lang->Messages.PicHspaceError;
        break;
    case EImageFieldError::Vspace:
        wrong = m_vspace;
        message = lang->Messages.PicVspaceError;
        break;
    }
    if (wrong) {
        ShowMessage(this, message, EMsgIcon::Warning);
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    m_attributes = std::move(attributes);
    // Done after all checks, so files picked in a dialog that is then cancelled are not allowed to
    // the upload.
    if (m_mode == EInsertImageMode::Local)
        for (const QString& file : m_addresses)
            AllowSessionPictureFile(file);
    QDialog::accept();
}

bool RunInsertImageDialog(QWidget* parent, EInsertImageMode mode, const SImageInitialValues* initial,
                          QStringList& addresses, SHtmlAttributes& attributes) {
    CInsertImageDlg dialog(mode, initial, parent);
    // On any other ending the caller's addresses and attributes stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!dialog.Addresses().isEmpty())
        addresses = dialog.Addresses();
    attributes = dialog.Attributes();
    return true;
}
