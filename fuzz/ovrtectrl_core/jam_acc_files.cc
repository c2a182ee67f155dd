// Feeds damaged congestion and regulation files, with a damaged conversion block, to the file
// mode's conversions (cnv_jam, cnv_acc), which write their converted files into a temporary
// folder. The ICNV table is an exact-size copy, so a read past it is caught.
//
// Input: byte 0 bit 0 selects the regulation file (else the congestion file), u16 block length,
// the 2-layer conversion block that the one listed mesh (VICS mesh 0x2030) points to (its
// 3-layer data is the block's start), then the input file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../fuzz_files.h"
#include "convert/acc_convert.h"
#include "convert/icnv_table.h"
#include "convert/jam_convert.h"

namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

const std::string& Folder() {
    static const std::string folder = fuzzfiles::MakeFolder("fuzz_jam_acc_files");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > (1u << 18)) return 0;
    const bool acc = data[0] & 1;
    std::size_t blockLength = static_cast<std::size_t>(data[1] | data[2] << 8);
    blockLength = std::min(blockLength, size - 3);
    const std::uint8_t* block = data + 3;
    const std::uint8_t* file = block + blockLength;
    const std::size_t fileSize = size - 3 - blockLength;

    // The table: mesh 0's 3-layer data and 2-layer block both at the first block position.
    std::vector<std::uint8_t> table(std::size_t{rte::kIcnvFirstBlock} * 16, 0xFF);
    table[0] = table[1] = table[2] = table[3] = 0;
    Put32(table.data() + rte::kIcnvMeshEntries, rte::kIcnvFirstBlock);
    Put32(table.data() + rte::kIcnv2LayerPositions, rte::kIcnvFirstBlock);
    table.insert(table.end(), block, block + blockLength);

    std::vector<std::uint8_t> list(rte::kMeshListBytes, 0xFF);
    Put32(list.data(), rte::jam_mesh_key(0x2030));

    const std::string input = Folder() + (acc ? "in_ACC.dat" : "in_JAM.dat");
    fuzzfiles::WriteFile(input, file, fileSize);
    if (acc)
        (void)rte::cnv_acc(input.c_str(), table, list);
    else
        (void)rte::cnv_jam(input.c_str(), table, list);
    return 0;
}
