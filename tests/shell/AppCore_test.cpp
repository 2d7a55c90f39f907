/*
 * Runs DownloadPickedCategory against a data service that notes how it was called and from which
 * thread, with message boxes recorded instead of shown. The service answers two scripted codes,
 * one for the properties and one for the values, and adds a message of its own when a code is not
 * "1000". The tests read the records as soon as the download returns, so both refreshes have to be
 * finished by then. One test checks the arguments and the thread, the other which failure the user
 * is told.
 */
#include "shell/AppCore.h"

#include "FakeWebKiss.h"
#include "support/widgets/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The data service of a category download: records the two refreshes and answers the scripted codes.
class CAppCoreDownloadWebKiss : public test::CFakeWebKiss {
public:
    // Record fills this by position, so the order of the fields matters. values tells the two
    // calls apart: false for properties, true for property values.
    struct SRefresh {
        bool values = false;
        int64_t categoryId = 0;
        int32_t count = 0;
        bool force = true;
        bool single = false;
        bool onWorker = false;
    };

    QString propertiesCode = QStringLiteral("1000");
    QString valuesCode = QStringLiteral("1000");
    std::vector<SRefresh> refreshes;
    // Taken when the fake is built, so build it on the thread that is to count as the UI thread.
    std::thread::id uiThread = std::this_thread::get_id();

    // The message is filled only for a code other than "1000", and differs from that of the
    // values, so a test can tell which failure was shown.
    void UpdateCategoryProperties(const int64_t* ids, int32_t count, QString& code, QString& message, bool force,
                                  bool single) override {
        Record(false, ids, count, force, single);
        code = propertiesCode;
        message = code == QStringLiteral("1000") ? QString() : QStringLiteral("属性下载失败");
    }
    void UpdatePropertyValues(const int64_t* ids, int32_t count, QString& code, QString& message, bool force,
                              bool single) override {
        Record(true, ids, count, force, single);
        code = valuesCode;
        message = code == QStringLiteral("1000") ? QString() : QStringLiteral("属性值下载失败");
    }

private:
    // An empty id list is noted as category 0 without reading ids. The list has no lock: tests
    // look at it only after the download has returned.
    void Record(bool values, const int64_t* ids, int32_t count, bool force, bool single) {
        refreshes.push_back(
            {values, count > 0 ? ids[0] : 0, count, force, single, std::this_thread::get_id() != uiThread});
    }
};

}  // namespace

TEST(AppCore, APickedCategoryHasItsPropertiesAndValuesRefreshedAloneOnAWorker) {
    test::CRecordingUiServices ui;
    // Declared after ui, so it is destroyed first and never refers to a recorder that is gone.
    CScopedUiServices scoped(&ui);
    CAppCoreDownloadWebKiss webKiss;
    DownloadPickedCategory(webKiss, 500101);
    ASSERT_EQ(webKiss.refreshes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CAppCoreDownloadWebKiss::SRefresh& refresh = webKiss.refreshes[i];
        // The order counts: index 0 is the properties, index 1 their values.
        EXPECT_EQ(refresh.values, i == 1);
        EXPECT_EQ(refresh.categoryId, 500101);
        EXPECT_EQ(refresh.count, 1);
        EXPECT_FALSE(refresh.force);
        EXPECT_TRUE(refresh.single);
        EXPECT_TRUE(refresh.onWorker);
    }
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

// The "both" case gives the two calls different codes and texts, and expects only the text of the
// properties, the call that comes first.
TEST(AppCore, AFailedCategoryDownloadIsToldWithTheFirstFailure) {
    struct {
        const char* name;
        const char* propertiesCode;
        const char* valuesCode;
        const char* text;
    } const cases[] = {
        {"properties", "code:7,subcode:", "1000", "属性下载失败"},
        {"values", "1000", "code:7,subcode:", "属性值下载失败"},
        {"both", "code:7,subcode:", "code:8,subcode:", "属性下载失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CRecordingUiServices ui;
        CScopedUiServices scoped(&ui);
        // A new fake and a new recorder for each case, so the counts below start from zero.
        CAppCoreDownloadWebKiss webKiss;
        webKiss.propertiesCode = QString::fromLatin1(c.propertiesCode);
        webKiss.valuesCode = QString::fromLatin1(c.valuesCode);
        DownloadPickedCategory(webKiss, 16);
        // A failed properties call does not stop the values call: both are made in all three
        // cases.
        EXPECT_EQ(webKiss.refreshes.size(), 2u);
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.text));
    }
}
