#pragma once
// Whether the seller changed what the editor's basic data page edits: the page's values as Save would
// take them now, compared field by field with those it gave once every page had loaded the goods (or
// after the last Save). The editor asks before it closes over such changes. Pure functions; any thread.

#include "goodseditor/BasicPageValues.h"

// Whether every field the basic data page sets (the texts, choices, the property editor's values, the
// main pictures and the video) is the same in both. The sale properties and the description are the
// other pages' and are not compared here.
bool SameBasicPageEdits(const SBasicPageValues& a, const SBasicPageValues& b);
