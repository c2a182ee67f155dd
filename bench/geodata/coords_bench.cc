// Coordinate conversions per second: degree records, bearing texts, distances and mesh codes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "geodata/coords.h"
#include "geodata/geometry.h"
#include "geodata/mesh.h"

namespace {

// Number of inputs prepared for each benchmark. As a power of two it lets the compiler turn the
// unsigned remainder in the timed loops into a bit mask.
constexpr std::size_t kPoints = 4096;

// The fixed seed makes each run measure the same points. Both distributions include their end
// values, so points on the border of the area can occur, and the braces guarantee that x is drawn
// before y.
std::vector<AbsolutePoint> ServiceAreaPoints() {
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::int32_t> xs(kServiceAreaLeft, kServiceAreaRight);
    std::uniform_int_distribution<std::int32_t> ys(kServiceAreaBottom, kServiceAreaTop);
    std::vector<AbsolutePoint> v(kPoints);
    for (AbsolutePoint& p : v) p = AbsolutePoint{xs(rng), ys(rng)};
    return v;
}

// Derives the records from the same points, so the benchmarks that read degrees and those that
// read absolute positions cover the same places.
std::vector<LatLongDms> ServiceAreaDms() {
    std::vector<LatLongDms> out;
    for (const AbsolutePoint& p : ServiceAreaPoints()) {
        LatLongDms d{};
        AbsToLatLong(&d, &p);
        out.push_back(d);
    }
    return out;
}

// Formats a copy of each record into a zeroed text pair, giving the parsing benchmarks input in
// the library's own notation.
std::vector<BearingPoint> ServiceAreaTexts() {
    std::vector<BearingPoint> out;
    for (LatLongDms d : ServiceAreaDms()) {
        BearingPoint bp{};
        BearingFormat(&d, bp.x, bp.y);
        out.push_back(bp);
    }
    return out;
}

// The pattern of the benchmarks below: inputs are built before the loop and so stay out of the
// timing, the index wraps from 4095 to 0, and DoNotOptimize keeps the compiler from discarding a
// result nobody reads.
void BM_LatLongToAbs(benchmark::State& state) {
    const std::vector<LatLongDms> in = ServiceAreaDms();
    std::size_t i = 0;
    for (auto _ : state) {
        AbsolutePoint p;
        LatLongToAbs(&p, &in[i++ % kPoints]);
        benchmark::DoNotOptimize(p);
    }
    // One conversion per iteration, so the reported items per second are conversions per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LatLongToAbs);

void BM_AbsToLatLong(benchmark::State& state) {
    const std::vector<AbsolutePoint> in = ServiceAreaPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        LatLongDms d;
        AbsToLatLong(&d, &in[i++ % kPoints]);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AbsToLatLong);

void BM_BearingParse(benchmark::State& state) {
    const std::vector<BearingPoint> in = ServiceAreaTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const BearingPoint& bp = in[i++ % kPoints];
        LatLongDms d;
        BearingParse(&d, bp.x, bp.y);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BearingParse);

void BM_BearingFormat(benchmark::State& state) {
    const std::vector<LatLongDms> in = ServiceAreaDms();
    std::size_t i = 0;
    for (auto _ : state) {
        // The record is copied inside the loop, so the small cost of the copy is part of the
        // measured time.
        LatLongDms d = in[i++ % kPoints];
        BearingPoint bp;
        BearingFormat(&d, bp.x, bp.y);
        benchmark::DoNotOptimize(bp);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BearingFormat);

// The path of a position set by a caller and read back: text -> absolute -> text.
void BM_BearingTextRoundTrip(benchmark::State& state) {
    const std::vector<BearingPoint> in = ServiceAreaTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const BearingPoint& bp = in[i++ % kPoints];
        LatLongDms d;
        BearingParse(&d, bp.x, bp.y);
        AbsolutePoint p;
        LatLongToAbs(&p, &d);
        // Overwrites the parsed record, so the text written below comes from the absolute position
        // and not straight from the input.
        AbsToLatLong(&d, &p);
        BearingPoint out;
        BearingFormat(&d, out.x, out.y);
        benchmark::DoNotOptimize(out);
    }
    // One item is the whole trip of four calls, so this rate is not comparable with that of a
    // single conversion.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BearingTextRoundTrip);

void BM_GeoDistanceMetres(benchmark::State& state) {
    const std::vector<AbsolutePoint> in = ServiceAreaPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        std::uint32_t d;
        // Measures between neighbours in the list, and the last point, 4095, pairs with point 0.
        // The index is used twice here, so it is advanced in a statement of its own.
        GeoDistanceMetres(&d, &in[i % kPoints], &in[(i + 1) % kPoints]);
        ++i;
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeoDistanceMetres);

void BM_MeshCodeOfPoint(benchmark::State& state) {
    const std::vector<AbsolutePoint> in = ServiceAreaPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        MeshPosition pos;
        // Two calls make one item: the point becomes a mesh position, from which the code is then
        // taken. The sub value is written but not used.
        MeshPositionFromAbs(&pos, &in[i++ % kPoints], 4);
        std::uint32_t code;
        std::int32_t sub;
        MeshCodeFromPosition(&pos, kMapKindLevel4, &code, &sub);
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshCodeOfPoint);

void BM_AbsToRegionalMeshCode(benchmark::State& state) {
    const std::vector<AbsolutePoint> in = ServiceAreaPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        RegionalMeshCode c;
        // The last argument stays at 8 throughout, so only the position varies between iterations.
        AbsToRegionalMeshCode(&c, &in[i++ % kPoints], 8);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AbsToRegionalMeshCode);

}  // namespace
