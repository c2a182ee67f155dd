// Traffic blocks as the traffic server sends them: the input is the block. Every section is read
// by the traffic overlay's reader, and every item it yields is placed, given its sign and
// written out as the texts of a hit item.
#include <cstddef>
#include <cstdint>

#include "traffic_block.h"
#include "traffic_hit.h"

namespace {

volatile std::size_t g_sink;

template <class Item>
void Use(const Item& item) {
    const TrafficHitTexts texts = TrafficHitFormat(item.record);
    for (const auto& t : texts) g_sink = g_sink + t.size();
}

template <class Item>
void Lines(const Item& item) {
    Use(item);
    TrafficChoice choice{};
    const std::uint32_t head = item.record.head;
    if (TrafficRegulationChoice(TrafficKindA(head), TrafficKindB(head), item.valueC, item.valueD,
                                &choice)) {
        g_sink = g_sink + (TrafficSymbolFor(choice, TrafficRoadKind(head)) != nullptr);
    }
    for (std::uint32_t i = 0; i < item.count; ++i) {
        const AbsolutePoint p = TrafficPointToAbs(item.base, TrafficPointAt(item.points, i));
        g_sink = g_sink + std::size_t(p.x ^ p.y);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TrafficBlockReader reader(data, size);
    auto jam = [](const TrafficCongestionGroup& g) {
        for (std::uint32_t i = 0; i < g.count; ++i) {
            const AbsolutePoint p = TrafficPointToAbs(g.base, TrafficPointAt(g.points, i));
            g_sink = g_sink + std::size_t(p.x);
        }
    };
    auto reg = [](const TrafficRegulationItem& item) { Lines(item); };
    auto obs = [](const TrafficObstacleItem& item) { Lines(item); };
    auto park = [](const TrafficParkingItem& item) {
        Use(item);
        g_sink = g_sink + (TrafficParkingSymbol(item.record.p >> 29) != nullptr);
    };
    auto area = [](const TrafficAreaItem& item) {
        Use(item);
        g_sink = g_sink + std::size_t(TrafficAreaSymbolNumber(item.record.name, 31));
    };
    for (int s = 0; s < kTrafficSectionCount; ++s) g_sink = g_sink + std::size_t(reader.Present(s));
    reader.Congestion(jam);
    reader.Regulations(reg);
    reader.Obstacles(obs);
    reader.Parking(park);
    reader.Areas(area);
    return 0;
}
