// The route control's string table.
#include "qmrtv20/strings.h"

#include "platform/text.h"

namespace qmrt {

// Maps the ids of the type name and the property page's texts to strings; an unknown id gives an
// empty string.
std::string LoadText(int id) {
    switch (id) {
        case kIdsTypeName: return plat::Sjis("Orvandel Route Control V20");
        case kIdsPropPageName: return plat::Sjis("QMRT20 Property Page");
        case kIdsPropPageCaption: return plat::Sjis("General");
        default: return {};
    }
}

}  // namespace qmrt
