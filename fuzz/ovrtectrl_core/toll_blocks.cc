// Feeds damaged toll-body blocks to their readers: the input is one block, read as a name
// table, a gate-to-route-link table and a fare block, and as a special-charge file. Every key,
// link and gate the block itself names is asked for, and every fare position of every group
// found; each read must stay inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toll/toll_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy, so that a read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const rte::RteTollBlock block{bytes.data(), bytes.size()};
    rte::RteTollBlockIs(block, 5, rte::kTollKindFares);
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < size && words.size() < 64; i += 2)
        words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    words.push_back(0);
    words.push_back(0xFFFF);
    std::string name;
    rte::RteTollGate gate;
    rte::RteFareGroup group;
    std::uint16_t fare = 0;
    for (std::uint16_t w : words) {
        rte::RteTollNameOf(block, w, &name);
        rte::RteTollGateOf(block, w, 0xFFFF, &gate);
        rte::RteFareGatePosition(block, w);
        for (std::uint16_t mesh : {w, words.front()}) {
            if (!rte::RteFareGroupOf(block, mesh, w, &group)) continue;
            for (std::uint16_t exit = 0; exit <= 70; ++exit) rte::RteFareValue(block, group, exit, &fare);
        }
    }
    std::vector<rte::RteSpecialToll> table;
    rte::RteParseSpecialTolls(bytes.data(), bytes.size(), &table);
    return 0;
}
