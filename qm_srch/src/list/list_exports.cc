// The exports of the Str, BarStr and Item result-list families, the drive plan and
// SetSearchInit. Each family works on a list of its own; exceptions stop at these exports.
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "list_families.h"
#include "place_ids.h"
#include "platform/text.h"
#include "qm_srch/lists.h"
#include "search_init.h"
#include "textsearch.h"

namespace qmsrch {
namespace {

// Serves result lists by number: a call takes the current set from CurrentFamilies, checks the
// caller's index, runs the list operation inside Guard and returns a 16-bit count or status. Str
// and BarStr share one group of helpers and index their entries directly. Item rows are positions
// in a view, which ItemRecord translates to list entries through the reading index. So the caller
// sets the view with SetItemSearchKanaList after CreateItemSearchAddrList, and again after a level
// change that gave entries. StartDrivePlan switches to the second set of lists; EndDrivePlan frees
// it and switches back.
ListFamilies g_first;
ListFamilies g_second;
bool g_drivePlan = false;

// The name exports get no buffer length, so a caller's name buffer must hold this many bytes.
constexpr std::size_t kOutText = 1024;

// Saturates instead of just casting: a count of 40000 would wrap to -25536 and read as an error,
// while here it becomes 32767.
std::int16_t Result(int v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<std::int16_t>(v);
}

template <class F>
std::int16_t Guard(F&& f) {
    try {
        return Result(f());
    } catch (const std::bad_alloc&) {
        return kListNoMemory;
    }
}

// Null becomes an empty text. The scan stops one byte past kListTextMax, so a text that is too
// long still shows as longer than the limit. The view points into the caller's memory and must not
// outlive the call.
std::string_view CallerText(const char* text) {
    return text ? std::string_view(text, ::strnlen(text, kListTextMax + 1)) : std::string_view();
}

bool Valid(const AddrListSlot& slot, int i) {
    return slot.present && i >= 0 && static_cast<std::size_t>(i) < slot.records.size();
}

// The operations of the Str and BarStr families on their slot.
std::int16_t CreateList(AddrListSlot& slot, const char* text, bool checkFirst) {
    return Guard([&] {
        const int n = SearchAddressText(slot, CallerText(text));
        // The result of this check is dropped; the caller gets the number of entries the search
        // found.
        if (checkFirst && n > 0) ListCheckLower(slot, 0);
        return n;
    });
}
// An absent list gives -1, a present but empty one 0.
std::int16_t Count(const AddrListSlot& slot) {
    return slot.present ? Result(static_cast<int>(slot.records.size())) : -1;
}
std::int16_t Name(AddrListSlot& slot, int i, char* out) {
    // Emptied before the index is checked, so a refused or failed call leaves an empty text rather
    // than the previous name.
    if (out) out[0] = 0;
    if (!Valid(slot, i)) return -1;
    return Guard([&] {
        std::string name;
        const int st = ListGetName(slot, static_cast<std::size_t>(i), name);
        if (st == 0 && out) CopyBounded(name, out, kOutText);
        return st;
    });
}
std::int16_t Point(AddrListSlot& slot, int i, SrchAbsPoint* out) {
    if (!Valid(slot, i)) return -1;
    return Guard([&] {
        // Filled locally first: on an error the caller's point keeps its old value.
        SearchAbsPoint p{};
        const int st = ListGetPoint(slot, static_cast<std::size_t>(i), p);
        if (st == 0 && out) *out = {p.x, p.y};
        return st;
    });
}
template <int (*Op)(AddrListSlot&, std::size_t)>
std::int16_t Step(AddrListSlot& slot, int i) {
    if (!Valid(slot, i)) return -1;
    return Guard([&] { return Op(slot, static_cast<std::size_t>(i)); });
}

// The Item family's entry behind view index i; none when outside the view.
std::optional<std::size_t> ItemRecord(const ItemFamily& item, int i) {
    // The index is checked against the view's count, not the list's size; a dropped view has
    // offset -1 and count 0, so it has no valid row.
    if (!item.slot.present || !item.indexed || item.viewOffset < 0 || i < 0 || i >= item.viewCount)
        return std::nullopt;
    // With viewOffset 40, view index 2 is row 42 of the reading index, and that row's record is
    // the list entry.
    const std::size_t row = static_cast<std::size_t>(item.viewOffset + i);
    if (row >= item.index.size() || item.index[row].record >= item.slot.records.size())
        return std::nullopt;
    return item.index[row].record;
}

// What the reading index rests on: each entry's name, banchi and go.
struct EntryMark {
    std::string name;
    std::uint16_t banchi, go;
    bool operator==(const EntryMark&) const = default;
};
std::vector<EntryMark> Marks(const AddrListSlot& slot) {
    std::vector<EntryMark> marks;
    marks.reserve(slot.records.size());
    for (const AddrListRecord& r : slot.records) marks.push_back({r.name, r.banchi, r.go});
    return marks;
}

// An Item level change: the reading index is dropped when it gives entries. A refused change
// keeps the list and its index; one that replaced the list on its way to an error drops it, so
// that no row names an entry it was not made for.
template <int (*Op)(AddrListSlot&, std::size_t)>
std::int16_t ItemLevel(int i) {
    ItemFamily& item = CurrentFamilies().item;
    const auto rec = ItemRecord(item, i);
    if (!rec) return -1;
    return Guard([&] {
        // Copied by value before Op runs, since Op works on the same slot and may replace the
        // entries to compare with.
        const std::vector<EntryMark> before = Marks(item.slot);
        const int n = Op(item.slot, *rec);
        // A result of 0 or an error with unchanged marks leaves the view alone, so the caller's
        // row numbers still hold.
        if (n > 0 || !item.slot.present || Marks(item.slot) != before) item.DropIndex();
        return n;
    });
}
// Unlike ItemLevel, this keeps the reading index and view whatever Op returns.
template <int (*Op)(AddrListSlot&, std::size_t)>
std::int16_t ItemCheck(int i) {
    ItemFamily& item = CurrentFamilies().item;
    const auto rec = ItemRecord(item, i);
    if (!rec) return -1;
    return Guard([&] { return Op(item.slot, *rec); });
}

AddrListSlot& Str() { return CurrentFamilies().str; }
AddrListSlot& BarStr() { return CurrentFamilies().barStr; }

}  // namespace

// The set is looked up anew in each export, so a drive plan's start or end takes effect with the
// next call. A reference kept across that switch would still name the old set.
ListFamilies& CurrentFamilies() { return g_drivePlan ? g_second : g_first; }

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t CreateStrSearchAddrList(const char* text) {
    return CreateList(Str(), text, true);
}
QMSRCH_EXPORT std::int16_t FreeStrSearchAddrList() {
    Str().Free();
    return 0;
}
QMSRCH_EXPORT std::int16_t GetStrSearchCount() { return Count(Str()); }
QMSRCH_EXPORT std::int16_t GetStrSearchName(std::int16_t i, char* name) {
    return Name(Str(), i, name);
}
QMSRCH_EXPORT std::int16_t GetStrSearchPoint(std::int16_t i, SrchAbsPoint* point) {
    return Point(Str(), i, point);
}
QMSRCH_EXPORT std::int16_t CheckStrSearchUnder(std::int16_t i) {
    return Step<ListCheckLower>(Str(), i);
}
QMSRCH_EXPORT std::int16_t CheckStrSearchUpper(std::int16_t i) {
    return Step<ListCheckUpper>(Str(), i);
}
QMSRCH_EXPORT std::int16_t CreateStrSearchUnder(std::int16_t i) {
    return Step<ListCreateLower>(Str(), i);
}
QMSRCH_EXPORT std::int16_t CreateStrSearchUpper(std::int16_t i) {
    return Step<ListCreateUpper>(Str(), i);
}

// Passes false, so unlike the Str search no check of the level below entry 0 follows.
QMSRCH_EXPORT std::int16_t CreateBarStrSearchAddrList(const char* text) {
    return CreateList(BarStr(), text, false);
}
QMSRCH_EXPORT std::int16_t FreeBarStrSearchAddrList() {
    BarStr().Free();
    return 0;
}
QMSRCH_EXPORT std::int16_t GetBarStrSearchCount() { return Count(BarStr()); }
QMSRCH_EXPORT std::int16_t GetBarStrSearchName(std::int16_t i, char* name) {
    return Name(BarStr(), i, name);
}
QMSRCH_EXPORT std::int16_t GetBarStrSearchPoint(std::int16_t i, SrchAbsPoint* point) {
    return Point(BarStr(), i, point);
}
QMSRCH_EXPORT std::int16_t CheckBarStrSearchUnder(std::int16_t i) {
    return Step<ListCheckLower>(BarStr(), i);
}
QMSRCH_EXPORT std::int16_t CheckBarStrSearchUpper(std::int16_t i) {
    return Step<ListCheckUpper>(BarStr(), i);
}
QMSRCH_EXPORT std::int16_t CreateBarStrSearchUnder(std::int16_t i) {
    return Step<ListCreateLower>(BarStr(), i);
}
QMSRCH_EXPORT std::int16_t CreateBarStrSearchUpper(std::int16_t i) {
    return Step<ListCreateUpper>(BarStr(), i);
}

QMSRCH_EXPORT std::int16_t CreateItemSearchAddrList() {
    ItemFamily& item = CurrentFamilies().item;
    return Guard([&] {
        const int n = PrefectureStartList(item.slot);
        // Dropped even when the start list returns an error, because the rows were made for the
        // earlier entries.
        item.DropIndex();
        return n;
    });
}
QMSRCH_EXPORT std::int16_t FreeItemSearchAddrList() {
    ItemFamily& item = CurrentFamilies().item;
    item.slot.Free();
    // The rows hold positions in the freed records, so they go together with the list.
    item.DropIndex();
    return 0;
}
QMSRCH_EXPORT std::int16_t SetItemSearchKanaList(std::uint16_t rowHead) {
    ItemFamily& item = CurrentFamilies().item;
    return Guard([&] { return SetItemKanaList(item, rowHead); });
}
QMSRCH_EXPORT std::int16_t GetItemSearchCount() {
    const ItemFamily& item = CurrentFamilies().item;
    // This counts view rows, not list entries: right after the list is created it is 0 until
    // SetItemSearchKanaList sets a view.
    return item.slot.present ? Result(item.viewCount) : -1;
}
QMSRCH_EXPORT std::int16_t GetItemSearchName(std::int16_t i, char* name) {
    if (name) name[0] = 0;
    ItemFamily& item = CurrentFamilies().item;
    const auto rec = ItemRecord(item, i);
    if (!rec) return -1;
    return Guard([&] {
        const AddrListRecord& r = item.slot.records[*rec];
        std::string text;
        // The lowest numbered level gives the label: banchi 12 with go 3 shows the 3, banchi 12
        // with go 0 shows the 12, and banchi 0 shows the name label from the reading index.
        if (r.banchi != 0 && r.go != 0)
            text = ZenNumber(r.go) + plat::Sjis("号");
        else if (r.banchi != 0)
            text = ZenNumber(r.banchi) + plat::Sjis("番地");
        else
            text = item.index[static_cast<std::size_t>(item.viewOffset + i)].nameLabel;
        if (name) CopyBounded(text, name, kOutText);
        return 0;
    });
}
QMSRCH_EXPORT std::int16_t GetItemSearchPoint(std::int16_t i, SrchAbsPoint* point) {
    ItemFamily& item = CurrentFamilies().item;
    const auto rec = ItemRecord(item, i);
    if (!rec) return -1;
    // Point expects a list index, so the translated record is passed, not the view row i.
    return Point(item.slot, static_cast<int>(*rec), point);
}
QMSRCH_EXPORT std::int16_t CheckItemSearchUnder(std::int16_t i) {
    return ItemCheck<ListCheckLower>(i);
}
QMSRCH_EXPORT std::int16_t CheckItemSearchUpper(std::int16_t i) {
    return ItemCheck<ListCheckUpper>(i);
}
QMSRCH_EXPORT std::int16_t CreateItemSearchUnder(std::int16_t i) {
    return ItemLevel<ListCreateLower>(i);
}
QMSRCH_EXPORT std::int16_t CreateItemSearchUpper(std::int16_t i) {
    return ItemLevel<ListCreateUpper>(i);
}
QMSRCH_EXPORT std::int16_t GetItemSearchUpperName(std::int16_t i, char* name) {
    if (name) name[0] = 0;
    ItemFamily& item = CurrentFamilies().item;
    const auto rec = ItemRecord(item, i);
    if (!rec) return -1;
    return Guard([&] {
        std::string upper;
        const int st = ItemUpperName(item.slot, *rec, &upper, nullptr);
        if (st == 0 && name) CopyBounded(upper, name, kOutText);
        return st;
    });
}

QMSRCH_EXPORT std::int16_t StartDrivePlan() {
    // Drive plans do not nest: a second start is refused and leaves the running plan's lists as
    // they are.
    if (g_drivePlan) return -1;
    g_drivePlan = true;
    return 0;
}
QMSRCH_EXPORT std::int16_t EndDrivePlan() {
    if (!g_drivePlan) return -1;
    // Only the second set is freed; the lists made before the plan stay in g_first and are current
    // again once the flag is cleared.
    g_second.str.Free();
    g_second.barStr.Free();
    g_second.item.slot.Free();
    g_second.item.DropIndex();
    g_drivePlan = false;
    return 0;
}

QMSRCH_EXPORT std::int16_t SetSearchInit(const char* dataFolder, const char* mapFolder) {
    // Guard is not used because running out of memory is reported as 0 here, not as kListNoMemory.
    try {
        return static_cast<std::int16_t>(
            InitSearchFolders(CallerText(dataFolder), CallerText(mapFolder)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
