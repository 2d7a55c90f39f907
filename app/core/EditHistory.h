#pragma once
// The histories of typed and chosen values the member's settings keep (titles, categories, locations,
// find keywords): newest first, at most the GUI setting MaxHistoryOpCount entries (0 or less keeps
// none). The editors and the find dialog share the rule; UI thread.

#include "common/GuiConfig.h"

#include <algorithm>
#include <cstddef>

// Puts the value at the front of the list and drops the oldest entries beyond the limit; a value already
// listed leaves the list as it is (the caller only selects it). True when the value was added.
template <typename List, typename Value>
bool PushHistory(List& list, const Value& value) {
    if (std::find(list.begin(), list.end(), value) != list.end())
        return false;
    const auto limit = size_t(std::max(0, int(GetGuiConfig()->GoodsEditDlg.MaxHistoryOpCount)));
    list.insert(list.begin(), value);
    if (size_t(list.size()) > limit)
        list.erase(list.begin() + qsizetype(limit), list.end());
    return limit > 0;
}
