// VICS mesh numbers, their regional mesh codes and VICS link ids.
#include "datakit/vics_mesh.h"

#include "vics_common.h"

namespace datakit {
namespace {

// Secondary meshes counted from 100 degrees east and from 0 degrees north.
unsigned regionalColumn(std::uint16_t mesh) { return kVicsGridColumn0 + (mesh >> 8) - 800; }
unsigned regionalRow(std::uint16_t mesh) { return kVicsGridRow0 + (mesh & 0xFF) - 1080; }

// Two decimal digits with the ones in the high nibble: 53 becomes 0x35. Hundreds are dropped.
std::uint8_t twoDigits(unsigned n) { return static_cast<std::uint8_t>((n % 10) << 4 | (n / 10) % 10); }

}  // namespace

// Row and column split by 8 into a primary number and a digit 0..7: row 285 is primary 35, digit
// 5. The bytes hold primary row, primary column, the two secondary digits, then the two
// third-level digits, column before row.
std::array<std::uint8_t, 4> vicsRegionalCode(std::uint16_t mesh, unsigned thirdColumn, unsigned thirdRow) {
    vics::field(thirdColumn, 9, "regional mesh code", "third-level column digit");
    vics::field(thirdRow, 9, "regional mesh code", "third-level row digit");
    const unsigned cx = regionalColumn(mesh), cy = regionalRow(mesh);
    return {twoDigits(cy / 8), twoDigits(cx / 8), static_cast<std::uint8_t>((cx % 8) << 4 | cy % 8),
            static_cast<std::uint8_t>(thirdColumn << 4 | thirdRow)};
}

// Leaves out the primary mesh, so a reader needs it from elsewhere; buildRttgRecord checks it
// against the reference mesh with vicsSamePrimary.
std::uint16_t vicsDigitWord(std::uint16_t mesh, unsigned thirdColumn, unsigned thirdRow) {
    const auto code = vicsRegionalCode(mesh, thirdColumn, thirdRow);
    return static_cast<std::uint16_t>(code[2] | code[3] << 8);
}

bool vicsSamePrimary(std::uint16_t a, std::uint16_t b) {
    return regionalColumn(a) / 8 == regionalColumn(b) / 8 && regionalRow(a) / 8 == regionalRow(b) / 8;
}

// Every 2000 numbers start a new step of 4096: 5999 becomes 2 * 4096 + 1999 = 0x27CF.
std::uint16_t vicsPackedLink(std::uint32_t n) {
    vics::field(n, 15999, "VICS link", "link number");
    return static_cast<std::uint16_t>(n / 2000 * 4096 + n % 2000);
}

std::uint32_t vicsLinkId(std::uint16_t mesh, std::uint32_t n) {
    const std::uint16_t packed = vicsPackedLink(n);
    // Numbers 8000 to 15999 pack but have no id. Below that the packed value ends at 0x37CF, which
    // leaves bit 15 free for the marker.
    if (n >= 8000) return kNoVicsLinkId;
    return static_cast<std::uint32_t>(mesh) << 16 | 0x8000u | packed;
}

}  // namespace datakit
