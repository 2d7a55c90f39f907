#pragma once
// What the answers of the reference, trade and service methods share: the "fields" lists that choose
// the members of a record, the marketplace's time texts, paging arguments and the member of the
// session.

#include "sandbox/ZopMethods.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zvsandbox {

// The names of a "fields" list: comma separated, blanks and tabs around names ignored.
std::set<std::string> FieldList(const std::string& list);

// The members of a record that a fields list asks for. Names are matched after `prefix` ("orders."
// picks the members of an order); members whose name begins with '_' are the marketplace's own
// notes and never leave it. With no list (nullopt) every public member is given.
nlohmann::json SelectFields(const nlohmann::json& record, const std::optional<std::set<std::string>>& fields,
                            const std::string& prefix = std::string());

// The call's fields list, nullopt when it sends none.
std::optional<std::set<std::string>> CallFields(const ZopCall& call);

// "YYYY-MM-DD hh:mm:ss" to seconds and back, counted as if the texts were UTC so that arithmetic on
// them does not depend on the machine's zone. nullopt for a text of another form or an impossible date.
std::optional<int64_t> ParseTimeText(const std::string& text);
std::string FormatTimeText(int64_t seconds);

// A time parameter: nullopt when absent or empty, InvalidArgument when not a time text.
std::optional<std::string> TimeParam(const ZopCall& call, const std::string& name);

// A whole-number parameter within [low, high], the fallback when absent; InvalidArgument otherwise.
int64_t RangedParam(const ZopCall& call, const std::string& name, int64_t fallback, int64_t low, int64_t high);

// A comma-separated list of whole numbers (empty entries skipped); InvalidArgument on anything else or
// on more than `limit` numbers, MissingArgument when there is none.
std::vector<int64_t> IdListParam(const ZopCall& call, const std::string& name, size_t limit);

// The member of the call's session; the gateway has checked the session, so a missing member means it
// went away with a reset.
Member& CallMember(MarketState& state, const ZopCall& call);

// A list answer member: {"<entry>": [...]}, as the marketplace wraps its lists.
nlohmann::json Wrapped(const char* entry, nlohmann::json list);

}  // namespace zvsandbox
