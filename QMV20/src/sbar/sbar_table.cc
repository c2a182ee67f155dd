// The scale bar's 141 scales and the index of a scale denominator.
#include "sbar.h"

namespace qmv20 {
namespace {

// Values must fall strictly as i grows, because ScaleBarIndexOf stops at the first match. Up to
// index 90 each band of ten halves the scale: 10 gives 6400000, 90 gives 25000.
std::uint32_t DenominatorAt(int i) {
    if (i <= 10) return 12800000u - 640000u * i;
    if (i <= 20) return 6400000u - 320000u * (i - 10);
    if (i <= 30) return 3200000u - 160000u * (i - 20);
    if (i <= 40) return 1600000u - 80000u * (i - 30);
    if (i <= 50) return 800000u - 40000u * (i - 40);
    if (i <= 60) return 400000u - 20000u * (i - 50);
    if (i <= 70) return 200000u - 10000u * (i - 60);
    if (i <= 80) return 100000u - 5000u * (i - 70);
    if (i <= 90) return 50000u - 2500u * (i - 80);
    // Counted from 91, not 90: 91 gives 23800 and 100 gives 13000.
    if (i <= 100) return 23800u - 1200u * (i - 91);
    if (i == 101) return 12500u;
    if (i <= 109) return 11800u - 600u * (i - 102);
    if (i == 110) return 7000u;
    if (i == 111) return 6600u;
    if (i == 112) return 6200u;
    if (i <= 120) return 5800u - 400u * (i - 113);
    return 2900u - 100u * (i - 121);
}

// Indices into DenominatorAt's bands, so both must change together; 101 is 12500, 140 is 1000.
constexpr int kStandard[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 101, 112, 120, 125, 130, 135, 140};

}  // namespace

const std::array<ScaleBarEntry, kScaleBarEntries>& ScaleBarTable() {
    static const std::array<ScaleBarEntry, kScaleBarEntries> table = [] {
        std::array<ScaleBarEntry, kScaleBarEntries> t{};
        for (int i = 0; i < kScaleBarEntries; ++i) t[i] = ScaleBarEntry{DenominatorAt(i), 0};
        for (int i : kStandard) t[i].standard = 1;
        return t;
    }();
    return table;
}

int ScaleBarIndexOf(std::int64_t d) {
    const auto& t = ScaleBarTable();
    // A value between entries takes the next smaller denominator: 24000 gives index 91 (23800).
    // The comparison is signed 64-bit, so a negative d matches nothing and ends at 140.
    for (int i = 0; i < kScaleBarEntries - 1; ++i)
        if (t[i].denominator <= d) return i;
    return kScaleBarEntries - 1;
}

}  // namespace qmv20
