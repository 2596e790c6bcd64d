// The product's own palette (light appearance); views substitute system colours in the dark appearance.
#pragma once

#include "Theme/SrgbColor.h"

namespace lumaro {

/// Constant-initialised, so each colour exists once before any thread reads it.
struct TokensColors {
    TokensColors() = delete;

    /// Window and page backgrounds.
    static constexpr SrgbColor ground{0.9569, 0.9647, 0.9608, 1};
    /// Cards and panels on the ground.
    static constexpr SrgbColor surface{1, 1, 1, 1};
    /// Main text of the probe page.
    static constexpr SrgbColor ink{0.0824, 0.1255, 0.1176, 1};
    /// Secondary text: details, captions, explanations.
    static constexpr SrgbColor inkMuted{0.2902, 0.3412, 0.3294, 1};
    /// Brand accent: header icons, selection marks, prominent button tint, probe page borders.
    static constexpr SrgbColor accent{0.0549, 0.4196, 0.4, 1};
    /// The theme's error colour.
    static constexpr SrgbColor danger{0.6078, 0.1725, 0.1725, 1};
};

} // namespace lumaro
