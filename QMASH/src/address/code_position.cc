// Address code, banchi and go to the go entry of the address search file: the city and block
// descent of the search, then the banchi and go searches of this library.
#include "code_position.h"

#include <vector>

#include "QMASH/qmash.h"

namespace qmash {
namespace {

constexpr std::size_t kGoHeadBytes = 4;  // u16 count, u16 byte length

std::uint16_t U16be(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Reads the go table at `offset` inside the go region entry by entry, stopping at the entry equal
// to `go` or the first greater one; `out` holds the last entry read.
std::int16_t SearchGoTable(qmsrch::AshFile& file, std::uint64_t fileSize, std::uint32_t offset, std::uint16_t go,
                           AddrMeshPoint& out) {
    std::uint64_t at = file.goRegion() + 4 + offset;
    if (at + kGoHeadBytes > fileSize) return kQmashSeekFailed;
    std::uint8_t head[kGoHeadBytes];
    if (const auto st = file.ReadAt(at, head, sizeof head); st != 0) return st;
    at += kGoHeadBytes;
    const std::uint16_t n = U16be(head);
    if (n == 0) return kQmashNotFound;
    for (std::uint16_t i = 0; i < n; ++i) {
        std::uint8_t e[qmsrch::kAshGoEntrySize];
        if (at + sizeof e > fileSize) return kQmashNotFound;
        if (const auto st = file.ReadAt(at, e, sizeof e); st != 0) return st;
        out.primary = U16be(e + 2);
        out.secondary = e[4];
        out.third = e[5];
        out.xOffset = U16be(e + 6);
        out.yOffset = U16be(e + 8);
        // A field of L bytes starts at byte 11; the L - 1 bytes beyond the entry belong to it.
        at += sizeof e + (e[10] > 1 ? e[10] - 1u : 0u);
        const std::uint16_t number = U16be(e);
        if (number >= go) break;
    }
    return kQmashOk;
}

}  // namespace

std::int16_t CodePosition(std::string_view path, const qmsrch::AddressCode& code, std::uint16_t banchi,
                          std::uint16_t go, AddrMeshPoint& out) {
    qmsrch::AshFile file;
    if (const auto st = file.Open(path); st != 0) {
        // A wrong header or a file that cannot be rewound is as good as missing here.
        return st == kSrchNotFound || st == kSrchNoMemory ? st : kQmashOpenFailed;
    }
    const auto size = file.file().Size();
    if (!size) return kQmashOpenFailed;
    std::uint32_t banchiTable = 0;
    if (const auto st = qmsrch::AshFindBlock(file, code, banchiTable); st != 0) return st;
    std::vector<qmsrch::AshBanchiEntry> banchis;
    if (const auto st = file.ReadBanchiTable(banchiTable, banchis); st != 0) return st;
    if (banchis.empty()) return kQmashNotFound;
    // The entry where the banchi search stops: the equal one, the first greater, or the last.
    const qmsrch::AshBanchiEntry* stop = &banchis.back();
    for (const auto& b : banchis)
        if (b.banchi >= banchi) {
            stop = &b;
            break;
        }
    AddrMeshPoint point{};
    if (const auto st = SearchGoTable(file, *size, stop->offset, go, point); st != 0) return st;
    out = point;
    return kQmashOk;
}

}  // namespace qmash
