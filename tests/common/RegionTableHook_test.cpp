/*
 * Checks that start-up passes the region sections of the language catalogue to an installed
 * builder, and that it also works when no builder is installed. The first test writes a catalogue,
 * installs a recording builder and then runs InitFoundation. The second calls BuildRegionTable
 * directly, before, during and after an installation. The builder is global state, so both tests
 * remove it at the end.
 */
#include "common/RegionTableHook.h"

#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "common/Startup.h"
#include "support/TestRoot.h"

#include <QDir>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds copies of the three maps from one call, so they can be compared after InitFoundation has
// returned.
struct BuilderCall {
    TextMap states;
    TextMap provinces;
    TextMap cities;
};

}  // namespace

TEST(RegionTableHook, StartUpHandsTheFirstCatalogueRegionMapsToTheBuilder) {
    const QString folder = CAppPathes::instance().ConfigurationsFolder;
    QDir().mkpath(folder);
    // The catalogue must be on disk before InitFoundation runs. The sections stand in the order of
    // the builder's parameters: state, province, city.
    test::WriteBytes(folder + QStringLiteral("MainLang.ini"),
                     QStringLiteral("\uFEFF[ADDRSTATE]\r\n110101=东城区\r\n[ADDRPROVINCE]\r\n110000=北京\r\n"
                                    "[ADDRCITY]\r\n110100=北京市\r\n")
                         .toUtf8());
    std::vector<BuilderCall> calls;
    InstallRegionTableBuilder([&](const TextMap& states, const TextMap& provinces, const TextMap& cities) {
        calls.push_back({states, provinces, cities});
    });

    InitFoundation();

    // One start-up must call the builder exactly once; the ASSERT also guards the calls[0]
    // accesses below.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].states, (TextMap{{QStringLiteral("110101"), QStringLiteral("东城区")}}));
    EXPECT_EQ(calls[0].provinces, (TextMap{{QStringLiteral("110000"), QStringLiteral("北京")}}));
    EXPECT_EQ(calls[0].cities, (TextMap{{QStringLiteral("110100"), QStringLiteral("北京市")}}));
    InstallRegionTableBuilder(nullptr);
}

TEST(RegionTableHook, WithoutABuilderNothingIsBuilt) {
    EXPECT_FALSE(BuildRegionTable(CMainLanguage()));
    InitFoundation();  // start-up goes on without trade management

    int built = 0;
    InstallRegionTableBuilder([&](const TextMap&, const TextMap&, const TextMap&) { ++built; });
    EXPECT_TRUE(BuildRegionTable(CMainLanguage()));
    InstallRegionTableBuilder(nullptr);
    // Installing nullptr takes the builder away again, so the count stays at 1 from the middle
    // call.
    EXPECT_FALSE(BuildRegionTable(CMainLanguage()));
    EXPECT_EQ(built, 1);
}
