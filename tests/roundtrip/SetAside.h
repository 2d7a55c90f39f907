#pragma once
// What each step of the round trip exists to change, each with its reason: the one list of what the
// comparison sets aside. Every other field the stand-in keeps for an item is compared exactly.
//
// The steps by their letter: (a) upload unchanged, (b) the goods editor's save without a change and its
// upload, (c) picture move, (d) CSV export, import and upload, (e) batch edit of the titles and upload
// (its one change, the titles' prefix, is the item it expects, not a field set aside). What the CSV import's
// filters change is set aside goods by goods where the import listed it to the seller, with what it left
// out (RoundTripFixture.h); a value they change that the import did not list is a difference.

#include "ItemCompare.h"

#include <string>

namespace roundtrip {

struct SStepSetAside {
    const char* steps;  // the letters of the steps it holds for
    SSetAside setAside;
};

inline const SStepSetAside kSetAside[] = {
    {"abcde",
     {SSetAside::EKind::Field, "modified", "the marketplace stamps every change of an item with the time it took it"}},
    {"abcde",
     {SSetAside::EKind::Field, "list_time",
      "an update that names no listing time lists the item at the update's time; the program names one for a "
      "timed listing only, whose time is compared",
      [](const nlohmann::json& before) { return !before.value("is_timing", false); }}},
    {"c",
     {SSetAside::EKind::MovedPictureAddresses, "desc",
      "the picture move puts the description's pictures of other web sites into the picture space and names them "
      "there: each changed address was not the member's and is in the picture space, every other character is "
      "compared"}},
};

// The rules of the step of that letter.
inline SCompareRules RulesOfStep(char step) {
    SCompareRules rules;
    for (const SStepSetAside& entry : kSetAside)
        if (std::string(entry.steps).find(step) != std::string::npos)
            rules.setAside.push_back(entry.setAside);
    return rules;
}

}  // namespace roundtrip
