#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/Replay.h"

// A replay as a short text that travels in a link: packed binary (runs of repeated frames, exact 32-bit
// floats) in unpadded base64url, so it needs no escaping in a URL fragment. A code that is not one this
// game wrote, or whose values are out of range, is refused with a reason; reading never trusts a length it
// has not checked against what is left.
class DuelCode {
public:
    // Codes longer than this are refused unread.
    static constexpr std::size_t kMaxLength = 200000;

    static std::string Encode(const Replay& replay);
    static std::optional<Replay> Decode(std::string_view code, std::string& error);
};
