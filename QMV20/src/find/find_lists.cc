// The find library's blocks read with their counts checked, the query paths, the list
// filters and the detail text.
#include "find_lists.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace qmv20 {

namespace {

// Turns the raw bytes of list and detail blocks into FndList and FndDetail values and builds the
// texts used around them. Numbers are put together byte by byte, low byte first, so a block needs
// no alignment, and texts go through FieldText, which stays inside its field. Sizes are checked
// before the bytes they cover are read, and a block that is too short gives nullopt.
// FndEntryListed then decides entry by entry, from names such as SplitFindPrefList returns and a
// filter such as KanaRowFilter returns. The only state kept between calls is KanaRowFilter's fixed
// table.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

// A NUL-terminated text held in `field` bytes: up to the NUL, or cut where no double-byte
// character is split when the field holds none.
std::string FieldText(const std::uint8_t* field, std::size_t bytes) {
    const char* s = reinterpret_cast<const char*>(field);
    const void* nul = std::memchr(s, 0, bytes);
    if (nul != nullptr) return std::string(s, static_cast<const char*>(nul));
    std::size_t n = 0;
    // The walk starts at the front because a trail byte can have the value of a lead byte, so the
    // last byte alone does not tell. With 64 bytes and a lead byte at index 63, n is 63 and 63 + 2
    // exceeds 64, so the text keeps 63 bytes.
    while (n < bytes) {
        const std::size_t len = plat::IsCp932LeadByte(field[n]) ? 2 : 1;
        if (n + len > bytes) break;
        n += len;
    }
    return std::string(s, n);
}

}  // namespace

std::optional<FndList> ReadFndInfoBlock(const std::uint8_t* block, std::size_t size, int kind) {
    FndList list;
    list.kind = kind;
    if (block == nullptr || size < 4) return std::nullopt;
    const std::uint64_t count = U32(block);
    std::size_t header = 4, stride = 0;
    if (kind == kFndKindList) {
        stride = kFndListRecordSize;
    } else if (kind == kFndKindPlace) {
        header = 8;
        stride = kFndPlaceRecordSize;
        if (size < header) return std::nullopt;
        list.detail = static_cast<std::int32_t>(U32(block + 4)) > 0;
    } else {
        return list;
    }
    // Dividing keeps a huge count from overflowing a product, and the check stands before reserve
    // so that the count cannot ask for more records than the block holds. For kind 1 and 264
    // bytes, (264 - 4) / 128 is 2: a count of 3 is refused, and with 2 the last 4 bytes are
    // ignored.
    if (count > (size - header) / stride) return std::nullopt;
    list.entries.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = block + header + i * stride;
        FndEntry e;
        e.name = FieldText(r, kFndNameBytes);
        e.initial = r[kFndReadingOffset];
        // A list record ends at byte 128, where the position of a place record begins, so reading
        // it for kind 1 would run into the next record.
        if (kind == kFndKindPlace)
            for (std::size_t k = 0; k < 4; ++k) e.position[k] = U16(r + kFndPlacePosOffset + 2 * k);
        list.entries.push_back(std::move(e));
    }
    return list;
}

std::optional<FndDetail> ReadFndDetailRecord(const std::uint8_t* record, std::size_t size) {
    // A record of exactly 10 bytes passes and gives an empty address.
    if (record == nullptr || size < kFndDetailAddressOffset) return std::nullopt;
    FndDetail d;
    d.postalHigh = I16(record);
    d.postalLow = I16(record + 2);
    d.areaCode = I16(record + 4);
    d.exchange = I16(record + 6);
    d.subscriber = I16(record + 8);
    d.address = FieldText(record + kFndDetailAddressOffset, size - kFndDetailAddressOffset);
    return d;
}

std::string FindDetailText(const std::optional<FndDetail>& detail) {
    std::string text;
    if (detail) {
        char buf[64];
        if (detail->postalHigh != 0) {
            std::snprintf(buf, sizeof buf, "%03u-%04u\r\n", static_cast<unsigned>(detail->postalHigh),
                          static_cast<unsigned>(detail->postalLow));
            text += plat::Sjis("〒") + buf;
        }
        if (!detail->address.empty()) text += detail->address + "\r\n";
        if (detail->areaCode != 0) {
            std::snprintf(buf, sizeof buf, "0%d-%d-%04d", detail->areaCode, detail->exchange,
                          detail->subscriber);
            text += buf;
        }
    }
    if (text.empty()) text = plat::Sjis("詳細情報はありません");
    return text;
}

std::vector<std::string> SplitFindPrefList(std::string_view text) {
    std::vector<std::string> names;
    // Without this return the loop would yield one empty name, and FndEntryListed would take it as
    // a filter and drop each named entry at the first level.
    if (text.empty()) return names;
    for (;;) {
        const std::size_t comma = text.find(',');
        names.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

std::string FindQueryPath(std::string_view genre, const std::vector<std::string>& levels) {
    std::string path = "\\";
    path += genre;
    for (const std::string& l : levels) path += "\\" + l;
    return path;
}

const std::string& KanaRowFilter(int row) {
    static const std::array<std::string, kKanaRows> rows = {
        plat::Sjis("ｱｲｳｴｵ"), plat::Sjis("ｶｷｸｹｺ"), plat::Sjis("ｻｼｽｾｿ"), plat::Sjis("ﾀﾁﾂﾃﾄ"),
        plat::Sjis("ﾅﾆﾇﾈﾉ"), plat::Sjis("ﾊﾋﾌﾍﾎ"), plat::Sjis("ﾏﾐﾑﾒﾓ"), plat::Sjis("ﾔﾕﾖ"),
        plat::Sjis("ﾗﾘﾙﾚﾛ"), plat::Sjis("ﾜｦﾝﾞﾟ"), std::string()};
    static const std::string none;
    if (row < 0 || row >= kKanaRows) return none;
    return rows[static_cast<std::size_t>(row)];
}

bool FndEntryListed(const FndEntry& e, bool firstLevel, const std::vector<std::string>& prefNames,
                    std::string_view kanaFilter) {
    if (firstLevel && !prefNames.empty()) {
        bool named = false;
        for (const std::string& n : prefNames) named = named || n == e.name;
        if (!named) return false;
    }
    // Half-width katakana are single bytes in CP932, so a byte search is a character search. An
    // entry without a reading passes only while no filter is set.
    if (!kanaFilter.empty() &&
        (e.initial == 0 || kanaFilter.find(static_cast<char>(e.initial)) == std::string_view::npos))
        return false;
    return true;
}

}  // namespace qmv20
