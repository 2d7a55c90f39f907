/*
 * Shows the key and the other properties of a goods category as two trees of editors, filled by
 * hand or from a standard product. CPropertyModel holds the values and the trees only picture it:
 * ShowTrees builds both anew, and an edit goes to the model first, then through AfterEdit to a
 * queued rebuild and propertiesChanged. m_generation tells the editors of the present trees from
 * outdated ones. Layout places the children by hand from seller type, service bits, batch mode and
 * hint. Without a logged-in user who has categories and a database there is no model, and the
 * trees show only headings.
 */
#include "app/widgets/PropertyBizWnd.h"

#include "Network/AutoLoginTicket.h"
#include "app/core/AppNotifier.h"
#include "app/core/ProductDownload.h"
#include "app/core/PropertySiteLinks.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/WebKissReference.h"
#include "app/core/WebKissSession.h"
#include "app/widgets/ProcessDlg.h"
#include "app/widgets/SearchProductDlg.h"
#include "app/widgets/StaticColorable.h"
#include "common/MainLanguage.h"
#include "common/ServiceResult.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "database/UserDB.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int32_t kSignedConsumerBit = 0x20;
// Either bit is enough for HasConsumerService: 0x10 & 0x30 is not 0, so no signing hint is shown.
// OnConsumerSigned is stricter and accepts only 0x20.
constexpr int32_t kConsumerServiceBits = 0x20 | 0x10;
constexpr int kBoxRow = 16;

// Takes the text by pointer to member, so one lookup serves each string and falls back to the
// built-in catalogue when no language is loaded. The text is returned by value, because the
// reference to the catalogue ends with this call.
QString Str(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

QString MiscText(QString SMiscTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Misc.*key : CMainLanguage::BuiltIn().Misc.*key;
}

ILoginedUser* LoggedIn() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

}  // namespace

CPropertyBizWnd::CPropertyBizWnd(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IDD_%1").arg(kDialogId));
    ILoginedUser* user = LoggedIn();
    // All three are needed for a model. When one is missing m_model stays null for the life of the
    // window, which is why the methods below test it before use.
    if (user && user->GetCategories() && user->GetUserDB()) {
        m_model = std::make_unique<CPropertyModel>(*user->GetCategories(), *user->GetUserDB());
        m_model->SetSeller(UserType() == 1, user->GetUserConfig().BrandValue.nBrandValue);
    }
    // Column 0 holds the label and column 1 the editor widget. Selection is off because a row is
    // only a place for its editor.
    const auto makeTree = [this](const QString& name) {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(name);
        tree->setColumnCount(2);
        tree->setHeaderHidden(true);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->header()->setStretchLastSection(true);
        tree->setSelectionMode(QAbstractItemView::NoSelection);
        return tree;
    };
    const auto makeButton = [this](int id) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("IDC_%1").arg(id));
        return button;
    };
    // Made in the order they stand, top to bottom, which is the order Tab takes: the buttons of the first
    // row, the key properties, the download button below them, the other properties.
    m_search = makeButton(kSearchButtonId);
    m_newProduct = makeButton(kNewProductButtonId);
    m_sign = makeButton(kSignButtonId);
    m_signed = makeButton(kSignedButtonId);
    m_keyTree = makeTree(QStringLiteral("KeyTree"));
    m_download = makeButton(kDownloadButtonId);
    m_otherTree = makeTree(QStringLiteral("OtherTree"));
    m_sign->setText(QStringLiteral("签署消保协议"));
    m_signed->setText(QStringLiteral("已签署协议刷新"));
    m_mallNote = new CStaticColorable(QString(), this);
    m_mallNote->setObjectName(QStringLiteral("IDC_%1").arg(kMallNoteId));
    m_hint = new CStaticColorable(QString(), this);
    m_hint->setObjectName(QStringLiteral("IDC_%1").arg(kHintId));
    for (CStaticColorable* label : {m_mallNote, m_hint})
        label->SetTextColor(QColor(255, 0, 0));
    m_hint->hide();
    connect(m_download, &QPushButton::clicked, this, &CPropertyBizWnd::OnDownloadStandardProduct);
    connect(m_search, &QPushButton::clicked, this, &CPropertyBizWnd::OnSearchProduct);
    connect(m_newProduct, &QPushButton::clicked, this, &CPropertyBizWnd::OnUploadNewProduct);
    connect(m_sign, &QPushButton::clicked, this, &CPropertyBizWnd::OnSignConsumer);
    connect(m_signed, &QPushButton::clicked, this, &CPropertyBizWnd::OnConsumerSigned);
    // The order counts: ShowTrees comes last because it ends in UpdateActionButtons, which narrows
    // what ApplyVisibility has shown, such as the mall note, to categories with key properties.
    ApplyTexts();
    ApplyVisibility();
    ShowTrees();
}

CPropertyBizWnd::~CPropertyBizWnd() = default;

// Without a user the answer is 0, the same as for a seller of type 0. As HasConsumerService is
// then false too, the signing hint and its buttons also appear when nobody is logged in.
int32_t CPropertyBizWnd::UserType() const {
    ILoginedUser* user = LoggedIn();
    return user ? user->GetUserInfo().UserType : 0;
}

bool CPropertyBizWnd::IsMallSeller() const { return UserType() == 1; }

bool CPropertyBizWnd::HasConsumerService() const {
    ILoginedUser* user = LoggedIn();
    return user && (user->GetUserInfo().Is_Service_W_Shop & kConsumerServiceBits) != 0;
}

void CPropertyBizWnd::ApplyTexts() {
    m_mallNote->SetText(Str(&SStringTexts::SpuNoteForBSeller));
    m_download->setText(Str(&SStringTexts::DownloadSPUButtonTitle));
    m_search->setText(Str(&SStringTexts::SearchProducts));
    m_newProduct->setText(Str(&SStringTexts::UpLoadNewProduct));
}

void CPropertyBizWnd::ApplyVisibility() {
    const bool batch = m_model && m_model->IsBatchMode();
    m_sign->hide();
    m_signed->hide();
    if (IsMallSeller()) {
        m_mallNote->show();
        m_search->show();
        m_newProduct->show();
    } else {
        m_mallNote->hide();
        m_search->hide();
        m_newProduct->hide();
        // Signing is offered only outside batch mode, to type 0 without a service bit. Layout uses
        // the same conditions for the space it reserves, so change both together.
        if (!batch && UserType() == 0 && !HasConsumerService()) {
            ShowSignConsumerHint();
            m_sign->show();
            m_signed->show();
        }
    }
    Layout();
}

void CPropertyBizWnd::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        ApplyVisibility();
}

void CPropertyBizWnd::SetBatchMode(bool batch) {
    if (m_model)
        m_model->SetBatchMode(batch);
    ApplyVisibility();
}

void CPropertyBizWnd::SetCategory(int64_t categoryId, int32_t mode) {
    if (m_model)
        m_model->SetCategory(categoryId, mode);
    ShowTrees();
}

void CPropertyBizWnd::SetCategoryWithPairs(int64_t categoryId, const QByteArray& properties) {
    if (m_model)
        m_model->SetCategoryWithPairs(categoryId, properties);
    ShowTrees();
}

// Only the model takes these values; the trees on the screen are not rebuilt here.
void CPropertyBizWnd::SetInputProperties(const QString& ids, const QString& text) {
    if (m_model)
        m_model->SetInputProperties(ids, text);
}

// The results are emptied before the model is asked, so without a model the caller gets empty
// values and not its own old ones. The two getters below do the same.
void CPropertyBizWnd::GetInputProperties(QString& ids, QString& text) const {
    ids.clear();
    text.clear();
    if (m_model)
        m_model->GetInputProperties(ids, text);
}

void CPropertyBizWnd::GetPropertyPairs(QByteArray& properties) const {
    properties.clear();
    if (m_model)
        m_model->GetPropertyPairs(properties);
}

void CPropertyBizWnd::GetEditedProperties(std::vector<SEditedProperty>& edited) const {
    edited.clear();
    if (m_model)
        m_model->GetEditedProperties(edited);
}

QString CPropertyBizWnd::GetConditionText() const { return m_model ? m_model->GetConditionText() : QString(); }

QString CPropertyBizWnd::GetMissingRequiredNames() const {
    return m_model ? m_model->GetMissingRequiredNames().join(QStringLiteral(", ")) : QString();
}

// The new generation number comes first: a signal that an old editor still sends while its tree is
// being emptied no longer matches and is dropped. m_editors goes before the widgets it points to,
// so no entry outlives its editor.
void CPropertyBizWnd::ClearTrees() {
    ++m_generation;
    m_editors.clear();
    m_keyTree->clear();
    m_otherTree->clear();
}

// Holds only until the next ShowTrees, whose UpdateActionButtons sets the same three buttons from
// the model again.
void CPropertyBizWnd::EnableActions(bool enable) {
    for (QPushButton* button : {m_download, m_search, m_newProduct})
        button->setEnabled(enable);
}

// ---- the trees --------------------------------------------------------------------------------------

void CPropertyBizWnd::ShowTrees() {
    ClearTrees();
    if (m_model) {
        // The root of each model tree becomes a heading without an editor; its children and their
        // descendants become the rows.
        for (auto [tree, root] :
             {std::pair{m_keyTree, &m_model->KeyTree()}, std::pair{m_otherTree, &m_model->OtherTree()}}) {
            auto* header = new QTreeWidgetItem(tree, QStringList{root->Label});
            for (const auto& child : root->Children)
                AddRows(tree, header, *child);
        }
    } else {
        new QTreeWidgetItem(m_keyTree, QStringList{Str(&SStringTexts::GoodsKeyProperty)});
        new QTreeWidgetItem(m_otherTree, QStringList{Str(&SStringTexts::GoodsProperty)});
    }
    m_keyTree->expandAll();
    m_otherTree->expandAll();
    // Has to follow the building of the rows, since it walks the editors that AddRows has just
    // listed.
    ChainTabOrder();
    UpdateActionButtons();
}

void CPropertyBizWnd::ChainTabOrder() {
    // The editors made into the trees join the end of the window's Tab chain: each is put back under its
    // own tree, so Tab goes the way the window reads, top to bottom.
    std::vector<QWidget*> chain{m_search, m_newProduct, m_sign, m_signed};
    const auto addTree = [&](QTreeWidget* tree) {
        chain.push_back(tree);
        // m_editors is in the order AddRows visited the items, a parent before its children, and
        // that is the order of the rows on the screen.
        for (const auto& [item, editor] : m_editors) {
            if (!editor || !tree->isAncestorOf(editor))
                continue;
            // Combo boxes and line edits take the focus themselves. A check group is a plain
            // widget that does not, so its boxes join the chain one by one instead.
            if (editor->focusPolicy() & Qt::TabFocus) {
                chain.push_back(editor);
                continue;
            }
            for (QWidget* part : editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (part->focusPolicy() & Qt::TabFocus)
                    chain.push_back(part);
        }
    };
    addTree(m_keyTree);
    chain.push_back(m_download);
    addTree(m_otherTree);
    SetTabChain(chain);
}

// Adds one row with its editor and then, recursively, its children below it. The list entry is
// made before the recursion, which keeps m_editors in reading order for ChainTabOrder.
void CPropertyBizWnd::AddRows(QTreeWidget* tree, QTreeWidgetItem* parent, SPropertyItem& item) {
    auto* row = new QTreeWidgetItem(parent, QStringList{item.Label});
    row->setData(0, Qt::UserRole, item.PropertyId);
    QWidget* editor = MakeEditor(item);
    // The tree owns the editor from here on and deletes it with the row, so m_editors only refers
    // to it.
    tree->setItemWidget(row, 1, editor);
    m_editors.emplace_back(&item, editor);
    for (const auto& child : item.Children)
        AddRows(tree, row, *child);
}

QWidget* CPropertyBizWnd::EditorOf(const SPropertyItem& item) const {
    for (const auto& [shown, editor] : m_editors)
        if (shown == &item)
            return editor;
    return nullptr;
}

// Makes the editor for one item, filled from the model before its signal is connected. Each
// handler keeps the address of the item and the generation it was made in; it must compare the
// generation before it touches the item, because the item may be gone once the trees are outdated.
QWidget* CPropertyBizWnd::MakeEditor(SPropertyItem& item) {
    const uint64_t generation = m_generation;
    SPropertyItem* at = &item;
    switch (item.Kind) {
    case EPropertyItemKind::Choice: {
        auto* combo = new QComboBox();
        for (const SPropertyEntry& entry : item.Entries)
            combo->addItem(entry.Text, entry.ValueId);
        combo->setCurrentIndex(item.ShownEntry);
        // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
        // box never counts as an edit. The value id travels as item data, which spares a lookup by
        // position.
        connect(combo, &QComboBox::activated, this, [this, at, combo, generation](int index) {
            if (generation != m_generation || index < 0)
                return;
            m_model->SelectValue(*at, combo->itemData(index).toInt());
            AfterEdit(at->Key);
        });
        return combo;
    }
    case EPropertyItemKind::CheckGroup: {
        auto* group = new QWidget();
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const SPropertyCheckBox& box : item.Boxes) {
            auto* check = new QCheckBox(box.Text, group);
            check->setFixedHeight(kBoxRow);
            check->setChecked(box.Checked);
            if (box.ValueId == kBatchKeepValueId)
                check->setStyleSheet(QStringLiteral("color: rgb(126, 0, 0)"));
            // Copied for the handler, which must not hold a reference into the item's list of
            // boxes.
            const int32_t valueId = box.ValueId;
            // clicked, unlike toggled, is not sent for a setChecked call in code.
            connect(check, &QCheckBox::clicked, this, [this, at, valueId, generation](bool checked) {
                if (generation != m_generation)
                    return;
                m_model->SetChecked(*at, valueId, checked);
                AfterEdit(at->Key);
            });
            layout->addWidget(check);
        }
        return group;
    }
    case EPropertyItemKind::Text: {
        auto* edit = new QLineEdit(item.Text);
        edit->setMaxLength(int(kTypedValueMaxLength));
        // editingFinished comes on Enter and again when the focus leaves, also when nothing was
        // typed. The comparison with the stored text drops the idle ones, and after a real edit
        // the raised generation drops the second signal.
        connect(edit, &QLineEdit::editingFinished, this, [this, at, edit, generation] {
            if (generation != m_generation || edit->text() == at->Text)
                return;
            m_model->SetText(*at, edit->text());
            AfterEdit(at->Key);
        });
        return edit;
    }
    }
    // Reached only for a kind without a case above; ChainTabOrder skips the null editor.
    return nullptr;
}

void CPropertyBizWnd::AfterEdit(bool) {
    // The editor whose signal brought us here is deleted with the trees: show them again later.
    ++m_generation;
    // Queued, so it runs after the editor's signal handler has returned. The generation was raised
    // at once, so until the rebuild the old editors change nothing more. Listeners hear of the
    // change after the trees show it, and Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ShowTrees();
            emit propertiesChanged();
        },
        Qt::QueuedConnection);
}

// Without key properties the three product buttons are disabled and the mall note is hidden.
// Downloading asks more than the other two: the model must also say that the product can be
// downloaded.
void CPropertyBizWnd::UpdateActionButtons() {
    const bool keys = m_model && m_model->HasKeyProperties();
    m_download->setEnabled(keys && m_model->CanDownloadProduct());
    m_search->setEnabled(keys);
    m_newProduct->setEnabled(keys);
    m_mallNote->setVisible(keys && IsMallSeller());
    if (!keys)
        m_download->setEnabled(false);
    Layout();
}

// ---- hints and layout -------------------------------------------------------------------------------

void CPropertyBizWnd::ShowSignConsumerHint() {
    m_hint->SetText(Str(&SStringTexts::SignConsumer));
    m_hint->show();
    m_hintShown = true;
    Layout();
}

void CPropertyBizWnd::ShowPrepayHint(int32_t kind) {
    // Stored before Layout runs, which keeps a 25-pixel line at the top free for kinds 1 to 3.
    m_prepayKind = kind;
    switch (kind) {
    case 1:
        m_hint->SetText(Str(&SStringTexts::PhonePrePayHint));
        break;
    case 2:
        m_hint->SetText(Str(&SStringTexts::BookPrePayHint));
        break;
    case 3:
        m_hint->SetText(Str(&SStringTexts::BookOnlyHint));
        break;
    // Any other kind takes the hint away, whichever text it was showing.
    default:
        m_hint->hide();
        m_hintShown = false;
        Layout();
        return;
    }
    m_hint->show();
    m_hintShown = true;
    Layout();
}

void CPropertyBizWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

// Computes each position from the current size and state, so it can be called at any time and has
// to be called after a change to what it reads: the size, batch mode, the seller's type and
// service bits, or m_prepayKind. y is the first free pixel below the rows placed so far.
void CPropertyBizWnd::Layout() {
    const int w = width();
    const int h = height();
    const bool batch = m_model && m_model->IsBatchMode();
    const bool unsigned0 = UserType() == 0 && !HasConsumerService();
    // The hint line takes 25 pixels for a prepay hint in either mode, and for the signing hint
    // only outside batch mode.
    const int row = (m_prepayKind >= 1 && m_prepayKind <= 3) || (!batch && unsigned0) ? 25 : 0;
    m_hint->setGeometry(0, 2, w, 25);
    int y = row;
    if (IsMallSeller()) {
        m_search->setGeometry(0, row + 2, 65, 22);
        m_newProduct->setGeometry(80, row + 2, 65, 22);
        y += 30;
    }
    if (batch) {
        m_sign->hide();
        m_signed->hide();
        // Batch mode puts the trees side by side. At 400 by 300 with y = 0 the key tree is 200
        // wide and 260 high; the 40 pixels below it hold the note at 260 and the download button
        // at x = 40, y = 278. The maximum with 0 keeps a very low window from giving a negative
        // height.
        m_keyTree->setGeometry(0, y, w / 2, std::max(0, h - y - 40));
        m_otherTree->setGeometry(w / 2, 0, w / 2, h);
        m_mallNote->setGeometry(w / 4 < 96 ? 0 : w / 4 - 95, h - 40, w, 18);
        // The note reaches into the other tree's half: the tree stays above it, not striped by its strip.
        m_otherTree->raise();
        m_download->setGeometry(w / 4 - 60, h - 22, 120, 22);
        return;
    }
    if (unsigned0) {
        m_sign->setGeometry(0, y + 2, 100, 22);
        m_signed->setGeometry(140, y + 2, 100, 22);
        y += 30;
    }
    // The key tree gets 4/15 of the window height, and a strip of 40 pixels separates it from the
    // other tree. For h = 300 and y = 0 the key tree ends at 80, the note stands at 80, the button
    // runs from 95 to 117, and the other tree fills 120 to 300. Rows above, with y = 55 say,
    // shorten only the other tree, to 125.
    const int m = 4 * h / 15;
    m_keyTree->setGeometry(0, y, w, m);
    m_otherTree->setGeometry(0, y + m + 40, w, std::max(0, h - m - y - 40));
    m_mallNote->setGeometry(w / 2 < 96 ? 0 : w / 2 - 95, y + m, w, 15);
    m_download->setGeometry(w / 2 - 60, y + m + 15, 120, 22);
}

// ---- standard products ------------------------------------------------------------------------------

void CPropertyBizWnd::OnDownloadStandardProduct() {
    // Outside batch mode the window only announces the wish, and whoever receives the signal
    // decides what happens. In batch mode it fetches here and drops the returned product, since
    // the trees already show what was applied.
    if (!m_model || !m_model->IsBatchMode()) {
        emit useStandardProduct();
        return;
    }
    SStandardProductRecord product;
    bool apply = false;
    FetchStandardProduct(0, product, apply);
}

// Downloads the product for the chosen key properties behind a progress dialog and applies it to
// the model and the trees. It returns true only when a product was applied and has a category;
// otherwise product and apply are left as the caller set them.
bool CPropertyBizWnd::FetchStandardProduct(uint8_t flag, SStandardProductRecord& product, bool& apply) {
    ILoginedUser* user = LoggedIn();
    IWebKissReference* service = GetWebKissReference();
    if (!m_model || !user || !service)
        return false;
    // Everything the worker needs is collected here; it touches no tree and no widget.
    const SProductDownloadRequest request = MakeProductDownloadRequest(*m_model, IsMallSeller(), flag);
    ICategories* categories = user->GetCategories();
    CUserDB* store = user->GetUserDB();
    SProductDownloadResult result;
    ProcessDlg progress(this);
    progress.SetTitle(MiscText(&SMiscTexts::DownloadSPUProcessBarTitle));
    // Capturing by reference works because RunWorker returns only after the worker has ended; for
    // the same reason result can be read below without a lock.
    const bool ran = progress.RunWorker([&](CWorkerProgress& report) {
        // The percents are fixed marks around a single call, not measured progress. Only the last
        // one, 100, is above 99 and lets the dialog be closed.
        report.SetPercent(25);
        result = DownloadStandardProduct(request, *service, *categories, *store);
        report.SetPercent(75);
        report.SetPercent(100);
    });
    const QString appName = Str(&SStringTexts::TxtDescr_MainPage_MainAppName);
    // Covers both ways to fail: the work ended by an exception, which RunWorker has already
    // reported, or it returned without success. The trees are rebuilt from the unchanged model.
    if (!ran || !result.Succeeded) {
        ShowMessageBox(this, Str(&SStringTexts::DownloadSPUError), appName);
        ShowTrees();
        return false;
    }
    if (result.Applied) {
        // The model first, then the trees, then the signals, so that a listener asking this window
        // for its properties gets the new values.
        m_model->ApplyDownloadedProduct(result.InputValues);
        ShowTrees();
        emit propertiesChanged();
        if (result.TickSaleProperties)
            emit salePropertiesChanged(result.Product.sale_props);
    } else if (IsMallSeller()) {
        ShowMessageBox(this, Str(&SStringTexts::DlgDescGotoNewProductSite),
                       Str(&SStringTexts::DlgTitleConfirmGotoNewProductSite), EMsgButtons::Ok, EMsgIcon::Question);
    }
    // A product that is not applied (none found, or one the mall seller's market cannot use) fills no
    // field of the goods either.
    if (!result.Applied || result.Product.cid == 0)
        return false;
    product = result.Product;
    // Only outside batch mode is the caller told to carry the product over to the goods.
    apply = !m_model->IsBatchMode();
    return true;
}

void CPropertyBizWnd::OnSearchProduct() {
    if (!m_model)
        return;
    ProductRecord row;
    // The row goes both ways: the category narrows the search, and the chosen product comes back
    // in it.
    row.cid = m_model->CategoryId();
    if (ShowProductSearchDialog(row, this) != QDialog::Accepted)
        return;
    m_model->ApplySearchedProduct(row);
    ShowTrees();
    // Has to follow ShowTrees, which sets this button from CanDownloadProduct and would undo an
    // earlier enabling.
    m_download->setEnabled(true);
    emit propertiesChanged();
}

void CPropertyBizWnd::OnUploadNewProduct() {
    const QString address = CategoryNewProductAddress(m_model ? m_model->CategoryId() : 0);
    if (!address.isEmpty())
        AutoLoginTicket().OpenUrlInBrowser(address);
}

void CPropertyBizWnd::OnSignConsumer() {
    const QString address = SignConsumerAddress();
    if (!address.isEmpty())
        AutoLoginTicket().OpenUrlInBrowser(address);
}

void CPropertyBizWnd::OnConsumerSigned() {
    ILoginedUser* user = LoggedIn();
    IWebKissSession* session = GetWebKissSession();
    if (!user || !session)
        return;
    // Works on a local copy that is stored only after the service has answered with success and
    // the signed bit is set, so a failed or negative answer leaves the user's data as they were.
    SUserInfo info = user->GetUserInfo();
    QString code, message, error;
    session->GetUserInfo(user->GetNick(), info, code, message);
    if (CheckServiceResult(error, code, message) != ServiceResultSuccess)
        return;
    if ((info.Is_Service_W_Shop & kSignedConsumerBit) == 0) {
        ShowMessageBox(this, Str(&SStringTexts::SignConsumer), Str(&SStringTexts::TxtDescr_MainPage_MainAppName));
        return;
    }
    // Before Layout, because HasConsumerService reads the user's data: with the old bits Layout
    // would still keep the hint line and the button row free.
    user->SetUserInfo(info);
    m_sign->hide();
    m_signed->hide();
    m_hint->hide();
    m_hintShown = false;
    Layout();
    NotifyAllGoodsChanged(nullptr);
}
