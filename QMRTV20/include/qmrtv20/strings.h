// The route control's string table.
#pragma once

#include <string>

namespace qmrt {

inline constexpr int kIdsTypeName = 1;          // the type library's and the control's name
inline constexpr int kIdsPropPageName = 2;      // the property page class's name
inline constexpr int kIdsPropPageCaption = 200;  // the property page's caption

// The text of a string id (CP932); empty for an id the table does not hold.
std::string LoadText(int id);

}  // namespace qmrt
