/*
 * Parses one custom colour entry into its slot and colour value, rejecting any entry that breaks
 * the expected form.
 */
#include "ui/CustomColour.h"

namespace varnisk {

std::optional<CustomColour> parseCustomColour(std::string_view entry) {
    constexpr std::string_view prefix = "color";
    // Exactly 13 characters: five for the prefix, then the letter, '=' and six hex digits.
    if (entry.size() != prefix.size() + 8) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Or-ing with 0x20 lowers an ASCII capital, so the prefix matches in any case.
        if ((entry[i] | 0x20) != prefix[i]) return std::nullopt;
    }
    char letter = static_cast<char>(entry[prefix.size()] & ~0x20);
    if (letter < 'A' || letter > 'P' || entry[prefix.size() + 1] != '=') return std::nullopt;
    std::uint32_t value = 0;
    for (char ch : entry.substr(prefix.size() + 2)) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else return std::nullopt;
        // For colorB=0000FF the digits build 0xFF, and the slot is 'B' - 'A' = 1.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return CustomColour{letter - 'A', value};
}

}  // namespace varnisk
