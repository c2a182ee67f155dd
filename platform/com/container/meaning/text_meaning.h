// The English meaning of the controls' own error and message texts, which the tools print beside
// the Japanese text (ovcontainer, ovdemo, ovroute). A text that is not in the table has no
// meaning here: the tools then print the control's text alone rather than a guess from its code.
#pragma once

#include <string>
#include <string_view>

namespace ovtext {

// The meaning of a control's text (CP932, as the controls raise it); null when the table has
// none. A text that goes on after a known one (the range "(1-2)" after the route control's range
// text) has the known one's meaning.
const char* EnglishMeaning(std::string_view cp932);

// "TEXT (MEANING)" in UTF-8 for the console, or "TEXT" when there is no meaning; CR LF and LF
// inside the text become spaces.
std::string WithMeaning(std::string_view cp932);

}  // namespace ovtext
