// The constant line and area templates and the name style record of the element style lookup.
#include "style_templates.h"

namespace {

// flags, kind, width, segment flags, dash kind, overlay width, overlay marker, overlay colour,
// colour, gap colour
constexpr LineTemplate Plain(std::uint8_t kind, std::uint8_t width = 0, std::uint8_t dash = 0) {
    return LineTemplate{0x10, kind, width, 0, dash, 0, 0, 0, 0, 0};
}
constexpr LineTemplate Overlaid(std::uint8_t width, std::uint8_t overlayWidth) {
    return LineTemplate{0x10, 3, width, 0, 0, overlayWidth, 10, 216, 0, 0};
}

// Constant-initialised, so that the templates are ready before any dynamic initialisation.
constinit LineTemplate g_lines[kLineTemplateCount] = {
    Plain(0),        // 0
    Plain(1),        // 1
    Plain(2, 4, 0),  // 2
    Plain(2, 1, 2),  // 3
    Plain(2, 2, 2),  // 4
    Plain(2, 1, 6),  // 5
    Plain(3, 3),     // 6
    Plain(3, 3),     // 7
    Plain(2, 1, 7),  // 8
    Overlaid(3, 1),  // 9
    Plain(6, 1),     // 10: draws nothing
    Overlaid(4, 2),  // 11
    Overlaid(5, 3),  // 12
    Overlaid(6, 4),  // 13
    Plain(2, 7, 0),  // 14
    Plain(2, 6, 0),  // 15
    Plain(2, 5, 0),  // 16
    Plain(2, 4, 0),  // 17
    Plain(2, 3, 0),  // 18
    Plain(2, 7, 2),  // 19
    Plain(2, 6, 2),  // 20
    Plain(2, 5, 2),  // 21
    Plain(2, 4, 2),  // 22
    Plain(2, 3, 2),  // 23
};

// kind, fill code, fill colour, pen colour, outline, shadow
AreaTemplate g_areas[kAreaTemplateCount] = {
    {1, 0, 0, 216, nullptr, nullptr},     {1, 1, 0, 27, nullptr, nullptr},
    {1, 1, 0, 216, &g_lines[0], nullptr}, {1, 0, 0, 216, &g_lines[0], &g_areas[0]},
    {1, 0, 0, 130, nullptr, nullptr},
};

NameStyle g_name = {0x8000, 0};

// Copies of the above as built, taken before the library's first use.
struct Initial {
    LineTemplate lines[kLineTemplateCount];
    AreaTemplate areas[kAreaTemplateCount];
    NameStyle name;
};
const Initial g_initial = [] {
    Initial i{};
    for (int n = 0; n < kLineTemplateCount; ++n) i.lines[n] = g_lines[n];
    for (int n = 0; n < kAreaTemplateCount; ++n) i.areas[n] = g_areas[n];
    i.name = g_name;
    return i;
}();

}  // namespace

void StyleTemplatesReset() {
    for (int n = 0; n < kLineTemplateCount; ++n) g_lines[n] = g_initial.lines[n];
    for (int n = 0; n < kAreaTemplateCount; ++n) g_areas[n] = g_initial.areas[n];
    g_name = g_initial.name;
}

LineTemplate* StyleLineTemplate(int n) {
    return n >= 0 && n < kLineTemplateCount ? &g_lines[n] : nullptr;
}

AreaTemplate* StyleAreaTemplate(int n) {
    return n >= 0 && n < kAreaTemplateCount ? &g_areas[n] : nullptr;
}

NameStyle* StyleNameRecord() { return &g_name; }
