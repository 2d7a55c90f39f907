/*
 * Answers from plain public fields that a test fills in, and keeps two kinds of records: atomic
 * counters for calls whose number is enough, and argument lists behind one mutex, handed out as
 * copies. The script fields themselves have no guard, so set them before a worker starts calling.
 * Three codes carry the meaning: "1000" is success, "27" a session error, and "1001", the usual
 * answer of the unscripted calls, is neither. Many of those calls set only the code and leave the
 * other outputs as the caller passed them.
 */
#pragma once
// A scriptable data service for the login tests: the session calls answer what the test set and record
// what they were asked; everything else answers as an empty marketplace would. Workers call it, so the
// records are guarded. Header only, so that other suites (the screens) can use it too.

#include "app/core/WebKiss.h"
#include "common/XException.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace test {

// The arguments of one ValidateUser call, filled by position there, so keep the order of the
// fields in step with it.
struct SValidateCall {
    QString nick;
    QString password;
    QString checkCode;
    bool passwordIsHash = false;
};

// Suites that need more than the script offers derive from this and override single calls, as the
// category download test does with its two refreshes.
class CFakeWebKiss : public IWebKiss {
public:
    // ---- the script ----
    int32_t validateResult = 0;
    // Handed out with every ValidateUser answer, whatever validateResult is.
    QString validateMessage;
    // Independent of checkCodePicture: a test can ask for a check code and still have no picture
    // to show.
    bool checkCodeNeeded = false;
    // The picture GetCheckCodeImage stores; empty: it stores none.
    QByteArray checkCodePicture;
    // The defaults of the three results are all 0; SafeLogin returns this one unchanged for any
    // token.
    int32_t safeLoginResult = 0;
    // With a code other than "1000", GetUserInfo leaves the caller's info untouched.
    QString userInfoCode = QStringLiteral("1000");
    int32_t productServerResult = 0;
    // When set, the registration throws a CXException after it has been counted.
    bool failRegisterNotifyHandler = false;

    // ---- what was asked ----
    std::vector<SValidateCall> ValidateCalls() const {
        // The copy is made under the lock, so a test can walk through it while a worker adds more
        // calls.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_validateCalls;
    }
    QStringList SafeLoginTokens() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_safeLoginTokens;
    }
    // Workers raise these without taking m_lock. Each is raised before the outcome is decided, so
    // failed calls count too.
    std::atomic<int> checkCodeQuestions{0};
    std::atomic<int> checkCodePictures{0};
    std::atomic<int> userInfoReads{0};
    std::atomic<int> productServerLogouts{0};
    std::atomic<int> notifyHandlerRegistrations{0};

    // Together with the next test this sorts the codes: "1001" is neither a success nor a session
    // error, so callers see an ordinary failure.
    bool IsSuccessCode(const QString& code) override { return code == QStringLiteral("1000"); }
    bool IsSessionErrorCode(const QString& code) override { return code == QStringLiteral("27"); }
    // Only the logouts are counted; a login to the product server leaves no record.
    int32_t LoginProductServer(const QString&, const QString&) override { return productServerResult; }
    int32_t LogoutProductServer() override {
        ++productServerLogouts;
        return 0;
    }
    // The nick is not looked at: the scripted answer is the same for every user.
    bool IsCheckCodeNeeded(const QString&) override {
        ++checkCodeQuestions;
        return checkCodeNeeded;
    }
    int32_t ValidateUser(const QString& nick, const QString& password, const QString& checkCode, bool passwordIsHash,
                         QString* message) override {
        // One lock covers the record and the answer. The call is recorded even when validateResult
        // scripts a refusal.
        std::lock_guard<std::mutex> guard(m_lock);
        m_validateCalls.push_back({nick, password, checkCode, passwordIsHash});
        // The message is optional here and in SafeLogin; a null pointer is skipped.
        if (message)
            *message = validateMessage;
        return validateResult;
    }
    int32_t SafeLogin(const QString&, const QString& token, QString* message) override {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the token is kept, in the order of the calls; the first argument is dropped.
        m_safeLoginTokens.append(token);
        if (message)
            message->clear();
        return safeLoginResult;
    }
    // The reply repeats the nick that was asked for, with a fixed id and picture count, so a test
    // can expect exact values after a successful read.
    void GetUserInfo(const QString& nick, SUserInfo& info, QString& code, QString& message) override {
        ++userInfoReads;
        code = userInfoCode;
        message.clear();
        if (code == QStringLiteral("1000")) {
            info.UserName = nick;
            info.UserId = QStringLiteral("8800123");
            info.PicCount = 7;
        }
    }
    // Return values: 1 with the picture in the file, 0 when none is scripted or the file can't be
    // opened. Opening for writing empties a file that already exists, so an older picture does not
    // linger. With no picture scripted the file is not touched at all.
    int32_t GetCheckCodeImage(const QString& filePath) override {
        ++checkCodePictures;
        if (checkCodePicture.isEmpty())
            return 0;
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(checkCodePicture);
        return 1;
    }
    void GetServerTime(QString& serverTime, QString& code, QString& message) override {
        // A fixed time, so that no result depends on the clock of the machine running the tests.
        serverTime = QStringLiteral("2026-12-15 10:00:00");
        code = QStringLiteral("1000");
        message.clear();
    }
    // An empty list with a total of 0 and a success code: the shop was read and has no goods,
    // which is not the same as a failed read.
    void GetGoodsList(const QString&, const QString&, int32_t, CTime, CTime, const QString&,
                      std::vector<ZopItemIdRecord>& items, int32_t& total, QString& code, QString&) override {
        items.clear();
        total = 0;
        code = QStringLiteral("1000");
    }
    // Only the code is set. The goods record and its lists stay as the caller passed them, so
    // check the code before using them.
    void DownloadGoods(const QString&, int64_t, SGoodsRecord&, std::vector<SPicUnit>&, std::vector<SSkuUnit>&,
                       std::vector<SVideoUnit>&, QString&, QString& code, QString&, bool) override {
        code = QStringLiteral("1001");
    }
    int32_t DownloadImage(const QString&, const QString&) override { return 0; }
    int32_t DownloadFile(const QString&, const QString&) override { return 0; }
    // The suite id is cleared although the call fails, so no earlier value stays behind.
    void GetSuites(const QString&, int32_t& suiteId, QString& code, QString&) override {
        suiteId = 0;
        code = QStringLiteral("1001");
    }
    // Fails for new and changed goods alike, as UpdateGoods does, and changes nothing in the
    // record it was given.
    void UploadGoods(int64_t, SGoodsRecord&, QString& code, QString&, const QString& = QString(),
                     const SGoodsRecord* = nullptr) override {
        code = QStringLiteral("1001");
    }
    void UpdateGoods(const SGoodsRecord&, QString& code, QString&) override { code = QStringLiteral("1001"); }
    std::optional<SGoodsRecord> ReadBackPublished(const SGoodsSnapshot&) override { return std::nullopt; }
    std::vector<SOpenAdd> SettleOpenAdds() override { return {}; }
    void CheckVideoService(bool& available) override { available = false; }
    void CheckFlashService(bool& available) override { available = false; }
    void CheckPictureSpaceService(bool& available) override { available = false; }
    // Counted first, then the scripted failure is thrown, so a test can see that the registration
    // was tried even when it failed.
    void RegisterZopNotifyHandler() override {
        ++notifyHandlerRegistrations;
        if (failRegisterNotifyHandler)
            CXException(QStringLiteral(__FILE__), __LINE__)
                .Throw(QStringLiteral("DBERR_OPEN_DB"), QString(), QStringLiteral("the store cannot be read"));
    }
    bool GetNumberIds(const QString&) override { return false; }
    // Failure shows twice, in the return value and in the code; GetInventoryItems answers the same
    // way.
    bool GetOnsaleItems(QString& code) override {
        code = QStringLiteral("1001");
        return false;
    }
    bool GetInventoryItems(QString& code) override {
        code = QStringLiteral("1001");
        return false;
    }
    // Every category is its own root, so no category tree is needed.
    int64_t GetRootCategoryId(IGoodsStoreLookups*, int64_t categoryId) override { return categoryId; }
    void UploadPictureToSpace(const ZopSpaceUploadRequest&, int64_t&, QString&, int64_t&, QString& code,
                              QString&) override {
        code = QStringLiteral("1001");
    }
    void DeleteSpacePictures(const QString&, QString& code, QString&) override { code = QStringLiteral("1001"); }
    void GetPictureSpaceInfo(const QString&, int64_t&, int64_t&, QString& code, QString&) override {
        code = QStringLiteral("1001");
    }
    void GetPictureCategories(std::vector<ZopPictureCategoryRecord>&, QString& code, QString&) override {
        code = QStringLiteral("1001");
    }
    // False comes with a failure code, so it does not mean that the picture was found.
    bool IsPictureDeleted(const QString&, QString& code, QString&) override {
        code = QStringLiteral("1001");
        return false;
    }
    void DownloadTrades(const QString&, const QString&, std::vector<STradeSummary>&, QString& code, QString&) override {
        code = QStringLiteral("1001");
    }
    void GetTradeFullInfo(const QString&, CTradeInfo&, QString& code, QString&) override {
        code = QStringLiteral("1001");
    }
    void GetLogisticsCompanies(std::vector<LogisticsCompanyRecord>&, QString& code, QString&) override {
        code = QStringLiteral("1001");
    }
    // Returns a default-made result and never runs the callback, so code waiting for that callback
    // sees nothing happen.
    STradeSent SendTradeOnce(const STradeChange&, bool, const std::function<void()>&) override { return {}; }
    void StoreTradeDone(const STradeChange&, const STradeSent&) override {}
    void UpdateCategories(QString& code, QString&, bool) override { code = QStringLiteral("1001"); }
    void UpdateShopCategories(QString& code, QString&, bool) override { code = QStringLiteral("1001"); }
    void UpdatePostPages(QString& code, QString&, bool) override { code = QStringLiteral("1001"); }
    // Neither refresh reads the id array, so a null pointer with any count does no harm here.
    void UpdateCategoryProperties(const int64_t*, int32_t, QString& code, QString&, bool, bool) override {
        code = QStringLiteral("1001");
    }
    void UpdatePropertyValues(const int64_t*, int32_t, QString& code, QString&, bool, bool) override {
        code = QStringLiteral("1001");
    }
    // found is cleared as well as the code being a failure, so a caller that looks at only one of
    // them still sees no product.
    void GetProduct(int64_t, const QString&, uint8_t, bool& found, SStandardProductRecord&, QString& code,
                    QString&) override {
        found = false;
        code = QStringLiteral("1001");
    }
    // Neither the list nor the total is written: a caller that reads them after the failure gets
    // its own starting values.
    void SearchProducts(int64_t, const QString&, const QString&, int32_t, int32_t, int32_t, std::vector<ProductRecord>&,
                        int64_t&, QString& code, QString&) override {
        code = QStringLiteral("1001");
    }
    void GetProductById(int64_t, ProductRecord&, QString& code, QString&) override { code = QStringLiteral("1001"); }

private:
    // Mutable, because the const getters lock it too.
    mutable std::mutex m_lock;
    std::vector<SValidateCall> m_validateCalls;
    QStringList m_safeLoginTokens;
};

}  // namespace test
