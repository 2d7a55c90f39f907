#pragma once
// The login dialog: logs a member in at start-up and on re-login, and in re-validation mode renews the
// marketplace session of the member already logged in.
//
// A member known on this computer logs in locally first (the user centre checks Common.db); an unknown
// member, a differing password or a check code asked for by the login service goes to the marketplace's
// login service. A protected account passes the second verification: the hidden verification window
// tries the automatic step, then a visible one lets the member finish the page. On success the user
// centre holds the member with the user info read from the marketplace, the login state holds the
// member's lock and LastLoginUser is stored; the product server's login runs in the background.
//
// One login per member on a computer: OK takes the member's lock before the login reads or writes
// anything of the member, so a member that another instance holds gets the "only one instance" message
// whatever that instance is doing, and nothing else.
//
// Every failure keeps the dialog open with a balloon at the control concerned. Server calls run on
// workers through RunWorkerThread while the dialog keeps answering; the workers never touch a control.
// UI thread only.

#include "Network/TwiceVerifyRequest.h"
#include "app/core/UserCenter.h"
#include "shell/MemberLock.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>

class CPPToolTip;
class CZVQCComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CValidateUserDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 135;
    static constexpr int kNameId = 1001;
    static constexpr int kPasswordId = 1002;
    static constexpr int kCheckCodePictureId = 1003;
    static constexpr int kNameLabelId = 1004;
    static constexpr int kPasswordLabelId = 1005;
    static constexpr int kCheckCodeLabelId = 1006;
    static constexpr int kCheckCodeEditId = 1007;
    static constexpr int kRememberId = 1083;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kStatusId = 1626;

    // Login modes: a local login first; the login service, then a local login; the login service only.
    enum ELoginMode { kLocalLogin = 0, kServerLogin = 1, kRevalidation = 2 };

    explicit CValidateUserDlg(QWidget* parent = nullptr);
    ~CValidateUserDlg() override;

    // Before Prepare: the member name to offer, and whether the dialog re-validates the session of the
    // member logged in.
    void SetMemberName(const QString& nick);
    void SetRevalidation(bool revalidation);
    // Takes the texts, fills the member list and, when a second verification is pending, presses OK as
    // soon as the dialog runs.
    void Prepare();

    int GetLoginMode() const { return m_loginMode; }
    bool IsCheckCodeShown() const;
    bool IsPasswordEdited() const { return m_passwordEdited; }
    QString GetMemberName() const;

    CZVQCComboBox* GetNameBox() const { return m_name; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QLineEdit* GetCheckCodeEdit() const { return m_checkCode; }
    QLabel* GetCheckCodePicture() const { return m_checkCodePicture; }
    QCheckBox* GetRememberCheck() const { return m_remember; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetStatusLine() const { return m_status; }

public slots:
    // The OK button: checks the input and logs in; the dialog ends with OK only when the login succeeded.
    void OnOK();
    // A member chosen from the list, or typed exactly as the list has it.
    void OnMemberSelected(const QString& nick);
    // Asks the login service whether the member needs a check code, and shows it when so.
    void CheckCodeCheck();
    // Loads a new check-code picture and shows the check-code controls.
    void ShowCheckCode();

private:
    // A change of the hidden verification window's state: what changed, success, the stage (0 the
    // automatic certificate step, 1 the member's own) and the token.
    void OnTwiceVerifyEvent(ETwiceVerifyEvent code, bool success, int stage, const QString& token);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The input check; with `balloons` an empty field gets a balloon (OK), else only the focus (Enter).
    bool CheckInput(bool balloons);
    // The first empty field; null when all are filled.
    QWidget* FirstEmptyField() const;
    void OnNameTextChanged(const QString& text);
    bool LocalLogin();
    // Logs in through the login service; in mode 1 also locally. True when the member is logged in.
    bool ServerLogin();
    bool ServerValidation();
    // The reaction to a result of the login service; true only for 0 with the user info read.
    bool HandleValidationResult(int32_t result, const QString& message);
    bool LogInLocallyAfterServer();
    void StartTwiceVerify();
    void ShowTwiceVerifyWindow();
    void FinishTwiceVerify(const QString& token);
    // Makes sure this process holds the member's lock, the login state's or the dialog's own; shows the
    // "only one instance" message when another instance holds it. False when it is not held.
    bool HoldMemberLock(const QString& nick);
    // Hands the member's lock to the login state, stores LastLoginUser and ends the dialog with OK; stays
    // when the lock is held elsewhere or cannot be made.
    void Finish();
    // The login password hash of this OK: of the typed password, or the remembered one.
    QString CurrentPasswordHash() const;
    void SetStatus(const QString& text);
    void ShowBalloon(QWidget* control, const QString& text);
    // Where the balloons of the check code show (screen coordinates): under the window, clear of its controls.
    QPoint CheckCodeBalloonPoint() const;
    QString DialogText(const QString& key, const QString& builtIn) const;

    CZVQCComboBox* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_checkCodeLabel = nullptr;
    QLineEdit* m_checkCode = nullptr;
    QLabel* m_checkCodePicture = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
    CPPToolTip* m_tooltip = nullptr;
    std::optional<QFont> m_font;
    // The lock of the member this login is for, until the login state takes it; let go with the dialog.
    CMemberLock m_memberLock;

    QString m_presetNick;
    QStringList m_knownNicks;
    int m_loginMode = kLocalLogin;
    bool m_revalidation = false;
    bool m_passwordEdited = false;
    bool m_nameEdited = false;
    bool m_filling = false;  // the dialog itself is changing the controls
    bool m_busy = false;     // an OK is running
    bool m_waitingForHidden = false;
    SUserInfo m_userInfo;
};
