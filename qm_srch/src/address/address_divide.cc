// The division export by place name: the place is looked up in the place dictionary and the
// part of the main address search file that belongs to its city or prefecture is written out.
#include <cstring>
#include <new>
#include <string>

#include "address_maintain.h"
#include "nlist.h"
#include "place_ids.h"
#include "qm_srch/address.h"
#include "qm_srch/search.h"

namespace {
constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kNameMax = 1023;
constexpr int kDivideHitLimit = 1000;
}  // namespace

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t GetAddressFileDivide(const char* name, char* path) {
    if (!name || !path) return kSrchMissingFile;
    try {
        const std::string folder(path, ::strnlen(path, kPathBuffer - 1));
        path[0] = 0;
        NlistNode* list = nullptr;
        const int st =
            WordToNlist({std::string(name, ::strnlen(name, kNameMax))}, &list, kDivideHitLimit);
        if (st == kNlistNoMemory) return kSrchNoMemory;
        if (st != kNlistOk) return kSrchMissingFile;
        std::string id;
        const int found = NodeToPlaceId(list, id);
        nlist_free(list);
        if (found != 0) return static_cast<std::int16_t>(found);
        std::string out;
        const std::int16_t r = DivideAddressFile(id, folder, out);
        CopyBounded(out, path, kPathBuffer);
        return r;
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
}
