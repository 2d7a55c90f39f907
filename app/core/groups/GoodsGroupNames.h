#pragma once
// The name a goods group is shown with, wherever the program lists groups (the group tree, the find
// dialog's scope list and the search-result groups that mirror the groups searched). UI thread only
// (it reads the active UI text catalogue).

#include <QString>

#include <utility>
#include <vector>

class IGoodsGroup;

// The built-in groups' ids and their built-in names, in the tree's order.
std::vector<std::pair<QString, QString>> GetBuiltInGoodsGroupNames();

// A protected (built-in) group: its text in the catalogue section "GoodsGroupTree" by its id; without
// one (a language pack without the section, or the built-in texts, whose section is empty), its built-in
// name when it has no stored name of its own. Any other group, and a protected one with a stored name:
// its stored name.
QString GetGoodsGroupDisplayName(const IGoodsGroup& group);
