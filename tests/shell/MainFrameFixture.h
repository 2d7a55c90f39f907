/*
 * Builds a main window whose surroundings are all in the test's hands. MakeFrame passes the window
 * a setup of callbacks that read the fixture's members at each call, so a test can change clocks,
 * menu choice or login answer while the window is open. What the window asks for comes back as
 * text lines in the logs of the panes and of the recorded features, in call order. The test makes
 * the window itself after SetUp, which leaves room to prepare settings first, and TearDown drops
 * it before the things it uses.
 */
#pragma once
// The main window over the real user centre (a member registered, logged in and with its data open in the
// test process's data root), a scriptable data service, the recording UI services, panes and feature
// dialogs that record what the window asked of them, and clocks the test moves. The addresses handed to
// the browser opener are recorded; popup menus answer with the item the test chose.

#include "Network/AutoLoginTicket.h"
#include "app/core/UserConfig.h"
#include "common/MainThreadCall.h"
#include "common/widgets/ControlIds.h"
#include "shell/GoodsDetailFrameView.h"
#include "shell/MainFrame.h"
#include "shell/MainFramePanes.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/UserCenterFixture.h"
#include "tests/shell/FakeWebKiss.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

#include <memory>
#include <utility>
#include <vector>

namespace test {

// Panes that write each request into a log ("busy 1", "refresh 2 -1", ...).
class CRecordingPanes : public IMainFramePanes {
public:
    // Holds requests in call order. The getters of widgets, groups and positions, and
    // SetListServices, leave no line, so they don't disturb a comparison of the whole list.
    QStringList log;
    // Answers handed to the window as they stand; the groups are not owned here and are null until
    // a test sets them.
    IGoodsGroup* currentGroup = nullptr;
    IGoodsGroup* selectedGroup = nullptr;
    std::vector<int32_t> selectedPositions;
    QString shopCategoryNotice;

    QWidget* GetGroupTreeWidget() override { return m_tree; }
    QWidget* GetGoodsListWidget() override { return m_list; }
    CGoodsDetailFrameView* GetDetailView() override { return m_detail; }
    void FillGroupTree(ILoginedUser* user) override { log << QStringLiteral("fill ") + user->GetNick(); }
    void ClearGroupTree() override { log << QStringLiteral("clear tree"); }
    void ClearTreeCaches() override { log << QStringLiteral("clear caches"); }
    void RepaintGroupTree() override { log << QStringLiteral("repaint tree"); }
    // The position is logged as its enumerator's number, so expected lines depend on the order of
    // EGoodsPosition.
    void RefreshBuiltInGroup(EGoodsPosition position, int64_t shopCategory) override {
        log << QStringLiteral("refresh %1 %2").arg(int(position)).arg(shopCategory);
    }
    QString RebuildShopCategoryGroups() override {
        log << QStringLiteral("shop categories");
        return shopCategoryNotice;
    }
    IGoodsGroup* GetSelectedGroup() override { return selectedGroup; }
    void SelectStockGroup() override { log << QStringLiteral("select stock"); }
    IGoodsGroup* GetCurrentGroup() override { return currentGroup; }
    std::vector<int32_t> GetSelectedPositions() override { return selectedPositions; }
    void SetGoodsListBusy(bool busy) override { log << QStringLiteral("busy %1").arg(int(busy)); }
    void ResetGoodsCount() override { log << QStringLiteral("reset count"); }
    void SetCheckOfSelected(int check) override { log << QStringLiteral("check %1").arg(check); }
    void ToggleCheckOfSelected() override { log << QStringLiteral("toggle"); }
    void ClearAllChecks() override { log << QStringLiteral("clear checks"); }
    void PreviewSelected() override { log << QStringLiteral("preview"); }
    void NewGoodsFromTemplate(int64_t rowId) override { log << QStringLiteral("new from %1").arg(rowId); }
    // Reports every command as handled, whatever its id.
    bool RunListCommand(int id) override {
        log << QStringLiteral("list %1").arg(id);
        return true;
    }
    // A question, yet logged: a refresh of the window's commands can therefore add lines between
    // the requests a test looks for.
    bool IsListCommandEnabled(int id) override {
        log << QStringLiteral("enabled %1").arg(id);
        return listCommandsEnabled;
    }
    // Kept rather than logged, so a test can call the window's services as the goods list would.
    void SetListServices(const SGoodsListServices& services) override { listServices = services; }
    void RefreshColumnTexts() override { log << QStringLiteral("column texts"); }
    void ApplyDetailLanguage() override { log << QStringLiteral("detail language"); }
    void RefreshPostageTemplates() override { log << QStringLiteral("postage"); }
    void DropCachedList() override { log << QStringLiteral("drop cache"); }

    bool listCommandsEnabled = true;
    SGoodsListServices listServices;

private:
    // Created without a parent and not deleted by this class; a parent widget they are placed in
    // deletes them.
    QTreeView* m_tree = new QTreeView;
    QTableView* m_list = new QTableView;
    CGoodsDetailFrameView* m_detail = new CGoodsDetailFrameView;
};

// Feature dialogs that record their calls into the same kind of log.
struct SRecordedFeatures {
    QStringList log;
    // The answer of both upload and picture move; false also keeps the picture move from calling
    // its completion.
    bool goodsMarked = true;
    int userDataResult = 0;
    std::function<void()> beforeDataUpgrade;  // what the upgrade's check does first (a store read, say)

    // The callbacks hold a pointer to this object, so it must stay in place, neither moved nor
    // destroyed, for as long as the window may call them.
    SMainFrameFeatures Make() {
        SMainFrameFeatures features;
        features.updateData = [this](bool forced, bool ask) {
            log << QStringLiteral("update forced=%1 ask=%2").arg(int(forced)).arg(int(ask));
        };
        features.downloadGoods = [this] { log << QStringLiteral("download"); };
        features.uploadGoods = [this] {
            log << QStringLiteral("upload");
            return goodsMarked;
        };
        // Completion runs at once, inside the call and before it returns, so the window must cope
        // with being told "done" before it has the result.
        features.pictureMove = [this](std::function<void()> done) {
            log << QStringLiteral("picture move");
            if (goodsMarked)
                done();
            return goodsMarked;
        };
        features.findGoods = [this] { log << QStringLiteral("find"); };
        features.tradeManager = [this] { log << QStringLiteral("trades"); };
        features.searchDiagnosis = [this] { log << QStringLiteral("diagnosis"); };
        features.userDataInOut = [this](int mode) {
            log << QStringLiteral("data in/out %1").arg(mode);
            return userDataResult;
        };
        features.compressData = [this] { log << QStringLiteral("compress"); };
        // The line is logged before the hook runs, so whatever the hook sets off is listed after
        // "data upgrade". The check always succeeds.
        features.dataUpgrade = [this] {
            log << QStringLiteral("data upgrade");
            if (beforeDataUpgrade)
                beforeDataUpgrade();
            return true;
        };
        features.aboutBox = [this] { log << QStringLiteral("about"); };
        return features;
    }
};

class MainFrameTest : public UserCenterTest {
protected:
    void SetUp() override {
        UserCenterTest::SetUp();
        CMainThreadCallWnd::instance().Create();
        InstallWebKiss(&webKiss);
        // The run state belongs to the class, not to one window, so it would otherwise carry over
        // from an earlier test in the same process.
        CMainFrame::ResetRunState();
        programFolder = NewTempFolder();
        // WriteProgram joins folder and file name by plain concatenation and relies on this slash.
        if (!programFolder.endsWith(u'/'))
            programFolder += u'/';
        user = Open();
        // As the program's opener: the desktop's browser, which takes only http and https addresses.
        InstallBrowserOpener([this](const QString& address) {
            // Recorded before it is tried, so an address the opener refuses is in the list too,
            // while the window still gets the real result.
            opened << address;
            return OpenUrlInBrowser(address);
        });
    }
    void TearDown() override {
        // The window goes first, while its user, the fake service and the opener still exist. The
        // opener captures the fixture and is cleared before the fixture ends.
        frame.reset();
        InstallBrowserOpener({});
        InstallWebKiss(nullptr);
        UserCenterTest::TearDown();
    }

    // The window with recording panes; `features` null: the program's own (none yet).
    CMainFrame& MakeFrame(SRecordedFeatures* features = nullptr, bool dataCheck = true) {
        SMainFrameSetup setup;
        setup.dataCheck = dataCheck;
        setup.createPanes = [this] {
            auto made = std::make_unique<CRecordingPanes>();
            // The window owns the panes; this plain pointer is valid only as long as that window
            // lives.
            panes = made.get();
            return made;
        };
        // Without recorded features the setup keeps its default ones.
        if (features)
            setup.features = features->Make();
        setup.programFolder = programFolder;
        setup.localNow = [this] { return localNow; };
        setup.serverNow = [this] { return serverNow; };
        setup.tickCount = [this] { return tick; };
        // Stands in for the user's click: lists the entries of the latest menu as id and text,
        // then returns the first one whose id is popupChoice. No match gives null, as a menu
        // closed without a choice does.
        setup.runPopupMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            popupItems.clear();
            for (QAction* action : menu.actions())
                popupItems << std::make_pair(GetControlId(action), action->text());
            for (QAction* action : menu.actions()) {
                if (GetControlId(action) == popupChoice)
                    return action;
            }
            return nullptr;
        };
        // Notes the name offered, and counts as a login that failed or was cancelled unless the
        // test supplies an answer.
        setup.runLoginDialog = [this](const QString& nick) {
            loginOffered << nick;
            return loginDialog ? loginDialog() : false;
        };
        setup.refreshAdvertisement = false;
        // On a second call the new window is built before the old one is destroyed, so both exist
        // for a moment; the reference from the first call is then no longer valid.
        frame = std::make_unique<CMainFrame>(std::move(setup));
        return *frame;
    }

    CUserConfig& Settings() { return user->GetUserConfig(); }

    // A program file of the program folder, with a digest file beside it when asked (a wrong one when
    // `digestOf` differs from the contents).
    QString WriteProgram(const QString& name, const QByteArray& contents, bool withDigest,
                         const QByteArray& digestOf = QByteArray()) {
        const QString path = programFolder + name;
        WriteBytes(path, contents);
        // Replaces all permissions: the owner may read, write and run the file, which a program
        // needs to be started.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (withDigest) {
            // Tests for null, not empty: an omitted argument means the digest of the contents,
            // while QByteArray("") asks for the digest of no bytes.
            const QByteArray hashed = digestOf.isNull() ? contents : digestOf;
            // The digest file has the form sha256sum writes: lower-case hex, two blanks, the file
            // name, a line end. For "a.exe" it is "a.exe.sha256".
            WriteBytes(
                path + QStringLiteral(".sha256"),
                QCryptographicHash::hash(hashed, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + "\n");
        }
        return path;
    }

    QStringList MessageBoxTexts() const {
        QStringList texts;
        for (const SMessageBox& box : ui.messageBoxes)
            texts << box.text;
        return texts;
    }

    CFakeWebKiss webKiss;
    CRecordingUiServices ui;
    // Declared after the recorder it points to, so it is destroyed before it.
    CScopedUiServices scopedUi{&ui};
    ILoginedUser* user = nullptr;
    QString programFolder;
    // Both clocks start at the same second; a test sets one apart to give the computer a wrong
    // time.
    CTime localNow = 1900000000;  // 2030-03-17
    CTime serverNow = 1900000000;
    uint32_t tick = 100000;
    QStringList opened;
    int popupChoice = 0;
    QList<std::pair<int, QString>> popupItems;
    QStringList loginOffered;
    std::function<bool()> loginDialog;
    CRecordingPanes* panes = nullptr;
    // Declared last, so even without TearDown it would be destroyed before the members its
    // callbacks read.
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace test
