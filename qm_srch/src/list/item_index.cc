// The Item family's reading index: the labels of its entries without the level above, the
// readings of the entries, the sort by reading, and the view of one row of the kana syllabary.
#include <algorithm>
#include <array>

#include "list_families.h"
#include "place_ids.h"
#include "platform/text.h"
#include "readings.h"

namespace qmsrch {
namespace {

// Labels the entries of an item list without the part they share with the level above, sorts them
// by reading and selects those of one kana row. SetItemKanaList drives this: it takes the shared
// name and reading from entry 0 through ItemUpperName, so the entries are expected to lie under
// one parent. The result is a range of item.index, given by viewOffset and viewCount. Index rows
// point into slot.records by number, so a changed list needs a rebuild, which happens when indexed
// is false or the row head is 0.
constexpr std::size_t kLabelMax = 63;

// The head is matched against the caller's rowHead. The members are digits and half-width kana,
// one byte each in CP932, so a single byte decides whether a label belongs to the row.
struct SyllabaryRow {
    unsigned head;
    const char* membersUtf8;
};
constexpr std::array<SyllabaryRow, 10> kRows{{
    {0x82A0, "1234567890ｱｧｲｨｳｩｴｪｵｫ"},
    {0x82A9, "ｶｷｸｹｺ"},
    {0x82B3, "ｻｼｽｾｿ"},
    {0x82BD, "ﾀﾁﾂｯﾃﾄ"},
    {0x82C8, "ﾅﾆﾇﾈﾉ"},
    {0x82CD, "ﾊﾋﾌﾍﾎ"},
    {0x82DC, "ﾏﾐﾑﾒﾓ"},
    {0x82E2, "ﾔｬﾕｭﾖｮ"},
    {0x82E7, "ﾗﾘﾙﾚﾛ"},
    {0x82ED, "ﾜﾝ"},
}};

// A label: cut to 63 bytes on a character boundary.
std::string Label(std::string_view s) {
    return std::string(s.substr(0, plat::Cp932CutLength(s, kLabelMax)));
}

// The reading after as many characters as `upper` has; blanks are skipped, not counted.
std::string ReadingAfter(std::string_view reading, std::string_view upper) {
    // Counts characters, not bytes: a two-byte CP932 character counts once.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < upper.size(); ++chars)
        i += plat::IsCp932LeadByte(static_cast<unsigned char>(upper[i])) ? 2 : 1;
    std::size_t at = 0;
    // Blanks go even when no characters are left to skip, so a label never starts with one. With
    // "ﾄｳｷｮｳﾄ" above, "ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ" loses six characters and the blank and leaves "ﾁﾖﾀﾞｸ".
    while (at < reading.size() && (chars > 0 || reading[at] == ' ')) {
        if (reading[at] == ' ') {
            ++at;
            continue;
        }
        at += plat::IsCp932LeadByte(static_cast<unsigned char>(reading[at])) ? 2 : 1;
        --chars;
    }
    // A lead byte at the very end can carry the position one past the text, where substr would
    // throw.
    return Label(reading.substr(std::min(at, reading.size())));
}

// Gives every entry with a place id its reading.
void LoadReadings(AddrListSlot& slot) {
    for (std::size_t i = 0; i < slot.records.size(); ++i) {
        // Entries whose id or reading can't be found are passed over. Their empty label sorts
        // first and belongs to no row.
        if (EnsurePlaceId(slot, i) != 0) continue;
        AddrListRecord& r = slot.records[i];
        if (!r.kana.empty() || r.placeId.empty()) continue;
        std::string reading;
        if (PlaceIdToReading(r.placeId, reading) == 0) r.kana = BoundedText(reading);
    }
}

}  // namespace

int ItemUpperName(AddrListSlot& slot, std::size_t i, std::string* name, std::string* reading) {
    if (name) name->clear();
    if (reading) reading->clear();
    if (i >= slot.records.size()) return kListNotFound;
    // Searches the nodes by name before going by index, which finds the right node even when
    // records and nodes are no longer in step. The first equal name decides.
    if (slot.records[i].placeId.empty() && slot.records[i].banchi == 0) {
        std::size_t k = 0;
        for (NlistNode* n = slot.names(); n; n = n->next, ++k)
            if (n->name && slot.records[i].name == n->name) {
                std::string id;
                if (NodeToPlaceId(n, id) == 0)
                    slot.records[i].placeId = id.substr(0, kPlaceIdLength);
                break;
            }
        if (slot.records[i].placeId.empty())
            if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    }
    const AddrListRecord& r = slot.records[i];
    auto readingOf = [](const std::string& id, std::string& out) {
        const int st = PlaceIdToReading(id, out);
        out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
        return st == 1 ? kListNotFound : st;
    };
    if (r.banchi != 0) {
        if (name) {
            *name = r.name;
            // For banchi 12 and go 3 the name ends in "１２番地" and the reading in "-12".
            if (r.go != 0) *name += ZenNumber(r.banchi) + plat::Sjis("番地");
        }
        if (reading) {
            if (const int st = readingOf(r.placeId, *reading); st != 0) return st;
            if (r.go != 0) *reading += "-" + std::to_string(r.banchi);
        }
        return 0;
    }
    std::string parent;
    // At the top level there is nothing above: success, with both texts empty.
    if (ParentPlaceId(r.placeId, parent) != 0) return 0;
    if (name) {
        const int st = PlaceIdToName(parent, *name);
        if (st != 0) return st == 1 ? kListNotFound : st;
    }
    if (reading)
        if (const int st = readingOf(parent, *reading); st != 0) return st;
    return 0;
}

int SetItemKanaList(ItemFamily& item, unsigned rowHead) {
    // Set first, so that the early returns leave an empty view.
    item.viewOffset = -1;
    item.viewCount = 0;
    AddrListSlot& slot = item.slot;
    if (!slot.present) return -1;
    const int count = static_cast<int>(slot.records.size());
    auto showAll = [&] {
        item.viewOffset = 0;
        item.viewCount = count;
    };
    if (!item.indexed || rowHead == 0) {
        item.index.clear();
        item.indexed = true;
        std::string upper;
        // Checked after the index is filled, so that the list can still be shown when the level
        // above has no name.
        const int st = count > 0 ? ItemUpperName(slot, 0, &upper, nullptr) : 0;
        for (std::size_t k = 0; k < slot.records.size(); ++k) {
            const std::string& n = slot.records[k].name;
            // Cuts by length without comparing: below "東京都", six bytes, "東京都千代田区" becomes "千代田区".
            // The minimum keeps substr within a name shorter than that.
            item.index.push_back(
                {Label(std::string_view(n).substr(std::min(upper.size(), n.size()))), {}, k});
        }
        if (st != 0) {
            showAll();
            return st == kListNotFound ? count : st;
        }
    }
    // Lists starting with a banchi entry aren't sorted by reading; like row head 0, they show
    // everything in index order.
    if (count == 0 || slot.records[0].banchi != 0 || rowHead == 0) {
        showAll();
        return count;
    }
    std::string upperReading;
    if (const int st = ItemUpperName(slot, 0, nullptr, &upperReading); st != 0) return st;
    LoadReadings(slot);
    for (ItemKanaRow& row : item.index)
        row.readingLabel = ReadingAfter(slot.records[row.record].kana, upperReading);
    std::stable_sort(item.index.begin(), item.index.end(),
                     [&](const ItemKanaRow& a, const ItemKanaRow& b) {
                         if (a.readingLabel != b.readingLabel)
                             return a.readingLabel < b.readingLabel;
                         const AddrListRecord& x = slot.records[a.record];
                         const AddrListRecord& y = slot.records[b.record];
                         // Equal readings are ordered by number, so banchi 2 comes before 10.
                         if (x.banchi != y.banchi) return x.banchi < y.banchi;
                         return x.go < y.go;
                     });
    const auto row = std::find_if(kRows.begin(), kRows.end(),
                                  [&](const SyllabaryRow& r) { return r.head == rowHead; });
    // An unknown row head leaves the view empty, although the index is now sorted.
    if (row == kRows.end()) return 0;
    const std::string members = plat::Sjis(row->membersUtf8);
    auto member = [&](const ItemKanaRow& r) {
        return !r.readingLabel.empty() && members.find(r.readingLabel[0]) != std::string::npos;
    };
    std::size_t first = 0;
    while (first < item.index.size() && !member(item.index[first])) ++first;
    if (first == item.index.size()) return 0;
    // The view is one offset and count, so it takes an unbroken run. For labels starting with ｱ,
    // ｶ, ｷ, ｻ and the row of ｶ, first is 1 and end is 3: offset 1, count 2.
    std::size_t end = first;
    while (end < item.index.size() && member(item.index[end])) ++end;
    item.viewOffset = static_cast<int>(first);
    item.viewCount = static_cast<int>(end - first);
    return item.viewCount;
}

}  // namespace qmsrch
