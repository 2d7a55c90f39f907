#pragma once
// The goods a run over ticked goods takes, against the list the seller sees. The ticks are the member's
// marks for upload: they stay on goods of other groups and from earlier sessions, so a run may take goods
// the seller does not see. Before such a run starts, the seller reads how many goods it takes and how many
// of them the list does not show. UI thread only.

#include "common/MainLanguage.h"

#include <QString>

#include <cstdint>
#include <vector>

class IWorkspaceHost;

// How many of the goods (row ids) the list of the host does not show; all of them without a host or a list.
int32_t CountGoodsOutsideView(const std::vector<int64_t>& rowIds, IWorkspaceHost* host);

// The seller's go-ahead for a run over the goods: true at once when the list shows every one of them;
// otherwise the catalogue's question `text` (formatted with the number of goods and the number outside the
// list) with OK and Cancel, true on OK.
bool ConfirmGoodsOutsideView(const std::vector<int64_t>& rowIds, IWorkspaceHost* host, QString SMessageTexts::*text,
                             const QString& caption);
