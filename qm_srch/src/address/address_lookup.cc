// Address positions from the main address search file: GetAddressPos, GetAddressPosUnder,
// GetCodeUnder and FreeAddress. Every call opens the file, reads what it needs and closes it.
#include <cstring>
#include <vector>

#include "address_file.h"
#include "global_block.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// The entry where a search of an ascending table for `number` stops: the equal one, else the
// first greater one, else the last. False when the table is empty.
template <class Entry, class Number>
const Entry* SearchAscending(const std::vector<Entry>& table, Number Entry::*field, std::uint16_t number,
                             bool& found) {
    found = false;
    for (const Entry& e : table) {
        if (e.*field == number) {
            found = true;
            return &e;
        }
        // Stopping here relies on the ascending order: in a table of 3, 5, 9 a search for 6 ends
        // at 9 with `found` still false.
        if (e.*field > number) return &e;
    }
    // A number above the whole table gets the last entry, so 12 also gives 9. The result points
    // into `table` and is good only while that vector is unchanged.
    return table.empty() ? nullptr : &table.back();
}

// Opens the main file and reads the banchi table of the block of `code`.
std::int16_t OpenBlock(AshFile& file, const AddressCode& code, std::vector<AshBanchiEntry>& banchis) {
    if (const auto st = file.Open(AshMainPath(AddressDataFolder())); st != 0) return st;
    std::uint32_t banchiTable = 0;
    if (const auto st = AshFindBlock(file, code, banchiTable); st != 0) return st;
    return file.ReadBanchiTable(banchiTable, banchis);
}

// Frees the records first and the list last, because the list block holds the only handles to
// them. A null list is accepted.
void FreeList(plat::HGLOBAL list) {
    if (!list) return;
    auto* handles = static_cast<plat::HGLOBAL*>(GlobalBlockLock(list));
    if (handles) {
        // The walk ends at the first null handle or at the end of the block, so a list that was
        // filled only in part can be freed too.
        const std::size_t slots = GlobalBlockSize(list) / sizeof(plat::HGLOBAL);
        for (std::size_t i = 0; i < slots && handles[i]; ++i) GlobalBlockFree(handles[i]);
    }
    GlobalBlockUnlock(list);
    GlobalBlockFree(list);
}

// A banchi record of `banchi` with the entries of its go table.
std::int16_t MakeBanchiRecord(AshFile& file, const AshBanchiEntry& banchi, plat::HGLOBAL& record) {
    record = nullptr;
    std::vector<AshGoEntry> goes;
    if (const auto st = file.ReadGoTable(banchi.offset, goes); st != 0) return st;
    // An empty go table still gets room for one entry, while goCount stays 0.
    const std::size_t slots = goes.empty() ? 1 : goes.size();
    record = GlobalBlockAlloc(offsetof(BanchiRecord, goes) + sizeof(GoEntry) * slots);
    if (!record) return kSrchNoMemory;
    auto* r = static_cast<BanchiRecord*>(GlobalBlockLock(record));
    r->banchi = banchi.banchi;
    r->goTableOffset = banchi.offset;
    r->goCount = static_cast<std::uint16_t>(goes.size());
    // Entries are copied bytewise from the offset of `goes`, the same layout the allocation size
    // was computed from.
    auto* out = reinterpret_cast<std::uint8_t*>(r) + offsetof(BanchiRecord, goes);
    for (std::size_t i = 0; i < goes.size(); ++i) {
        GoEntry e{};
        e.go = goes[i].go;
        e.point = goes[i].point;
        e.zero = 0;
        e.lastByte = goes[i].last;
        std::memcpy(out + i * sizeof e, &e, sizeof e);
    }
    GlobalBlockUnlock(record);
    return 0;
}

// Writes the nearest position even when the status reports a miss. With banchis 5 and 9, a search
// for 7 uses the go table of 9, fills `out` and returns kSrchBanchiNotFound.
std::int16_t AddressPos(const AddressCode& code, std::uint16_t banchi, std::uint16_t go, AddrMeshPoint& out) {
    AshFile file;
    std::vector<AshBanchiEntry> banchis;
    if (const auto st = OpenBlock(file, code, banchis); st != 0) return st;
    bool banchiFound = false;
    const AshBanchiEntry* b = SearchAscending(banchis, &AshBanchiEntry::banchi, banchi, banchiFound);
    // Null comes back only for an empty table, so here there is no nearest entry to fall back on.
    if (!b) return kSrchNotFound;
    std::vector<AshGoEntry> goes;
    if (const auto st = file.ReadGoTable(b->offset, goes); st != 0) return st;
    bool goFound = false;
    const AshGoEntry* g = SearchAscending(goes, &AshGoEntry::go, go, goFound);
    if (!g) return kSrchNotFound;
    out = g->point;
    // A missing banchi is reported ahead of a missing go, since the go was then searched under a
    // neighbouring banchi.
    if (!banchiFound) return kSrchBanchiNotFound;
    // A go of 0 asks for no particular go: the search stops at the first entry of the ascending
    // table and counts as a success.
    return goFound || go == 0 ? kSrchOk : kSrchGoNotFound;
}

// Builds a list with one record per banchi. Banchi 0 selects the whole block; another number must
// match exactly, without the nearest-entry fallback of AddressPos.
std::int16_t AddressPosUnder(const AddressCode& code, std::uint16_t banchi, plat::HGLOBAL& list,
                             std::uint32_t& count) {
    AshFile file;
    std::vector<AshBanchiEntry> banchis;
    if (const auto st = OpenBlock(file, code, banchis); st != 0) return st;
    if (banchi != 0) {
        bool found = false;
        const AshBanchiEntry* b = SearchAscending(banchis, &AshBanchiEntry::banchi, banchi, found);
        if (!found) return kSrchNotFound;
        // `b` points into `banchis`; the braces copy the entry out before the assignment replaces
        // the contents.
        banchis = {*b};
    }
    if (banchis.empty()) return kSrchNotFound;
    // The extra slot is for the null that ends the list. Nothing here writes it, so the code
    // depends on the block coming zero-filled.
    list = GlobalBlockAlloc(sizeof(plat::HGLOBAL) * (banchis.size() + 1));
    if (!list) return kSrchNoMemory;
    for (std::size_t i = 0; i < banchis.size(); ++i) {
        plat::HGLOBAL record = nullptr;
        const auto st = MakeBanchiRecord(file, banchis[i], record);
        if (st != 0) {
            FreeList(list);
            list = nullptr;
            return st;
        }
        // Storing the handle at once makes the list its owner, so FreeList reaches it if a later
        // record fails.
        static_cast<plat::HGLOBAL*>(GlobalBlockLock(list))[i] = record;
        GlobalBlockUnlock(list);
    }
    count = static_cast<std::uint32_t>(banchis.size());
    return 0;
}

}  // namespace
}  // namespace qmsrch

using namespace qmsrch;

// `code` must point to as many bytes as an AddressCode holds. `out` may be filled although the
// status is not kSrchOk; see AddressPos.
extern "C" std::int16_t GetAddressPos(const std::uint8_t* code, std::uint16_t banchi, std::uint16_t go,
                                      AddrMeshPoint* out) {
    if (!code || !out) return kSrchNotFound;
    try {
        AddressCode c{};
        std::memcpy(c.data(), code, c.size());
        return AddressPos(c, banchi, go, *out);
    } catch (...) {
        // No exception may cross the C boundary, so whatever was thrown is reported as lack of
        // memory.
        return kSrchNoMemory;
    }
}

extern "C" std::int16_t GetAddressPosUnder(const std::uint8_t* code, std::uint16_t banchi,
                                           plat::HGLOBAL* list, std::uint32_t* count) {
    if (!list || !count) return kSrchNotFound;
    *list = nullptr;
    *count = 0;
    if (!code) return kSrchNotFound;
    try {
        AddressCode c{};
        std::memcpy(c.data(), code, c.size());
        // The count goes through a local, so *count stays 0 on failure.
        std::uint32_t n = 0;
        // The caller's own handle is passed by reference, which lets the catch block below free a
        // list that was under construction when an exception came.
        const auto st = AddressPosUnder(c, banchi, *list, n);
        if (st == 0) *count = n;
        return st;
    } catch (...) {
        FreeList(*list);
        *list = nullptr;
        return kSrchNoMemory;
    }
}

// Splits the id into 11 digits of address code and 5 digits of banchi, then lets
// GetAddressPosUnder build the list.
extern "C" std::int16_t GetCodeUnder(const char* addressId, plat::HGLOBAL* list, std::uint32_t* count) {
    if (!list || !count) return kSrchNotFound;
    *list = nullptr;
    *count = 0;
    if (!addressId) return kSrchNotFound;
    // The first 16 characters; a text that ends early counts 0 for each missing character.
    char id[16];
    // Once the terminator is seen, `ended` keeps the loop from reading `addressId` beyond it.
    bool ended = false;
    for (int i = 0; i < 16; ++i) {
        if (!ended && addressId[i] == '\0') ended = true;
        id[i] = ended ? '\0' : addressId[i];
    }
    // Gives the digit's value, 0 for a padded character and -1 for one that is not a digit of the
    // base.
    auto value = [](char c, int base) -> int {
        if (c == '\0') return 0;
        if (c >= '0' && c <= '9') return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    AddressCode code{};
    if (HexIdMode()) {
        std::uint32_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) {
            const int v = value(id[i], 16);
            if (v < 0) return kSrchNotFound;
            a = a * 16 + static_cast<std::uint32_t>(v);
        }
        for (int i = 8; i < 11; ++i) {
            const int v = value(id[i], 16);
            if (v < 0) return kSrchNotFound;
            b = b * 16 + static_cast<std::uint32_t>(v);
        }
        // Eleven hex digits fill five and a half bytes: 1310A2B4C5D gives 13 10 A2 B4 C5 D0, with
        // the low half of the last byte left 0.
        code = {static_cast<std::uint8_t>(a >> 24), static_cast<std::uint8_t>(a >> 16),
                static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a),
                static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b << 4)};
    } else {
        for (int i = 0; i < 11; ++i) {
            const int v = value(id[i], 10);
            if (v < 0) return kSrchNotFound;
            // Two decimal digits share a byte, the first in the high half: 13101002003 gives 13 10
            // 10 02 00 30.
            code[i / 2] = static_cast<std::uint8_t>(code[i / 2] | (i % 2 == 0 ? v << 4 : v));
        }
    }
    std::uint32_t banchi = 0;
    for (int i = 11; i < 16; ++i) {
        // The banchi digits are decimal in both modes.
        const int v = value(id[i], 10);
        if (v < 0) return kSrchNotFound;
        banchi = banchi * 10 + static_cast<std::uint32_t>(v);
    }
    const auto st = GetAddressPosUnder(code.data(), static_cast<std::uint16_t>(banchi), list, count);
    // With a banchi given, the count returned is the goCount of the first record, not the number
    // of records in the list.
    if (st >= 0 && banchi != 0 && *list) {
        auto* handles = static_cast<plat::HGLOBAL*>(GlobalBlockLock(*list));
        if (handles && handles[0]) {
            *count = static_cast<const BanchiRecord*>(GlobalBlockLock(handles[0]))->goCount;
            GlobalBlockUnlock(handles[0]);
        }
        GlobalBlockUnlock(*list);
    }
    return st;
}

// Releases a list from GetAddressPosUnder or GetCodeUnder together with its records; the caller
// owns the list until then.
extern "C" void FreeAddress(plat::HGLOBAL list) { FreeList(list); }
