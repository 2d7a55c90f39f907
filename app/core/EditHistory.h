#pragma once
// The histories of typed and chosen values the member's settings keep (titles, categories, locations,
// find keywords): newest first, at most the GUI setting MaxHistoryOpCount entries (0 or less keeps
// none), except a history kept whole (the places the seller used). The editors and the find dialog share
// the rule; UI thread.

#include "common/GuiConfig.h"

#include <algorithm>
#include <cstddef>

enum class EHistoryLimit {
    GuiSetting,  // at most MaxHistoryOpCount entries
    None,        // every value ever added
};

// Puts the value at the front of the list and drops the oldest entries beyond the limit; a value already
// listed leaves the list as it is (the caller only selects it). True when the value was added.
template <typename List, typename Value>
bool PushHistory(List& list, const Value& value, EHistoryLimit kind = EHistoryLimit::GuiSetting) {
    if (std::find(list.begin(), list.end(), value) != list.end())
        return false;
    list.insert(list.begin(), value);
    if (kind == EHistoryLimit::None)
        return true;
    const auto limit = size_t(std::max(0, int(GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount)));
    if (size_t(list.size()) > limit)
        list.erase(list.begin() + qsizetype(limit), list.end());
    return limit > 0;
}
