#pragma once
// A quick reader of JSON answers into the very values nlohmann::json's own parser makes of them. The
// marketplace's answers are mostly long texts (goods descriptions): this reader copies a text's plain runs
// whole where the library's lexer goes character by character.
//
// It takes only what it is sure of: strict JSON (no comments, no byte-order mark, nothing after the
// value), texts of valid UTF-8 and escapes, numbers classed as the library classes them (unsigned,
// signed, floating), nesting up to a bound. For anything else it answers false and leaves the reading to
// the library's parser, so that every text reads to the same values, or fails, as it always did.
//
// Any thread; no state.

#include <nlohmann/json_fwd.hpp>

#include <string_view>

// True with `out` holding the document's value; false (and `out` unspecified) when the text is not
// something this reader takes.
bool ReadJsonQuickly(std::string_view text, nlohmann::json& out);
