// The address result lists: the list slot with its name list, the built-in table of the 47
// prefectures and the start list made from it, and the accessors of one entry (place id, display
// name, position, reading, name of the level above, address id).
#include "addr_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "normalise.h"
#include "outlines.h"
#include "patch_tables.h"
#include "place_ids.h"
#include "platform/text.h"
#include "qm_srch/search.h"
#include "readings.h"

namespace qmsrch {

// Keeps the records of an address list together with the dictionary nodes behind them, and answers
// questions about one entry. A list comes either from the built-in prefecture table, complete with
// place ids, or from name nodes, in which case the records start with just a name. EnsurePlaceId
// then fills in the place id from the node with the same index, so records and nodes have to stay
// in step. The accessors call it first, which also gives them their range check. Record texts are
// CP932, so literals pass through plat::Sjis before they are compared or appended.
AddrListSlot& AddrListSlot::operator=(AddrListSlot&& o) noexcept {
    if (this != &o) {
        // The nodes held so far must go before names_ is overwritten, or they would leak. The move
        // constructor also comes through here, with names_ already null from its initialiser.
        Free();
        present = o.present;
        records = std::move(o.records);
        names_ = o.names_;
        // Ownership passes to this slot; if the source kept the pointer, its destructor would free
        // the same nodes again.
        o.names_ = nullptr;
        o.present = false;
        o.records.clear();
    }
    return *this;
}

void AddrListSlot::Free() {
    FreeNames();
    records.clear();
    // clear() keeps the capacity, so this asks for the memory back as well.
    records.shrink_to_fit();
    present = false;
}

void AddrListSlot::FreeNames() {
    // The records stay. A place entry that has no place id yet can't get one after this, because
    // EnsurePlaceId finds no node for it.
    nlist_free(names_);
    names_ = nullptr;
}

void AddrListSlot::SetNames(NlistNode* names) {
    // Setting the list already held must do nothing: freeing it first would leave names_ pointing
    // at freed nodes.
    if (names == names_) return;
    nlist_free(names_);
    names_ = names;
}

NlistNode* AddrListSlot::Node(std::size_t i) const {
    NlistNode* n = names_;
    for (std::size_t k = 0; n && k < i; ++k) n = n->next;
    return n;
}

void AddrListSlot::RemoveNode(std::size_t i) {
    // Walks the links rather than the nodes, so removing node 0 changes names_ itself without a
    // special case. The records are left alone; a caller that goes on using both must drop record
    // i too, or later entries read the wrong node.
    NlistNode** link = &names_;
    for (std::size_t k = 0; *link && k < i; ++k) link = &(*link)->next;
    if (!*link) return;
    NlistNode* gone = *link;
    *link = gone->next;
    // Cut off from its successors, because nlist_free is given whole chains and would take the
    // nodes after it as well.
    gone->next = nullptr;
    nlist_free(gone);
}

// Takes node i out of the chain, frees what remains and makes the node the whole list. With A, B,
// C and i = 1, A and C are freed and B becomes node 0. An index past the end leaves no name list.
void AddrListSlot::KeepOnlyNode(std::size_t i) {
    NlistNode* keep = nullptr;
    NlistNode** link = &names_;
    for (std::size_t k = 0; *link && k < i; ++k) link = &(*link)->next;
    if (*link) {
        keep = *link;
        *link = keep->next;
        keep->next = nullptr;
    }
    nlist_free(names_);
    names_ = keep;
}

namespace {

constexpr std::array<PrefectureRow, kPrefectureRows> kPrefectures{{
    {"01000000000", "北海道", "ﾎｯｶｲﾄﾞｳ", "141.210133", "43.034307", 54198756, 84663265},
    {"02000000000", "青森県", "ｱｵﾓﾘｹﾝ", "140.443727", "40.491823", 53403564, 80258788},
    {"03000000000", "岩手県", "ｲﾜﾃｹﾝ", "141.092230", "39.420305", 53944247, 78055041},
    {"04000000000", "宮城県", "ﾐﾔｷﾞｹﾝ", "140.523044", "38.155672", 53575840, 75233536},
    {"05000000000", "秋田県", "ｱｷﾀｹﾝ", "140.062074", "39.425675", 52567423, 78084369},
    {"06000000000", "山形県", "ﾔﾏｶﾞﾀｹﾝ", "140.220132", "38.141532", 52909877, 75178158},
    {"07000000000", "福島県", "ﾌｸｼﾏｹﾝ", "140.281582", "37.444928", 53046229, 74213665},
    {"08000000000", "茨城県", "ｲﾊﾞﾗｷﾞｹﾝ", "140.270048", "36.201835", 53018798, 71444261},
    {"09000000000", "栃木県", "ﾄﾁｷﾞｹﾝ", "139.531157", "36.334367", 52280095, 71884073},
    {"10000000000", "群馬県", "ｸﾞﾝﾏｹﾝ", "139.034944", "36.231550", 51201616, 71541009},
    {"11000000000", "埼玉県", "ｻｲﾀﾏｹﾝ", "139.390647", "35.511478", 51972403, 70492039},
    {"12000000000", "千葉県", "ﾁﾊﾞｹﾝ", "140.073359", "35.360440", 52593947, 69994850},
    {"13000000000", "東京都", "ﾄｳｷｮｳﾄ", "139.414131", "35.411067", 52028779, 70162115},
    {"14000000000", "神奈川県", "ｶﾅｶﾞﾜｹﾝ", "139.384483", "35.263983", 51964524, 69686520},
    {"15000000000", "新潟県", "ﾆｲｶﾞﾀｹﾝ", "139.013471", "37.535900", 51152562, 74513885},
    {"16000000000", "富山県", "ﾄﾔﾏｹﾝ", "137.125178", "36.413146", 48777636, 72139549},
    {"17000000000", "石川県", "ｲｼｶﾜｹﾝ", "136.374457", "36.353185", 48010424, 71943154},
    {"18000000000", "福井県", "ﾌｸｲｹﾝ", "136.132896", "36.034361", 47480453, 70901000},
    {"19000000000", "山梨県", "ﾔﾏﾅｼｹﾝ", "138.341743", "35.393878", 50556447, 70111931},
    {"20000000000", "長野県", "ﾅｶﾞﾉｹﾝ", "138.110217", "36.385270", 50048448, 72052845},
    {"21000000000", "岐阜県", "ｷﾞﾌｹﾝ", "136.432971", "35.231871", 48136086, 69576682},
    {"22000000000", "静岡県", "ｼｽﾞｵｶｹﾝ", "138.231018", "34.582468", 50313509, 68760742},
    {"23000000000", "愛知県", "ｱｲﾁｹﾝ", "136.543473", "35.103626", 48378212, 69160282},
    {"24000000000", "三重県", "ﾐｴｹﾝ", "136.304121", "34.433740", 47856284, 68276169},
    {"25000000000", "滋賀県", "ｼｶﾞｹﾝ", "135.521622", "35.000446", 47017062, 68815235},
    {"26000000000", "京都府", "ｷｮｳﾄﾌ", "135.453041", "35.010566", 46869311, 68848659},
    {"27000000000", "大阪府", "ｵｵｻｶﾌ", "135.312072", "34.405924", 46559949, 68189792},
    {"28000000000", "兵庫県", "ﾋｮｳｺﾞｹﾝ", "135.110972", "34.411655", 46119037, 68199246},
    {"29000000000", "奈良県", "ﾅﾗｹﾝ", "135.500860", "34.405417", 46970597, 68187024},
    {"30000000000", "和歌山県", "ﾜｶﾔﾏｹﾝ", "135.101284", "34.132147", 46098328, 67284429},
    {"31000000000", "鳥取県", "ﾄｯﾄﾘｹﾝ", "134.142610", "35.300179", 44879817, 69796817},
    {"32000000000", "島根県", "ｼﾏﾈｹﾝ", "133.031011", "35.280866", 43322976, 69735033},
    {"33000000000", "岡山県", "ｵｶﾔﾏｹﾝ", "133.561318", "34.392993", 44481897, 68141017},
    {"34000000000", "広島県", "ﾋﾛｼﾏｹﾝ", "132.274422", "34.233593", 42548964, 67620006},
    {"35000000000", "山口県", "ﾔﾏｸﾞﾁｹﾝ", "131.282329", "34.105741", 41252468, 67205753},
    {"36000000000", "徳島県", "ﾄｸｼﾏｹﾝ", "134.334395", "34.034463", 45301377, 66969397},
    {"37000000000", "香川県", "ｶｶﾞﾜｹﾝ", "134.024568", "34.201253", 44624802, 67508923},
    {"38000000000", "愛媛県", "ｴﾋﾒｹﾝ", "132.460658", "33.501778", 42950321, 66528750},
    {"39000000000", "高知県", "ｺｳﾁｹﾝ", "133.320113", "33.332285", 43953222, 65974463},
    {"40000000000", "福岡県", "ﾌｸｵｶｹﾝ", "130.251383", "33.361115", 39872768, 66066377},
    {"41000000000", "佐賀県", "ｻｶﾞｹﾝ", "130.180665", "33.144496", 39717237, 65363946},
    {"42000000000", "長崎県", "ﾅｶﾞｻｷｹﾝ", "129.523350", "32.442948", 39159034, 64372452},
    {"43000000000", "熊本県", "ｸﾏﾓﾄｹﾝ", "130.443861", "32.471121", 40296852, 64460778},
    {"44000000000", "大分県", "ｵｵｲﾀｹﾝ", "131.365403", "33.140572", 41438423, 65342515},
    {"45000000000", "宮崎県", "ﾐﾔｻﾞｷｹﾝ", "131.253466", "31.542739", 41191072, 62732910},
    {"46000000000", "鹿児島県", "ｶｺﾞｼﾏｹﾝ", "130.333721", "31.332543", 40056043, 62043712},
    {"47000000000", "沖縄県", "ｵｷﾅﾜｹﾝ", "127.405798", "26.123056", 36284363, 51527985},
}};

// CP932 copies of the table's UTF-8 texts, index for index, so that ListGetPoint can compare
// record names with them directly.
struct PrefectureTexts {
    std::array<std::string, kPrefectureRows> names, readings;
    PrefectureTexts() {
        for (int i = 0; i < kPrefectureRows; ++i) {
            names[i] = plat::Sjis(kPrefectures[i].nameUtf8);
            readings[i] = plat::Sjis(kPrefectures[i].readingUtf8);
        }
    }
};
const PrefectureTexts& Texts() {
    // Converted once, on the first call; the references handed out stay valid afterwards.
    static const PrefectureTexts t;
    return t;
}

bool InList(const AddrListSlot& slot, std::size_t i) { return i < slot.records.size(); }

// 0 stands for no number, and 65535 is turned away too, so ListGetName leaves both out of the
// display name.
bool HasNumber(std::uint16_t n) { return n >= 1 && n <= 65534; }

// "E%3d.%02d%02d%02d" / "N%2d.%02d%02d%02d" of an address patch: degrees, minutes, seconds and
// hundredths; false when the text does not read so. The rows come from a file: degrees outside
// 0 to 359, minutes or seconds outside 0 to 59 and hundredths outside 0 to 99 are no position.
bool ReadPatchText(const char* text, std::size_t size, char lead, int& deg, int& min, int& sec,
                   int& hund) {
    // The field may fill its array without a terminator, so the length is bounded and sscanf gets
    // a terminated copy.
    const std::string t(text, ::strnlen(text, size));
    const char* fmt = lead == 'E' ? "E%3d.%02d%02d%02d" : "N%2d.%02d%02d%02d";
    // "E139.414131" gives 139, 41, 41 and 31. The lower bounds matter because %d also accepts a
    // sign. On false the outputs may be partly written.
    return std::sscanf(t.c_str(), fmt, &deg, &min, &sec, &hund) == 4 && deg >= 0 && deg <= 359 &&
           min >= 0 && min < 60 && sec >= 0 && sec < 60 && hund >= 0 && hund <= 99;
}

}  // namespace

const std::array<PrefectureRow, kPrefectureRows>& PrefectureTable() { return kPrefectures; }
// The row isn't checked; it must lie between 0 and 46.
const std::string& PrefectureName(int row) { return Texts().names[static_cast<std::size_t>(row)]; }

int ListSearchLimit() { return GetMaxSearchCount(); }

std::string ZenNumber(unsigned n) { return NumHanToZen(std::to_string(n)); }

std::string BoundedText(std::string_view text) {
    return std::string(text.substr(0, plat::Cp932CutLength(text, kListTextMax)));
}

int PrefectureStartList(AddrListSlot& slot) {
    slot.Free();
    slot.records.reserve(kPrefectureRows);
    for (int i = 0; i < kPrefectureRows; ++i) {
        AddrListRecord r;
        r.placeId = kPrefectures[i].placeId;
        r.name = Texts().names[i];
        r.kana = Texts().readings[i];
        r.point = {kPrefectures[i].x, kPrefectures[i].y};
        // Lets ListCheckLower answer 1 at once, without a dictionary search.
        r.hasLower = 1;
        slot.records.push_back(std::move(r));
    }
    slot.present = true;
    return kPrefectureRows;
}

int NodesAsRecords(AddrListSlot& slot, NlistNode* nodes) {
    // The slot owns the nodes from here on. A null list is valid and gives a present list with no
    // entries.
    slot.SetNames(nodes);
    slot.records.clear();
    for (NlistNode* n = nodes; n; n = n->next) {
        AddrListRecord r;
        // A node without a name still gets a record, since skipping it would shift every later
        // index against its node.
        r.name = BoundedText(n->name ? n->name : "");
        slot.records.push_back(std::move(r));
    }
    slot.present = true;
    return static_cast<int>(slot.records.size());
}

int EnsurePlaceId(AddrListSlot& slot, std::size_t i) {
    if (!InList(slot, i)) return kListNotFound;
    AddrListRecord& r = slot.records[i];
    // Banchi and go entries carry the place id of their parent and may have no node, so they must
    // not reach the lookup below.
    if (r.banchi != 0 || !r.placeId.empty()) return 0;
    NlistNode* node = slot.Node(i);
    if (!node) return kListNotFound;
    std::string id;
    const int st = NodeToPlaceId(node, id);
    if (st != 0) return st;
    r.placeId = id.substr(0, kPlaceIdLength);
    return 0;
}

int ListGetName(AddrListSlot& slot, std::size_t i, std::string& out) {
    out.clear();
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    const AddrListRecord& r = slot.records[i];
    out = r.name;
    // With banchi 12 and go 3 the name is followed by "１２番地３号". A go is shown just when there is a
    // banchi to hang it on.
    if (HasNumber(r.banchi)) {
        out += ZenNumber(r.banchi) + plat::Sjis("番地");
        if (HasNumber(r.go)) out += ZenNumber(r.go) + plat::Sjis("号");
    }
    return 0;
}

// Takes the first source that applies: the point of a banchi entry, the prefecture table by name,
// the point already stored, then the centre looked up by place id. A matching address patch
// replaces the result at the end.
int ListGetPoint(AddrListSlot& slot, std::size_t i, SearchAbsPoint& out) {
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    AddrListRecord& r = slot.records[i];
    bool got = false;
    if (r.banchi != 0) {
        out = r.point;
        got = true;
    }
    for (int k = 0; !got && k < kPrefectureRows; ++k)
        if (r.name == Texts().names[k]) {
            r.point = {kPrefectures[k].x, kPrefectures[k].y};
            out = r.point;
            got = true;
        }
    // A zero in either coordinate counts as not set.
    if (!got && r.point.x != 0 && r.point.y != 0) {
        out = r.point;
        got = true;
    }
    if (!got) {
        std::string centre;
        const int st = PlaceIdToCentre(r.placeId, centre);
        if (st == 1) return kListNotFound;
        if (st != 0) return st;
        double lon = 0, lat = 0;
        if (std::sscanf(centre.c_str(), "%lf %lf", &lon, &lat) != 2) return kListNotFound;
        // Longitude is counted from 100 degrees east: a centre of "139.5 35.5" gives x = 39.5 *
        // 1310720 = 51773440 and y = 35.5 * 1966080 = 69795840. Storing the point spares the next
        // call the lookup.
        r.point = {ClampToInt32((lon - 100) * 1310720), ClampToInt32(lat * 1966080)};
        out = r.point;
    }
    // An address patch of exactly this place, banchi and go moves the position given.
    for (const AddrPatchRow& p : AddrPatchTable()) {
        if (std::string_view(p.id, ::strnlen(p.id, sizeof p.id)) != r.placeId ||
            p.first != r.banchi || p.second != r.go)
            continue;
        int ed, em, es, eh, nd, nm, ns, nh;
        // A matching row that doesn't read as a position is passed over, and a later row for the
        // same entry can still apply.
        if (!ReadPatchText(p.name1, sizeof p.name1, 'E', ed, em, es, eh) ||
            !ReadPatchText(p.name2, sizeof p.name2, 'N', nd, nm, ns, nh))
            continue;
        // The hundredths become thousandths here, so 31 is passed as 310.
        const SearchDms d{static_cast<std::uint16_t>(ed), static_cast<std::uint16_t>(em),
                          static_cast<std::uint16_t>(es), static_cast<std::uint16_t>(eh * 10),
                          static_cast<std::uint16_t>(nd), static_cast<std::uint16_t>(nm),
                          static_cast<std::uint16_t>(ns), static_cast<std::uint16_t>(nh * 10)};
        // Just the output is moved. The record keeps its unpatched point, and each call applies
        // the patch afresh.
        DmsToAbs(out, d);
        break;
    }
    return 0;
}

int ListGetKana(AddrListSlot& slot, std::size_t i, std::string& out) {
    out.clear();
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    const AddrListRecord& r = slot.records[i];
    const int st = PlaceIdToReading(r.placeId, out);
    if (st != 0) {
        out.clear();
        return st;
    }
    // The dictionary reading may have blanks between its parts; the result is one unbroken text.
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    // The numbers are half-width here, unlike in ListGetName: banchi 12 and go 3 add "12ﾊﾞﾝﾁ3ｺﾞｳ".
    if (r.banchi != 0) {
        out += std::to_string(r.banchi) + plat::Sjis("ﾊﾞﾝﾁ");
        if (r.go != 0) out += std::to_string(r.go) + plat::Sjis("ｺﾞｳ");
    }
    // Cut last, so that the limit covers the number text too.
    out = BoundedText(out);
    return 0;
}

int ListGetUpperName(AddrListSlot& slot, std::size_t i, std::string& out) {
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    const AddrListRecord& r = slot.records[i];
    // Above a banchi entry lies the place itself, whose name the record carries; above a go entry
    // lies that place with its banchi.
    if (r.banchi != 0) {
        out = r.name;
        if (r.go != 0) out += ZenNumber(r.banchi) + plat::Sjis("番地");
        return 0;
    }
    std::string parent;
    if (ParentPlaceId(r.placeId, parent) != 0) return 0;
    // Read into a local first, so that a failed lookup leaves the caller's text as it was.
    std::string name;
    const int st = PlaceIdToName(parent, name);
    if (st != 0) return st == 1 ? kListNotFound : st;
    out = name;
    return 0;
}

int ListGetAddressId(AddrListSlot& slot, std::size_t i, std::string& out) {
    out.clear();
    if (const int st = EnsurePlaceId(slot, i); st != 0) return st;
    const AddrListRecord& r = slot.records[i];
    char buf[64];
    // Place "13000000000" with banchi 12 and go 3 gives "1300000000000012000300". A place entry
    // has zeros in both number fields.
    std::snprintf(buf, sizeof buf, "%.11s%05u%04u00", r.placeId.c_str(), unsigned{r.banchi},
                  unsigned{r.go});
    out = buf;
    return 0;
}

}  // namespace qmsrch
