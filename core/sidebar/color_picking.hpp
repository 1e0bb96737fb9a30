// The decisions of the project edit popover's colour swatches and of the
// spectrum picker: which swatch is marked, where the picker starts, what a
// pointer position or a typed hex text means. The views only draw them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/color.hpp"
#include "core/model/project.hpp"

namespace orvane {

// Palette swatch `index` is marked while the project has no custom text at
// all (even one that does not parse) and its index modulo 10 is `index`.
[[nodiscard]] bool paletteSwatchSelected(const Project& project, int index);
// The custom swatch's disc: the custom colour when its text parses.
[[nodiscard]] std::optional<Color> customSwatchColor(const Project& project);
// Where the picker starts for the project: its custom text when present
// (nothing when that does not parse, so the values stay), else its palette
// colour's six digits.
[[nodiscard]] std::optional<HSB> syncedHSB(const Project& project);

namespace SpectrumGeometry {

inline constexpr double squareHeight = 116;
inline constexpr double hueBarHeight = 14;
inline constexpr double hueThumbRadius = 7;

struct SaturationBrightness {
    double saturation = 0;
    double brightness = 0;
    bool operator==(const SaturationBrightness&) const = default;
};

// A pointer in the square's own coordinates; outside it counts as its edge.
[[nodiscard]] SaturationBrightness pick(double x, double y, double width, double height);
// A pointer over the bar: the full width maps to 0…1.
[[nodiscard]] double pickHue(double x, double width);
// The hue thumb's centre, kept a thumb's radius inside each end.
[[nodiscard]] double hueThumbX(double hue, double width);

}  // namespace SpectrumGeometry

// What the hex field may hold: upper case, hex digits only, six at most.
[[nodiscard]] std::string filterHexText(std::string_view text);

// Return in the hex field, or the field losing focus.
struct HexCommit {
    enum class Kind {
        // The text is the current colour's: nothing is called.
        unchanged,
        // Store `values`, then report a change and its end.
        apply,
        // Not a colour: the current hex goes back into the field.
        restore,
    };
    Kind kind = Kind::unchanged;
    HSB values;
    bool operator==(const HexCommit&) const = default;
};
[[nodiscard]] HexCommit commitHexText(std::string_view text, std::string_view currentHex);

}  // namespace orvane
