/*
 * Takes a member from a typed or chosen name to an accepted dialog. OnOK checks the fields, takes
 * the member's lock, starts the product server login and then, by m_loginMode, runs LocalLogin or
 * ServerLogin. ServerValidation hands its result to HandleValidationResult, which keeps the user
 * info for the local login, or shows a balloon and may start a second verification that comes back
 * later through FinishTwiceVerify. Both ways end in Finish, which passes the lock to the login
 * state. The handlers share m_filling (the dialog's own edits), m_passwordEdited (typed text or
 * remembered hash) and m_busy (no nested OK).
 */
#include "shell/ValidateUserDlg.h"

#include "app/core/WebKissSession.h"
#include "app/widgets/SimpleEdit.h"
#include "app/widgets/ZVQCComboBox.h"
#include "common/AppPathes.h"
#include "common/CatalogueText.h"
#include "common/CommonConfiguration.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/PasswordHash.h"
#include "common/ServiceResult.h"
#include "common/WorkerThread.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/PPToolTip.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "database/CommonDB.h"
#include "shell/LoginChecks.h"
#include "shell/LoginState.h"
#include "shell/ProductServerLogin.h"
#include "shell/TwiceVerifyWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Runs a function object on a worker through RunWorkerThread; the UI thread keeps dispatching meanwhile.
template <class F>
void RunOnWorker(F work) {
    // The worker gets the address of `work` on this stack frame, and callers capture their own
    // locals by reference and read them right afterwards. This therefore depends on
    // RunWorkerThread returning only once the function object has finished.
    RunWorkerThread(
        [](void* data) -> uint32_t {
            (*static_cast<F*>(data))();
            return 0;
        },
        &work);
}

// The login hash remembered for the member in Common.db; empty when there is none. A list that could not
// be read raises: it is no answer that the member has none.
QString StoredLoginHash(const QString& nick) {
    try {
        CCommonDB commonDB;
        CommonUserRecord record;
        commonDB.GetUserInfo(nick, record);
        return record.Password;
    } catch (const CXException& failure) {
        // This one code means "no record" and becomes an empty hash. The bare throw passes any
        // other failure on unchanged, out through OnOK, whose scope guard still enables the button
        // again.
        if (failure.Code != QLatin1String("DBERR_GET_USERINFO"))
            throw;
        return QString();
    }
}

// The id is the only handle on the name and password labels: they have no member, and Prepare
// finds them with GetDlgItem to attach their tooltips.
QLabel* MakeLabel(QWidget* parent, int id, const QString& text) {
    auto* label = new QLabel(text, parent);
    SetControlId(label, id);
    return label;
}

}  // namespace

CValidateUserDlg::CValidateUserDlg(QWidget* parent) : QDialog(parent) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("ZanvelQuillmate - 用户登录"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // An Enter still held from the message that refused a login would send the login again with each
    // repeat: only a new press logs in.
    GuardAgainstHeldKeys(this);

    m_name = new CZVQCComboBox(this);
    SetControlId(m_name, kNameId);
    // Typed text must not enter the list by itself: items come from the user centre in Prepare or
    // from a validated login, which keeps the list in step with m_knownNicks.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumWidth(220);
    m_password = new QLineEdit(this);
    SetControlId(m_password, kPasswordId);
    m_password->setEchoMode(QLineEdit::Password);
    m_checkCodeLabel = MakeLabel(this, kCheckCodeLabelId, QStringLiteral("校验码："));
    m_checkCode = new QLineEdit(this);
    SetControlId(m_checkCode, kCheckCodeEditId);
    m_checkCode->setMaximumWidth(100);
    m_checkCodePicture = MakeLabel(this, kCheckCodePictureId, QString());
    m_checkCodePicture->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns a mouse release on the picture into a
    // request for a new one.
    m_checkCodePicture->installEventFilter(this);
    m_remember = new QCheckBox(QStringLiteral("记住密码"), this);
    SetControlId(m_remember, kRememberId);
    m_ok = new QPushButton(QStringLiteral("登录"), this);
    SetControlId(m_ok, kOkId);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancel, kCancelId);
    // Enter is handled by the dialog itself (the first empty field gets the focus).
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_status = MakeLabel(this, kStatusId, QString());
    m_status->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    m_status->setWordWrap(true);

    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->addWidget(MakeLabel(this, kNameLabelId, QStringLiteral("会员名：")), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(MakeLabel(this, kPasswordLabelId, QStringLiteral("密  码：")), 1, 0);
    grid->addWidget(m_password, 1, 1, 1, 2);
    grid->addWidget(m_checkCodeLabel, 2, 0);
    auto* codeRow = new QHBoxLayout();
    codeRow->addWidget(m_checkCode);
    codeRow->addWidget(m_checkCodePicture);
    codeRow->addStretch(1);
    grid->addLayout(codeRow, 2, 1, 1, 2);
    grid->addWidget(m_remember, 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->addLayout(grid);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    // The window follows its layout's size hint, so it grows and shrinks as the check-code row and
    // the status line are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Explicit hiding keeps these from appearing together with the dialog. The hidden state of
    // m_checkCode is also the flag that IsCheckCodeShown reads.
    m_checkCodeLabel->hide();
    m_checkCode->hide();
    m_checkCodePicture->hide();
    m_status->hide();

    connect(m_ok, &QPushButton::clicked, this, &CValidateUserDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires for setText, so the placeholder and the clearing done under m_filling
    // must not count as typing. Once set, the flag goes back to false only when OnMemberSelected
    // fills in a placeholder.
    connect(m_password, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            m_passwordEdited = true;
    });
    // textActivated also reports choosing the entry that is already shown, where the edit text
    // does not change and editTextChanged stays silent.
    connect(m_name, &QComboBox::textActivated, this, &CValidateUserDlg::OnMemberSelected);
    connect(m_name, &QComboBox::editTextChanged, this, &CValidateUserDlg::OnNameTextChanged);
    m_name->GetEdit()->installEventFilter(this);

    m_tooltip = new CPPToolTip();
    m_tooltip->setParent(this);
    m_tooltip->Create(this);
}

CValidateUserDlg::~CValidateUserDlg() = default;

void CValidateUserDlg::SetMemberName(const QString& nick) { m_presetNick = nick; }

// m_revalidation is the fixed setting, while m_loginMode moves between attempts. OnMemberSelected
// and CheckCodeCheck consult the setting before they change the mode, so a re-validation is never
// turned into a local login.
void CValidateUserDlg::SetRevalidation(bool revalidation) {
    m_revalidation = revalidation;
    m_loginMode = revalidation ? kRevalidation : kLocalLogin;
}

// An empty catalogue entry counts as missing and gives way to the built-in text.
QString CValidateUserDlg::DialogText(const QString& key, const QString& builtIn) const {
    const QString& text = GetCatalogueText(GetMainLanguage()->ValidateUserDlg, key);
    return text.isEmpty() ? builtIn : text;
}

// Call after SetMemberName and SetRevalidation, whose values choose between three cases: resuming
// a pending second verification, re-validating, or an ordinary login. Only the last fills the list
// and leaves the name editable.
void CValidateUserDlg::Prepare() {
    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->ValidateUserDlg, m_font);
    const STooltipTexts& tips = catalogue->Tooltips;
    m_tooltip->AddTool(m_name, tips.UserNickEdit);
    m_tooltip->AddTool(GetDlgItem(this, kNameLabelId), tips.UserNickEdit);
    m_tooltip->AddTool(m_password, tips.PasswordEdit);
    m_tooltip->AddTool(GetDlgItem(this, kPasswordLabelId), tips.PasswordEdit);
    m_tooltip->AddTool(m_remember, tips.RememberCheck);
    m_tooltip->AddTool(m_ok, tips.LoginOkButton);
    m_tooltip->AddTool(m_cancel, tips.LoginCancelButton);

    SLoginState& state = GetLoginState();
    // Without the flag, setting the name would run OnNameTextChanged and could ask the login
    // service about a check code before the case below is chosen.
    m_filling = true;
    m_name->setEditText(m_presetNick);
    m_filling = false;
    if (state.TwiceVerifyPending && !state.ReloginRequested) {
        m_name->setEnabled(false);
        OnMemberSelected(m_presetNick);
        // The zero timer runs OnOK from the event loop, after Prepare has finished setting the
        // hint and the focus, instead of from inside this call.
        QTimer::singleShot(0, this, &CValidateUserDlg::OnOK);
    } else if (m_loginMode == kRevalidation) {
        m_name->setEnabled(false);
    } else {
        // The flag covers the whole refill. clear() also empties the edit, and adding items to an
        // empty box can select the first of them, so the preset name is put back last.
        m_filling = true;
        m_name->clear();
        m_knownNicks.clear();
        if (IUserCenter* center = GetUserCenter())
            center->GetUserList(m_knownNicks);
        m_name->addItems(m_knownNicks);
        m_name->setEditText(m_presetNick);
        m_filling = false;
        m_name->setEnabled(true);
        if (!m_presetNick.isEmpty())
            OnMemberSelected(m_presetNick);
    }
    m_name->SetHintText(catalogue->Strings.UserNickEditDefPrompt);
    if (m_name->currentText().isEmpty())
        m_name->setFocus();
    else
        m_password->setFocus();
}

QString CValidateUserDlg::GetMemberName() const { return m_name->currentText(); }

// isHidden rather than isVisible: the latter is false for every child until the dialog itself is
// on screen, and Prepare may already have shown the row by then.
bool CValidateUserDlg::IsCheckCodeShown() const { return !m_checkCode->isHidden(); }

void CValidateUserDlg::OnMemberSelected(const QString& nick) {
    // The row has to go before CheckCodeCheck at the end, which asks the service only while it is
    // hidden. A code typed for the previous member is dropped with it.
    m_checkCodeLabel->hide();
    m_checkCode->hide();
    m_checkCodePicture->hide();
    m_checkCode->clear();
    if (!m_revalidation)
        m_loginMode = kLocalLogin;
    IUserCenter* center = GetUserCenter();
    m_filling = true;
    if (center && !nick.isEmpty() && center->IsPasswordRemembered(nick)) {
        m_remember->setChecked(true);
        // A placeholder only: the login then uses the login hash remembered for the member.
        m_password->setText(GetGuiConfig()->ValidateUserDlg.FakePassword);
        // From here CurrentPasswordHash and ServerValidation take StoredLoginHash instead of the
        // text in the field.
        m_passwordEdited = false;
    } else {
        // m_passwordEdited needs no change here: an empty password field is refused by
        // FirstEmptyField, and the first typed character sets the flag.
        m_remember->setChecked(false);
        m_password->clear();
    }
    m_filling = false;
    CheckCodeCheck();
}

void CValidateUserDlg::OnNameTextChanged(const QString& text) {
    if (m_filling)
        return;
    // Remembered until the edit loses the focus, when eventFilter queues CheckCodeCheck; this way
    // the service is not asked at each keystroke of an unknown name. With "abc" in the list,
    // typing "c" after "ab" selects that member at once, and a further "d" gives the unknown
    // "abcd", which removes abc's placeholder below.
    m_nameEdited = true;
    if (m_knownNicks.contains(text)) {
        OnMemberSelected(text);
        return;
    }
    // The placeholder of another member's remembered password must not stay with a name it does not
    // belong to; a password the member typed stays.
    if (!m_passwordEdited) {
        m_filling = true;
        m_remember->setChecked(false);
        m_password->clear();
        m_filling = false;
    }
}

void CValidateUserDlg::CheckCodeCheck() {
    // Cleared before the question is sent, so leaving the field again without a change does not
    // repeat it.
    m_nameEdited = false;
    QString nick = m_name->currentText();
    // An empty edit with a current list item stands for that item's name.
    if (nick.isEmpty() && m_name->currentIndex() >= 0)
        nick = m_name->itemText(m_name->currentIndex());
    nick = NormaliseMemberName(nick);
    if (nick.isEmpty()) {
        m_checkCodeLabel->hide();
        m_checkCode->hide();
        m_checkCodePicture->hide();
        return;
    }
    // A picture already on show is kept, since replacing it would make a code the member is typing
    // useless.
    if (IsCheckCodeShown())
        return;
    IWebKissSession* webKiss = GetWebKissSession();
    if (!webKiss)
        return;
    bool needed = false;
    {
        CWaitCursor wait;
        RunOnWorker([webKiss, nick, &needed] { needed = webKiss->IsCheckCodeNeeded(nick); });
    }
    if (needed) {
        // Only ServerValidation sends the check code, so a local login first would bypass it.
        // Re-validation goes to the service anyway and keeps its mode.
        m_loginMode = m_revalidation ? kRevalidation : kServerLogin;
        ShowCheckCode();
    }
}

void CValidateUserDlg::ShowCheckCode() {
    IWebKissSession* webKiss = GetWebKissSession();
    const QString path = CAppPathes::instance().TemporaryFolder + QStringLiteral("CheckCode.jpg");
    int32_t stored = 0;
    if (webKiss) {
        CWaitCursor wait;
        // Removing the old file first keeps a failed download from showing the previous picture as
        // if it were the new one.
        QFile::remove(path);
        RunOnWorker([webKiss, path, &stored] { stored = webKiss->GetCheckCodeImage(path); });
    }
    QPixmap picture;
    // When the download or the decoding fails, the picture is left blank but the row still
    // appears, so the next OK requires a code and a click on the label can load another picture.
    if (stored == 0 || !picture.load(path))
        picture = QPixmap();
    m_checkCodePicture->setPixmap(picture);
    if (!picture.isNull())
        m_checkCodePicture->setFixedSize(picture.size());
    const auto catalogue = GetMainLanguage();
    // Passed as a function rather than a finished point, because the window can move or change its
    // height after this call.
    const auto at = [this] { return CheckCodeBalloonPoint(); };
    m_tooltip->AddTool(m_checkCode, catalogue->Tooltips.CheckCodeEdit, at);
    m_tooltip->AddTool(m_checkCodeLabel, catalogue->Tooltips.CheckCodeEdit, at);
    m_tooltip->AddTool(m_checkCodePicture, catalogue->Tooltips.CheckCodeImage, at);
    m_checkCodeLabel->show();
    m_checkCode->show();
    m_checkCodePicture->show();
}

// Follows the order of the rows from top to bottom. Name and check code are trimmed first, so
// blanks alone count as empty; the password is not, as blanks may belong to it.
QWidget* CValidateUserDlg::FirstEmptyField() const {
    if (m_name->currentText().trimmed().isEmpty())
        return m_name;
    if (m_password->text().isEmpty())
        return m_password;
    if (IsCheckCodeShown() && m_checkCode->text().trimmed().isEmpty())
        return m_checkCode;
    return nullptr;
}

bool CValidateUserDlg::CheckInput(bool balloons) {
    const QString nick = NormaliseMemberName(m_name->currentText());
    // The normalised name is written back because the later steps read it from the control again
    // through GetMemberName, and the lock, the login and the saved settings must all use the same
    // spelling.
    if (nick != m_name->currentText()) {
        m_filling = true;
        m_name->setEditText(nick);
        m_filling = false;
    }
    const auto catalogue = GetMainLanguage();
    if (QWidget* empty = FirstEmptyField()) {
        empty->setFocus();
        if (balloons) {
            const STooltipTexts& tips = catalogue->Tooltips;
            const QString& text = empty == m_name       ? tips.UserNickEdit
                                  : empty == m_password ? tips.PasswordEdit
                                                        : tips.CheckCodeEdit;
            ShowBalloon(empty, text);
        }
        return false;
    }
    // This and the following refusals show their balloon whatever `balloons` says; that parameter
    // governs empty fields only.
    if (IsPhoneNumberName(nick)) {
        ShowBalloon(m_name, catalogue->Tooltips.UserNickPhone);
        return false;
    }
    if (IsEmailName(nick)) {
        ShowBalloon(m_name, catalogue->Tooltips.UserNickEmail);
        return false;
    }
    // Only a typed password is measured: the placeholder's length says nothing about the
    // remembered one. A password of exactly kMaxPasswordLength characters passes.
    if (m_passwordEdited && m_password->text().size() > kMaxPasswordLength) {
        ShowBalloon(m_password,
                    DialogText(QStringLiteral("PasswordTooLong"),
                               QStringLiteral("密码不能超过%1个字符，请核实后重新输入").arg(kMaxPasswordLength)));
        m_password->setFocus();
        return false;
    }
    return true;
}

QString CValidateUserDlg::CurrentPasswordHash() const {
    const QString nick = GetMemberName();
    return m_passwordEdited ? MakeLoginPasswordHash(m_password->text()) : StoredLoginHash(nick);
}

void CValidateUserDlg::OnOK() {
    // The UI thread keeps dispatching while a worker runs, so another Enter can arrive in the
    // middle of a login. Disabling the button does not stop it, because keyPressEvent calls OnOK
    // directly.
    if (m_busy)
        return;
    m_busy = true;
    m_ok->setEnabled(false);
    // Undoes both settings on each early return below and also when reading the stored hash
    // raises.
    const auto release = qScopeGuard([this] {
        m_busy = false;
        m_ok->setEnabled(true);
    });
    if (!CheckInput(true))
        return;
    const QString nick = GetMemberName();
    // Before anything of the member is read or written: the login makes the member's object and may
    // store its user info, and the instance holding the member may be in the middle of writing its stores.
    if (!HoldMemberLock(nick))
        return;
    SLoginState& state = GetLoginState();
    IWebKissSession* webKiss = GetWebKissSession();
    // The previous product server session is ended before Start below begins one for this member.
    if (webKiss)
        webKiss->LogoutProductServer();
    state.ProductServerNick = nick;
    // Kept in the login state because StartTwiceVerify and ShowTwiceVerifyWindow pass the same
    // hash to their windows, possibly after this call has returned.
    state.ProductServerPasswordHash = CurrentPasswordHash();
    CProductServerLogin::instance().Start(state.ProductServerNick, state.ProductServerPasswordHash);

    bool loggedIn = false;
    if (m_loginMode == kLocalLogin)
        loggedIn = LocalLogin();
    else
        loggedIn = ServerLogin();
    if (!loggedIn) {
        // A refused login leaves nothing of the member behind: the lock goes (a later try takes it again),
        // and with it the member's folder when this login made it and the lock file was all it held. A
        // folder that was there before is the seller's, empty or not.
        if (m_memberLock.HeldNick() == nick) {
            // Asked before Release, while the lock still describes what it made. rmdir deletes
            // only an empty folder, so one that has received other files stays. When the login
            // state holds the lock instead, as in re-validation, this block is skipped.
            const bool madeFolder = m_memberLock.MadeMemberFolder();
            m_memberLock.Release();
            if (madeFolder)
                QDir().rmdir(CAppPathes::instance().GetUserFolder(nick));
        }
        return;
    }
    state.LoggedInBefore = true;
    state.ReloginRequested = false;
    Finish();
}

bool CValidateUserDlg::LocalLogin() {
    IUserCenter* center = GetUserCenter();
    if (!center)
        return false;
    const QString nick = GetMemberName();
    int32_t status = 0;
    if (center->Login(nick, m_password->text(), m_passwordEdited, status)) {
        center->SetRememberPassword(nick, m_remember->isChecked());
        return true;
    }
    const auto catalogue = GetMainLanguage();
    QString question;
    // Only these two refusals can be settled by the login service, so only they lead to the
    // question; with any other status the attempt ends here.
    if (status == CCommonDB::kNoSuchUser)
        question = catalogue->Messages.UserNickNotSaved;
    else if (status == CCommonDB::kWrongPassword)
        question = catalogue->Messages.WrongLocalPassword;
    else
        return false;
    if (ShowMessageBox(this, question, catalogue->Strings.TxtDescr_MainPage_MainAppName, EMsgButtons::YesNo,
                       EMsgIcon::Question) != EMsgAnswer::Yes)
        return false;
    // The mode stays changed after this attempt: if the service refuses, the next OK goes straight
    // to it without asking again, until OnMemberSelected resets the mode.
    m_loginMode = kServerLogin;
    return ServerLogin();
}

bool CValidateUserDlg::ServerLogin() {
    if (!ServerValidation())
        return false;
    // In re-validation the member is already logged in locally, so the service's answer completes
    // the login.
    return m_loginMode == kRevalidation || LogInLocallyAfterServer();
}

// Runs after HandleValidationResult has succeeded, since it uses the m_userInfo filled there.
// After a second verification OnOK has already returned and released the lock, so it is taken anew
// here.
bool CValidateUserDlg::LogInLocallyAfterServer() {
    IUserCenter* center = GetUserCenter();
    if (!center)
        return false;
    const QString nick = GetMemberName();
    // The name may have changed while a second verification ran.
    if (!HoldMemberLock(nick))
        return false;
    int32_t status = 0;
    ILoginedUser* user = center->Login(nick, m_password->text(), m_passwordEdited, status);
    if (!user) {
        ShowBalloon(m_ok, GetMainLanguage()->Messages.UnknownRemoteFailure);
        return false;
    }
    user->SetUserInfo(m_userInfo);
    center->SetRememberPassword(nick, m_remember->isChecked());
    return true;
}

bool CValidateUserDlg::ServerValidation() {
    IWebKissSession* webKiss = GetWebKissSession();
    if (!webKiss)
        return false;
    const QString nick = GetMemberName();
    // Password and isHash go together: typed text is sent as text, a remembered one as its login
    // hash with isHash true. All values are read from the controls here and copied into the
    // lambda, so the worker needs no widget.
    const QString password = m_passwordEdited ? m_password->text() : StoredLoginHash(nick);
    const QString checkCode = IsCheckCodeShown() ? m_checkCode->text().trimmed() : QString();
    const bool isHash = !m_passwordEdited;
    int32_t result = LoginFailed;
    QString message;
    {
        CWaitCursor wait;
        RunOnWorker([webKiss, nick, password, checkCode, isHash, &result, &message] {
            result = webKiss->ValidateUser(nick, password, checkCode, isHash, &message);
        });
    }
    // A refused try gets a fresh picture before the reaction is shown.
    if (result != LoginOk && IsCheckCodeShown())
        ShowCheckCode();
    return HandleValidationResult(result, message);
}

bool CValidateUserDlg::HandleValidationResult(int32_t result, const QString& message) {
    SLoginState& state = GetLoginState();
    // Any other answer settles the pending verification; left set, the flag would make the next
    // Prepare lock the name and press OK by itself.
    if (result != LoginSecondVerification)
        state.TwiceVerifyPending = false;
    const auto catalogue = GetMainLanguage();
    if (result == LoginOk) {
        const QString nick = GetMemberName();
        IUserCenter* center = GetUserCenter();
        // Saved before LogInLocallyAfterServer runs, so a new member or a changed password is
        // already stored when the user centre's Login receives the same text. With the placeholder
        // there is nothing new to save.
        if (m_passwordEdited && center)
            center->SaveUserPassword(nick, m_password->text(), m_remember->isChecked());
        IWebKissSession* webKiss = GetWebKissSession();
        SUserInfo info;
        QString code;
        QString infoMessage;
        if (webKiss) {
            CWaitCursor wait;
            RunOnWorker(
                [webKiss, nick, &info, &code, &infoMessage] { webKiss->GetUserInfo(nick, info, code, infoMessage); });
        }
        QString error;
        // An accepted login still counts as failed when the user info cannot be read, because the
        // local login that follows passes it on to the user object.
        if (!webKiss || CheckServiceResult(error, code, infoMessage) != ServiceResultSuccess) {
            ShowBalloon(m_ok, catalogue->Messages.UnknownRemoteFailure);
            return false;
        }
        m_userInfo = info;
        if (!m_knownNicks.contains(nick)) {
            m_knownNicks.append(nick);
            // The nick is in m_knownNicks by now, so an unguarded text change could run
            // OnMemberSelected, which clears or replaces the password that LogInLocallyAfterServer
            // still has to read.
            m_filling = true;
            m_name->addItem(nick);
            m_name->setEditText(nick);
            m_filling = false;
        }
        // No local login follows a re-validation, so the user object already in place gets the new
        // password here, provided it belongs to the same member.
        if (m_loginMode == kRevalidation && m_passwordEdited && center) {
            ILoginedUser* user = center->GetLoginedUser();
            if (user && user->GetNick() == nick)
                user->SetPassword(m_password->text());
        }
        return true;
    }
    const SLoginReaction reaction = LoginFailureReaction(*catalogue, result, message);
    // The OK button is the default place for a reaction that names no particular field.
    QWidget* at = m_ok;
    switch (reaction.at) {
    case EBalloonAt::MemberName:
        at = m_name;
        break;
    case EBalloonAt::Password:
        at = m_password;
        break;
    case EBalloonAt::CheckCode:
        at = m_checkCode;
        break;
    case EBalloonAt::OkButton:
        break;
    }
    if (result == LoginCheckCodeNeeded)
        ShowCheckCode();
    ShowBalloon(at, reaction.text);
    // The result is still false: OnOK treats the attempt as refused and ends, while the
    // verification goes on through events and finishes the login in FinishTwiceVerify.
    if (result == LoginSecondVerification) {
        state.TwiceVerifyPending = true;
        StartTwiceVerify();
    }
    return false;
}

void CValidateUserDlg::StartTwiceVerify() {
    ITwiceVerifyWindow* hidden = GetHiddenTwiceVerifyWnd();
    if (!hidden) {
        SetStatus(GetMainLanguage()->Strings.TwiceVerifyRemoteValidationFail);
        return;
    }
    // One connection per dialog; it goes with the dialog.
    hidden->ConnectEvents(this, [this](ETwiceVerifyEvent code, bool success, int stage, const QString& token) {
        OnTwiceVerifyEvent(code, success, stage, token);
    });
    // Set before Start so that an event raised during Start already finds the dialog waiting.
    m_waitingForHidden = true;
    hidden->SetRequest(GetMemberName(), GetLoginState().ProductServerPasswordHash, 1);
    hidden->Start();
    SetStatus(GetMainLanguage()->Strings.TwiceVerifyDisgestValidationStarted);
}

void CValidateUserDlg::OnTwiceVerifyEvent(ETwiceVerifyEvent code, bool success, int stage, const QString& token) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& texts = catalogue->Strings;
    if (code == TwiceVerifyStarted) {
        SetStatus(texts.TwiceVerifyRemoteValidating);
        return;
    }
    if (stage == 0) {
        if (success) {
            SetStatus(texts.TwiceVerifyDigestValidationSuccess);
            // Clearing the flag first lets one success finish the login; later ones only change
            // the status line.
            if (m_waitingForHidden) {
                m_waitingForHidden = false;
                FinishTwiceVerify(token);
            }
            return;
        }
        if (code == TwiceVerifyTimedOut)
            SetStatus(texts.TwiceVerifyDigestValidationTimeout);
        else
            SetStatus(m_waitingForHidden ? texts.TwiceVerifyRemoteValidating : texts.TwiceVerifyDigestValidationFail);
        // Queued, so the modal window opens after this handler has returned and not inside the
        // hidden window's own callback. The flag stays set until ShowTwiceVerifyWindow takes it
        // over.
        if (m_waitingForHidden)
            QMetaObject::invokeMethod(this, &CValidateUserDlg::ShowTwiceVerifyWindow, Qt::QueuedConnection);
        return;
    }
    // These events only update the status line; the token of the member's own step is read from
    // the visible window once it closes.
    if (stage == 1) {
        if (success)
            SetStatus(texts.TwiceVerifyRemoteValidationSuccess);
        else if (code == TwiceVerifyTimedOut)
            SetStatus(texts.TwiceVerifyRemoteValidationTimeout);
        else
            SetStatus(texts.TwiceVerifyRemoteValidating);
    }
}

void CValidateUserDlg::ShowTwiceVerifyWindow() {
    // The call was queued, so a success may have finished the wait meanwhile, or a second failure
    // may have queued it twice; the cleared flag makes the later call do nothing.
    if (!m_waitingForHidden)
        return;
    SetStatus(QString());
    m_waitingForHidden = false;
    const std::unique_ptr<ITwiceVerifyWindow> visible = CreateTwiceVerifyWindow(this);
    if (visible) {
        visible->SetRequest(GetMemberName(), GetLoginState().ProductServerPasswordHash, 2);
        if (visible->DoModalResult() == TwiceVerifyModalSuccess) {
            FinishTwiceVerify(visible->GetToken());
            return;
        }
    }
    // Giving up ends a re-validation as cancelled, whereas an ordinary login stays open for
    // another try.
    if (m_revalidation)
        reject();
    else
        SetStatus(QString());
}

void CValidateUserDlg::FinishTwiceVerify(const QString& token) {
    IWebKissSession* webKiss = GetWebKissSession();
    if (!webKiss)
        return;
    const QString nick = GetMemberName();
    int32_t result = LoginFailed;
    QString message;
    {
        CWaitCursor wait;
        RunOnWorker([webKiss, nick, token, &result, &message] { result = webKiss->SafeLogin(nick, token, &message); });
    }
    // Takes the token login through the same reaction as a password login, then repeats the
    // closing steps of OnOK, which has already returned for this attempt.
    if (HandleValidationResult(result, message) && (m_loginMode == kRevalidation || LogInLocallyAfterServer())) {
        SLoginState& state = GetLoginState();
        state.LoggedInBefore = true;
        state.ReloginRequested = false;
        Finish();
        return;
    }
    SetStatus(GetMainLanguage()->Strings.TwiceVerifyRemoteValidationFail);
}

bool CValidateUserDlg::HoldMemberLock(const QString& nick) {
    if (GetLoginState().MemberLock.HeldNick() == nick)
        return true;  // the member logged in here, re-validated or logged in again
    const EMemberLockResult taken = m_memberLock.Take(nick);
    if (taken == EMemberLockResult::Taken)
        return true;
    // Nor does the dialog keep the lock of a name it had before: another instance may want that member.
    m_memberLock.Release();
    if (taken == EMemberLockResult::HeldElsewhere) {
        const auto catalogue = GetMainLanguage();
        ShowMessageBox(this, catalogue->Strings.OnlyInstance, catalogue->Strings.TxtDescr_MainPage_MainAppName,
                       EMsgButtons::Ok, EMsgIcon::Warning);
    }
    return false;
}

void CValidateUserDlg::Finish() {
    const QString nick = GetMemberName();
    if (!HoldMemberLock(nick))
        return;
    SLoginState& state = GetLoginState();
    // True when the dialog took the lock itself. For a member whose lock the login state already
    // holds, nothing is moved and that lock stays where it is.
    if (m_memberLock.HeldNick() == nick) {
        // The member logged in so far keeps its lock until the main window has closed its data.
        state.PreviousMemberLock = std::move(state.MemberLock);
        // Comes after the old lock has been moved out; in the other order it would be overwritten.
        state.MemberLock = std::move(m_memberLock);
    }
    // Written now, not only at the clean exit: after a crash the next login still offers the member.
    auto& settings = GetCommonConfigHolder();
    if (settings.Get()->Login.LastLoginUser != nick) {
        settings.Get()->Login.LastLoginUser = nick;
        settings.SaveToFile(GetCommonIniPath());
    }
    accept();
}

// An empty text hides the line, and the fixed-size layout then takes its space back.
void CValidateUserDlg::SetStatus(const QString& text) {
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

void CValidateUserDlg::ShowBalloon(QWidget* control, const QString& text) {
    const bool checkCode = control == m_checkCode || control == m_checkCodeLabel || control == m_checkCodePicture;
    // Other controls get the balloon at the middle of their lower edge: one 220 wide and 24 high
    // gives the local point (110, 24), then mapped to the screen.
    const QPoint at =
        checkCode ? CheckCodeBalloonPoint() : control->mapToGlobal(QPoint(control->width() / 2, control->height()));
    m_tooltip->ShowHelpTooltip(at, text, control);
}

QPoint CValidateUserDlg::CheckCodeBalloonPoint() const {
    // A balloon under the check code would cover "记住密码" and the login button, which the seller needs
    // next: it stands under the window, below the check code's edit.
    return mapToGlobal(QPoint(m_checkCode->x(), height()));
}

void CValidateUserDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // Enter in a field moves to the first empty one without a balloon and logs in once all are
        // filled. On the OK button it goes directly to OnOK, whose check does show balloons.
        if (focus != m_ok && focus != m_cancel) {
            if (QWidget* empty = FirstEmptyField()) {
                empty->setFocus();
                return;
            }
            OnOK();
            return;
        }
        if (focus == m_cancel)
            reject();
        else
            OnOK();
        return;
    }
    if (key == Qt::Key_F1) {
        QWidget* focus = focusWidget();
        // The tooltip is registered for the combo box, while the focus may be reported for the
        // edit inside it.
        if (focus == m_name->GetEdit())
            focus = m_name;
        if (focus && m_tooltip->HasTool(focus))
            ShowBalloon(focus, m_tooltip->GetTool(focus));
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CValidateUserDlg::eventFilter(QObject* watched, QEvent* event) {
    // Queued so that the focus change completes before the service is asked. While OK runs, focus
    // moves caused by disabled buttons or message boxes must not start a check of their own.
    if (watched == m_name->GetEdit() && event->type() == QEvent::FocusOut && m_nameEdited && !m_busy)
        QMetaObject::invokeMethod(this, &CValidateUserDlg::CheckCodeCheck, Qt::QueuedConnection);
    if (watched == m_checkCodePicture && event->type() == QEvent::MouseButtonRelease) {
        QMetaObject::invokeMethod(this, &CValidateUserDlg::ShowCheckCode, Qt::QueuedConnection);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
