// The address result lists: the list record, the list slot (records and the name list behind
// them), the built-in prefecture table, the start list of the 47 prefectures, the accessors of
// one entry, and the level navigation between the dictionary's and the address file's levels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qm_srch/place.h"
#include "search_coords.h"

namespace qmsrch {

inline constexpr std::size_t kListTextMax = 1023;  // bytes of a record's name or reading
inline constexpr int kListNotFound = -1;
inline constexpr int kListMissingFile = -14;
inline constexpr int kListNoMemory = -21;

// One entry of a list. banchi 0: a place; banchi set and go 0: a banchi entry; both: a go entry.
struct AddrListRecord {
    std::string placeId;  // 11 characters, empty until needed
    std::string name;     // the written name
    std::string kana;     // the reading (half-width katakana), empty unless found through it
    SearchAbsPoint point{0, 0};
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;
    std::uint16_t hasUpper = 0;
    std::uint16_t hasLower = 0;
};

// One list: its records and the name list whose i-th node is the dictionary entry behind record
// i (absent for lists that did not come from the dictionary). Owns both.
class AddrListSlot {
public:
    AddrListSlot() = default;
    AddrListSlot(const AddrListSlot&) = delete;
    AddrListSlot& operator=(const AddrListSlot&) = delete;
    AddrListSlot(AddrListSlot&& o) noexcept { *this = std::move(o); }
    AddrListSlot& operator=(AddrListSlot&& o) noexcept;
    ~AddrListSlot() { Free(); }

    // Frees both parts; the slot then has no list.
    void Free();
    // Frees the name list only.
    void FreeNames();
    // Takes a name list (freeing the one held).
    void SetNames(NlistNode* names);
    // Gives up the name list without freeing it.
    NlistNode* ReleaseNames() {
        NlistNode* n = names_;
        names_ = nullptr;
        return n;
    }
    NlistNode* names() const { return names_; }
    // Node i of the name list, or null.
    NlistNode* Node(std::size_t i) const;
    // Unlinks and frees node i of the name list (nothing when there is none).
    void RemoveNode(std::size_t i);
    // Keeps only node i of the name list.
    void KeepOnlyNode(std::size_t i);

    // A list exists once a search or level change has made one (it may hold no entry).
    bool present = false;
    std::vector<AddrListRecord> records;

private:
    NlistNode* names_ = nullptr;
};

// A row of the built-in prefecture table.
struct PrefectureRow {
    const char* placeId;
    const char* nameUtf8;
    const char* readingUtf8;  // half-width katakana
    const char* lonText;      // degrees "." minutes seconds hundredths
    const char* latText;
    std::int32_t x;
    std::int32_t y;
};
inline constexpr int kPrefectureRows = 47;
const std::array<PrefectureRow, kPrefectureRows>& PrefectureTable();
// The CP932 names of the table's rows.
const std::string& PrefectureName(int row);

// The hit limit of the dictionary searches that fill lists.
int ListSearchLimit();

// Makes the slot's name list `nodes` with one record per node holding only its name (the rest
// follows on demand). Returns the count.
int NodesAsRecords(AddrListSlot& slot, NlistNode* nodes);

// Replaces the list by the 47 prefectures. 47.
int PrefectureStartList(AddrListSlot& slot);

// The entry's place id from its node when it has none. 0; -1 no node; an error of the lookup.
int EnsurePlaceId(AddrListSlot& slot, std::size_t i);
// The display name: the name, then the banchi with "番地" and the go with "号".
int ListGetName(AddrListSlot& slot, std::size_t i, std::string& out);
// The entry's position (see the prefecture table, the centre files and the address patches).
int ListGetPoint(AddrListSlot& slot, std::size_t i, SearchAbsPoint& out);
// The reading of the entry's place id, then "<banchi>ﾊﾞﾝﾁ" and "<go>ｺﾞｳ".
int ListGetKana(AddrListSlot& slot, std::size_t i, std::string& out);
// The name of the level above (out unchanged at the top). 0 or an error.
int ListGetUpperName(AddrListSlot& slot, std::size_t i, std::string& out);
// The 22-character address id: place id, banchi in five digits, go in four, "00".
int ListGetAddressId(AddrListSlot& slot, std::size_t i, std::string& out);

// Level navigation.
int ListCheckLower(AddrListSlot& slot, std::size_t i);
int ListCheckUpper(AddrListSlot& slot, std::size_t i);
int ListCreateLower(AddrListSlot& slot, std::size_t i);
int ListCreateUpper(AddrListSlot& slot, std::size_t i);
// Resolves a banchi and go of a place record through the address search file: 0, 1, 2 or an
// error (see the record's fields after it).
int ListResolveNumber(AddrListRecord& record, std::uint16_t banchi, std::uint16_t go);

// Full-width decimal text of a number.
std::string ZenNumber(unsigned n);
// Cuts a text to the record limit on a character boundary.
std::string BoundedText(std::string_view text);

}  // namespace qmsrch
