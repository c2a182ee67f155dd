// The place tree of the sample's find data.
#include "find.h"

namespace mksample {

// Walks each place's path down from the genres, reusing the levels that exist and adding the
// missing ones, then hangs the place into the last list.
std::vector<datakit::FindEntry> findEntries(const Description& d) {
    std::vector<datakit::FindEntry> genres;
    for (const FindPlace& p : d.places) {
        auto fail = [&](const std::string& what) {
            throw DescriptionError("line " + std::to_string(p.line) + ": " + what);
        };
        std::vector<datakit::FindEntry>* list = &genres;
        for (std::size_t i = 0; i < p.path.size(); ++i) {
            const bool last = i + 1 == p.path.size();
            // Looking at the first entry is enough: this check runs before each insertion, so a
            // list never becomes mixed.
            if (!list->empty() && list->front().place != last) fail("levels and places in one list");
            datakit::FindEntry* found = nullptr;
            for (datakit::FindEntry& e : *list)
                if (e.name == p.path[i]) found = &e;
            if (last) {
                if (found != nullptr) fail("a second place of the same name in one list");
                datakit::FindEntry e = datakit::findPlace(p.path[i], p.readings[i], datakit::findPosition(p.point.lon, p.point.lat));
                e.postalHigh = p.postalHigh;
                e.postalLow = p.postalLow;
                e.areaCode = p.areaCode;
                e.exchange = p.exchange;
                e.subscriber = p.subscriber;
                e.address = p.address;
                list->push_back(std::move(e));
            } else {
                if (found == nullptr) {
                    list->push_back(datakit::findLevel(p.path[i], p.readings[i]));
                    // push_back may move the entries, so the pointer is taken afresh from the
                    // list.
                    found = &list->back();
                } else if (found->reading != p.readings[i]) {
                    fail("another reading of a level named before");
                }
                // The pointer into the tree stays good during this place, because later insertions
                // go into deeper lists and do not move this one.
                list = &found->children;
            }
        }
    }
    return genres;
}

}  // namespace mksample
