#pragma once
// Ordinal comparison ignoring case: code point by code point after simple upper-case mapping, with no
// culture rules (so "GAME.EXE" contains "game.exe", and nothing is folded to several characters).
#include <string_view>

namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK {

bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b);
// True when `text` contains `part`; an empty part is contained in every text.
bool ContainsOrdinalIgnoreCase(std::string_view text, std::string_view part);

}  // namespace Qx::Bridge::Client::SDKs::NetworkBoosterSDK
