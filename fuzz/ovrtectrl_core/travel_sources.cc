// Feeds damaged travel-time sources to the time context: the input is cut into the mesh index,
// the row ranges, the segment list, the forecast time text, the forecast segment's bytes and
// the statistics (the file of every day type of this month and the next), written into a
// forecast folder with holiday calendars of the years around today. The context is opened, and
// the rows of links of the meshes the index names (and of a few others) are looked up and
// integrated forwards and backwards over both days; every read must stay inside its source.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "../fuzz_files.h"
#include "calc/calculation.h"
#include "convert/process_services.h"
#include "travel/travel_sources.h"
#include "travel/vics_time.h"

namespace {

// The next part of the input: its length from a u16 (little-endian), at most what is left.
struct Cutter {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::string next() {
        std::size_t n = 0;
        if (at + 2 <= size) n = static_cast<std::size_t>(data[at] | data[at + 1] << 8), at += 2;
        if (n > size - at) n = size - at;
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data + at), size - at);
        at = size;
        return out;
    }
};

// a + b, held at the ends of int64 (the context's times come from damaged files).
std::int64_t Plus(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

void Write(const std::string& path, const std::string& bytes) {
    fuzzfiles::WriteFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string f = fuzzfiles::MakeFolder("travel_sources");
        std::filesystem::create_directories(f + "stt");
        std::filesystem::create_directories(f + "tmp");
        std::filesystem::create_directories(f + "CAL");
        // Calendars with New Year's Day of the years around today.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::uint8_t record[4] = {1, 0, 1, 0};
        for (int y = local.tm_year + 1900 - 1; y <= local.tm_year + 1900 + 1; ++y)
            fuzzfiles::WriteFile(f + "CAL/DJF028_" + std::to_string(y) + ".bin", record, 4);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    Cutter cut{data, size};
    const std::string index = cut.next(), ranges = cut.next(), list = cut.next(), tanki = cut.next();
    const std::string segment = cut.next(), statistics = cut.rest();
    Write(folder + "stt/DJF001", index);
    Write(folder + "stt/DJF003", ranges);
    Write(folder + "tmp/shm_id.lst", list);
    Write(folder + "tmp/tanki_time.txt", tanki);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t day1 = rte::tt_local_midnight(now);
    for (std::int64_t day : {day1, day1 + 86400})
        for (int type = 0; type < 3; ++type) Write(rte::tt_statistics_path(folder, day, type, ".vst"), statistics);

    rte::shm_reset();
    rte::RteSetEnvTable(folder.c_str());
    // The forecast segment of the list's key (when it names one) holds the segment bytes.
    std::uint32_t key = 0;
    std::size_t bytes = 0;
    if (rte::forecast_segment_lookup(folder, &key, &bytes) && bytes <= 65536) {
        const std::int32_t slot = rte::shm_get(key, bytes);
        if (std::uint8_t* s = rte::shm_attach(slot))
            for (std::size_t i = 0; i < segment.size() && i < rte::shm_size(slot); ++i) s[i] = static_cast<std::uint8_t>(segment[i]);
    }
    rte::trv_time_reset();
    if (rte::trv_time_init(static_cast<std::int32_t>(size & 1), now) == 0) {
        rte::TrafficTimeContext context;
        if (rte::trv_time_context(&context) == 0) {
            for (std::size_t i = 0; i < 6; ++i) {
                const std::uint16_t mesh = 2 * i + 1 < index.size()
                                               ? static_cast<std::uint16_t>(static_cast<std::uint8_t>(index[2 * i]) |
                                                                            static_cast<std::uint8_t>(index[2 * i + 1]) << 8)
                                               : static_cast<std::uint16_t>(i * 0x101);
                for (unsigned roadClass = 0; roadClass < 4; ++roadClass)
                    for (unsigned m : {0u, 1u, 2u, 7u, 0xFFFu}) {
                        rte::VicsSlotRecord record;
                        record.mesh = mesh;
                        record.link = static_cast<std::uint16_t>(roadClass << 12 | m);
                        if (!rte::vics_find_rows(context, &record)) continue;
                        const std::int64_t spread = static_cast<std::int64_t>((size * 2654435761u + m) % 172800);
                        for (std::int64_t clock : {Plus(context.day1, -10), Plus(context.day1, spread),
                                                   Plus(context.forecastTime, 950), Plus(context.day2, 86399)}) {
                            for (std::int32_t step : {1, -1}) {
                                rte::VicsSlotRecord r = record;
                                r.clock = clock;
                                r.length = 1 + (m * 37) % 3000;
                                r.remaining = r.length / 2;
                                rte::VicsWalkResult sums;
                                rte::vics_slot_integrate(&r, step, &sums);
                            }
                        }
                    }
            }
        }
    }
    rte::trv_time_term();
    rte::shm_free_all();
    rte::shm_reset();
    return 0;
}
