#pragma once
// The top-level category above a category, by the parent links of the member's goods store. Category
// data are downloaded, so the links may form a cycle: the walk remembers where it has been and stops
// there instead of going round for ever.

#include "common/ServiceHooks.h"

#include <cstdint>

// The last category on the walk up from `categoryId` whose parent is 0 or less (the id itself when it
// has no parent, or when the store does not know it). On a cycle, the last category before the walk
// would come back to one it has seen. Store failures raise CXException.
int64_t FindRootCategoryId(IGoodsStoreLookups& store, int64_t categoryId);
