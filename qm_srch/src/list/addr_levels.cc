// Address level navigation of a list entry: whether a level below or above exists, the level
// below (from the place dictionary, else from the address search file) and the level that holds
// the entry's parent, and the resolution of a banchi and go for a place.
#include <cstring>

#include "addr_list.h"
#include "global_block.h"
#include "nlist.h"
#include "normalise.h"
#include "place_ids.h"
#include "qm_srch/address.h"
#include "textsearch.h"

namespace qmsrch {
namespace {

struct GoRow {
    std::uint16_t go;
    SearchAbsPoint point;
};
struct BanchiRow {
    std::uint16_t banchi;
    std::vector<GoRow> goes;
};

// The banchi records under a place (banchi 0) or one banchi, from the address search file.
int AddressRowsUnder(const std::string& placeId, std::uint16_t banchi,
                     std::vector<BanchiRow>& out) {
    out.clear();
    const AddressCode code = PlaceIdToAddressCode(placeId.c_str());
    plat::HGLOBAL list = nullptr;
    std::uint32_t count = 0;
    const std::int16_t st = GetAddressPosUnder(code.data(), banchi, &list, &count);
    if (st != 0) {
        FreeAddress(list);
        return st;
    }
    auto* handles = static_cast<plat::HGLOBAL*>(GlobalBlockLock(list));
    const std::size_t slots = list ? GlobalBlockSize(list) / sizeof(plat::HGLOBAL) : 0;
    for (std::size_t k = 0; handles && k < slots && k < count && handles[k]; ++k) {
        const auto* rec = static_cast<const std::uint8_t*>(GlobalBlockLock(handles[k]));
        const std::size_t size = GlobalBlockSize(handles[k]);
        if (rec && size >= offsetof(BanchiRecord, goes)) {
            BanchiRow row;
            std::memcpy(&row.banchi, rec, 2);
            std::uint16_t goCount = 0;
            std::memcpy(&goCount, rec + offsetof(BanchiRecord, goCount), 2);
            for (std::size_t g = 0; g < goCount; ++g) {
                const std::size_t at = offsetof(BanchiRecord, goes) + g * sizeof(GoEntry);
                if (at + sizeof(GoEntry) > size) break;
                GoEntry e;
                std::memcpy(&e, rec + at, sizeof e);
                row.goes.push_back({e.go, AddrMeshToAbs(e.point)});
            }
            out.push_back(std::move(row));
        }
        GlobalBlockUnlock(handles[k]);
    }
    GlobalBlockUnlock(list);
    FreeAddress(list);
    return 0;
}

bool OnlyGoZero(const BanchiRow& row) { return row.goes.size() == 1 && row.goes[0].go == 0; }

// A new record below `parent` for a banchi row (and for one of its goes).
AddrListRecord BanchiRecordOf(const AddrListRecord& parent, const BanchiRow& row) {
    AddrListRecord r;
    r.placeId = parent.placeId;
    r.name = parent.name;
    r.banchi = row.banchi;
    r.hasUpper = 1;
    r.hasLower = OnlyGoZero(row) ? 0 : 1;
    if (!row.goes.empty()) r.point = row.goes[0].point;
    return r;
}

// The entry's dictionary node: node i of the name list, else (no name list) the first node of a
// search for its name whose name equals it. The search's list is not kept as the slot's name
// list (a later record without a place id would take the id of the node at its index): it is
// handed to `owned`, which the caller frees. Null with `status` the search's result.
NlistNode* FindNode(AddrListSlot& slot, std::size_t i, int& status, NlistNode*& owned) {
    status = 0;
    owned = nullptr;
    if (slot.names()) return slot.Node(i);
    const int st = WordToNlist({slot.records[i].name}, &owned, ListSearchLimit());
    if (st != 0) {
        nlist_free(owned);
        owned = nullptr;
        status = st == kNlistNoMemory ? kListNoMemory : kListMissingFile;
        return nullptr;
    }
    for (NlistNode* n = owned; n; n = n->next)
        if (n->name && slot.records[i].name == n->name) return n;
    return nullptr;
}

// The dictionary level below a node: 0 with the nodes (may be null), or an error.
int LowerLevel(NlistNode* node, NlistNode** out) {
    *out = nullptr;
    NlistNode* single = node->next;
    node->next = nullptr;  // the level of this node alone
    const std::int16_t st = VandelNlist2Lower(node, out);
    node->next = single;
    if (st == kNlistNoMemory) return kListNoMemory;
    if (st != 0) return kListMissingFile;
    return 0;
}

// The address-file level below entry i.
int AddressLevel(AddrListSlot& slot, std::size_t i) {
    const AddrListRecord parent = slot.records[i];
    std::vector<BanchiRow> rows;
    if (const int st = AddressRowsUnder(parent.placeId, parent.banchi, rows); st != 0) return st;
    std::vector<AddrListRecord> made;
    if (parent.banchi != 0) {
        if (!rows.empty())
            for (const GoRow& g : rows[0].goes) {
                if (g.go == 0) continue;
                AddrListRecord r = BanchiRecordOf(parent, rows[0]);
                r.go = g.go;
                r.point = g.point;
                r.hasLower = 0;
                made.push_back(std::move(r));
            }
    } else {
        for (const BanchiRow& row : rows)
            if (row.banchi != 0) made.push_back(BanchiRecordOf(parent, row));
    }
    const int count = static_cast<int>(made.size());
    if (count > 0) {
        slot.records = std::move(made);
        slot.present = true;
    }
    return count;
}

// Appends the banchi lying directly under a district (district group set, block group "000").
int AppendBanchi(AddrListSlot& slot, const AddrListRecord& parent) {
    if (parent.placeId.size() < kPlaceIdLength || parent.placeId.compare(5, 3, "000") == 0 ||
        parent.placeId.compare(8, 3, "000") != 0)
        return 0;
    std::vector<BanchiRow> rows;
    if (const int st = AddressRowsUnder(parent.placeId, 0, rows); st != 0) return st;
    int added = 0;
    for (const BanchiRow& row : rows)
        if (row.banchi != 0) {
            slot.records.push_back(BanchiRecordOf(parent, row));
            ++added;
        }
    return added;
}

// The list of the places below the entry of `name` found by a word search.
int LowerOfNamed(AddrListSlot& slot, const std::string& name) {
    const int n = MultiWordSearch(slot, name);
    if (n < 1) return n;
    for (std::size_t k = 0; k < slot.records.size(); ++k) {
        std::string display;
        if (ListGetName(slot, k, display) == 0 && display == name) return ListCreateLower(slot, k);
    }
    return kListNotFound;
}

}  // namespace

int ListResolveNumber(AddrListRecord& record, std::uint16_t banchi, std::uint16_t go) {
    const AddressCode code = PlaceIdToAddressCode(record.placeId.c_str());
    AddrMeshPoint at{};
    const std::int16_t st = GetAddressPos(code.data(), banchi, go, &at);
    record.hasUpper = 1;
    record.hasLower = 0;
    switch (st) {
        case 0:
            record.banchi = banchi;
            record.go = go;
            record.point = AddrMeshToAbs(at);
            return 0;
        case 1:
            record.banchi = banchi;
            record.go = 0;
            record.point = AddrMeshToAbs(at);
            return 1;
        case 2:
            record.banchi = 0;
            record.go = 0;
            record.point = AddrMeshToAbs(at);
            return 2;
        default:
            return st;
    }
}

int ListCheckLower(AddrListSlot& slot, std::size_t i) {
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    AddrListRecord* r = &slot.records[i];
    if (r->banchi != 0 && r->go != 0) {
        r->hasLower = 0;
        return 0;
    }
    if (r->hasLower == 1) return 1;
    if (r->banchi == 0) {
        int status = 0;
        NlistNode* owned = nullptr;
        NlistNode* node = FindNode(slot, i, status, owned);
        if (!node) {
            nlist_free(owned);
            return status != 0 ? status : r->hasLower;
        }
        NlistNode* lower = nullptr;
        const int st = LowerLevel(node, &lower);
        nlist_free(owned);
        if (st != 0) return st;
        const bool any = lower != nullptr;
        nlist_free(lower);
        if (any) {
            r->hasLower = 1;
            return 1;
        }
    }
    std::vector<BanchiRow> rows;
    if (AddressRowsUnder(r->placeId, r->banchi, rows) == 0 && !rows.empty()) {
        const bool single = rows.size() == 1;
        const bool empty =
            single && (rows[0].banchi == 0 || (r->banchi != 0 && OnlyGoZero(rows[0])));
        r->hasLower = empty ? 0 : 1;
    }
    return r->hasLower;
}

int ListCheckUpper(AddrListSlot& slot, std::size_t i) {
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    AddrListRecord& r = slot.records[i];
    if (r.banchi == 0 && r.hasUpper == 0) {
        std::string parent;
        r.hasUpper = ParentPlaceId(r.placeId, parent) == 0 ? 1 : 0;
    }
    return r.hasUpper;
}

int ListCreateLower(AddrListSlot& slot, std::size_t i) {
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    const AddrListRecord entry = slot.records[i];
    if (entry.banchi != 0 && entry.go != 0) return 0;
    if (entry.banchi != 0) return AddressLevel(slot, i);
    int status = 0;
    NlistNode* owned = nullptr;
    NlistNode* node = FindNode(slot, i, status, owned);
    if (!node) {
        nlist_free(owned);
        return status != 0 ? status : kListNotFound;
    }
    NlistNode* lower = nullptr;
    const int st = LowerLevel(node, &lower);
    nlist_free(owned);
    if (st != 0) return st;
    if (!lower) return AddressLevel(slot, i);
    slot.Free();
    const int nodes = NodesAsRecords(slot, lower);
    const int added = AppendBanchi(slot, entry);
    if (added == kListNotFound || added == kListMissingFile) return nodes;
    if (added < 0) return added;
    return nodes + added;
}

int ListCreateUpper(AddrListSlot& slot, std::size_t i) {
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    AddrListRecord& r = slot.records[i];
    if (r.banchi != 0 && r.go != 0) {
        r.banchi = 0;
        r.go = 0;
        r.hasLower = 0;
        slot.FreeNames();
        return ListCreateLower(slot, i);
    }
    std::string higher;
    if (ParentPlaceId(r.placeId, higher) != 0) return PrefectureStartList(slot);
    if (r.banchi == 0) {
        std::string twoUp;
        if (ParentPlaceId(higher, twoUp) != 0) return PrefectureStartList(slot);
        higher = twoUp;
    }
    std::string name;
    const int st = PlaceIdToName(higher, name);
    if (st != 0) return st == 1 ? kListNotFound : st;
    return LowerOfNamed(slot, name);
}

}  // namespace qmsrch
