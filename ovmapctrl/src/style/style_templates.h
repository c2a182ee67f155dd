// The constant style templates of the element style lookup. Their colour and fill bytes are
// rewritten by every lookup before the element is drawn, so a template handed out by a lookup
// is valid only until the next lookup.
#pragma once

#include "draw_style.h"

inline constexpr int kLineTemplateCount = 24;
inline constexpr int kAreaTemplateCount = 5;

// Line template n (0..23), area template n (0..4), and the one name style.
LineTemplate* StyleLineTemplate(int n);
AreaTemplate* StyleAreaTemplate(int n);
NameStyle* StyleNameRecord();
// The templates and the name style record as the library was loaded with them.
void StyleTemplatesReset();
