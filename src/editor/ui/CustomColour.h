#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnisk {

// A custom colour entry of the colour dialog, "colorA=BBGGRR" (six hex digits
// in 0x00BBGGRR order; the letter A..P names the slot 0..15, either case).
// nullopt when the entry is malformed. Every window's colour dialog reads the
// entries of ColourDialogRequest::customColours with it.
struct CustomColour {
    int slot = 0;
    std::uint32_t colour = 0;
};
std::optional<CustomColour> parseCustomColour(std::string_view entry);

}  // namespace varnisk
