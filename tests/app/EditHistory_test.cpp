/*
 * Checks PushHistory, which puts a new value at the front of an edit history and cuts the list to
 * a limit from the GUI configuration. A value already listed changes nothing and gives false. The
 * limit is process-wide, so a HistoryLimit object has to be alive around the calls that depend on
 * it.
 */
#include "app/core/EditHistory.h"

#include "common/GuiConfig.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Installs a GUI configuration with the history limit for the length of a test.
class HistoryLimit {
public:
    // The limit is changed in a copy, so m_saved still has the earlier values when the destructor
    // puts them back.
    explicit HistoryLimit(int32_t limit) : m_saved(GetGuiConfig()) {
        auto* gui = new CGuiConfig(*m_saved);
        gui->GoodsEditDlg.MaxHistoryOpCount = limit;
        CAutoLoadConfigIni<CGuiConfig>::instance().Reset(gui);
    }
    ~HistoryLimit() { CAutoLoadConfigIni<CGuiConfig>::instance().Reset(new CGuiConfig(*m_saved)); }

private:
    ref_ptr<CGuiConfig> m_saved;
};

TEST(EditHistory, NewestFirstCutToTheLimitAndAListedValueIsOnlySelected) {
    struct Case {
        int32_t limit;
        std::vector<const char*> pushes;
        std::vector<const char*> history;
    };
    const auto texts = [](const std::vector<const char*>& list) {
        QStringList out;
        for (const char* text : list)
            out << QString::fromUtf8(text);
        return out;
    };
    // In the second case the third push finds 甲 in the list and does not move it to the front.
    // Limits of 0 and below leave the history empty.
    const Case cases[] = {
        {3, {"甲", "乙", "丙", "丁"}, {"丁", "丙", "乙"}},
        {3, {"甲", "乙", "甲"}, {"乙", "甲"}},
        {0, {"甲", "乙"}, {}},
        {-4, {"甲"}, {}},
        {20, {"甲"}, {"甲"}},
    };
    for (const Case& c : cases) {
        HistoryLimit limit(c.limit);
        QStringList history;
        for (const QString& value : texts(c.pushes))
            PushHistory(history, value);
        EXPECT_EQ(history, texts(c.history)) << c.limit;
    }
}

TEST(EditHistory, AnOverlongStoredHistoryIsCutAtTheNextNewValueAndNumbersWorkAlike) {
    HistoryLimit limit(20);
    QStringList titles;
    for (int i = 0; i < 500; ++i)
        titles << QStringLiteral("标题%1").arg(i);
    // A listed value causes no cutting, so all 500 entries stay although the limit is 20.
    EXPECT_FALSE(PushHistory(titles, QStringLiteral("标题499")));
    EXPECT_EQ(titles.size(), 500);
    EXPECT_TRUE(PushHistory(titles, QStringLiteral("新")));
    ASSERT_EQ(titles.size(), 20);
    EXPECT_EQ(titles.front(), QStringLiteral("新"));
    // The new value takes one of the 20 places, which leaves 19 for the old ones: 标题0 to 标题18.
    EXPECT_EQ(titles.back(), QStringLiteral("标题18"));

    // A history kept whole takes every new value, whatever the limit.
    QStringList places = titles;
    EXPECT_TRUE(PushHistory(places, QStringLiteral("浙江/杭州"), EHistoryLimit::None));
    EXPECT_FALSE(PushHistory(places, QStringLiteral("新"), EHistoryLimit::None));
    EXPECT_EQ(places.size(), 21);
    EXPECT_EQ(places.front(), QStringLiteral("浙江/杭州"));

    std::vector<int64_t> categories{5, 6};
    EXPECT_TRUE(PushHistory(categories, int64_t(50012345678LL)));
    EXPECT_FALSE(PushHistory(categories, int64_t(6)));
    // 50012345678 does not fit into 32 bits, so this also shows that category numbers are not
    // narrowed on the way.
    EXPECT_EQ(categories, (std::vector<int64_t>{50012345678LL, 5, 6}));
}

}  // namespace
