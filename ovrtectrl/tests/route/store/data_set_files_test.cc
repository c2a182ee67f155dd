// Files of the data set read through the store's listed folders (toll bodies' charge files,
// reverse network files, holiday calendars): within calculations they must give what the
// platform's path lookup reads from the same path at that moment, however the files change
// between calculations, and whether or not the folders had settled when they were listed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "platform/file.h"
#include "store/block_cache.h"

namespace {

namespace fs = std::filesystem;

// The wall clock three seconds on: what a file changed now looks like once it has settled (the
// store keeps what it read from it), without waiting for it.
std::int64_t ThreeSecondsLater() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           3'000'000'000;
}
using routefix::TempDir;

// What the path lookup reads: 1 with the bytes, 0 when it finds no file.
int ReadByPathLookup(const std::string& systemPath, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    plat::File file = plat::File::Open(systemPath, plat::FileAccess::Read);
    if (!file.IsOpen()) return 0;
    const std::optional<std::uint64_t> size = file.Size();
    if (!size) return -1;
    bytes->resize(static_cast<std::size_t>(*size));
    return bytes->empty() || file.ReadExact(bytes->data(), bytes->size()) ? 1 : -1;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class DataSetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders exist from the start: a change inside them leaves the data path's own
        // folder as it was, so the data set stays open and its listings are what is tested.
        for (const char* folder : {"BODY00", "Rev/00031101", "CAL"}) fs::create_directories(Dir() / folder);
    }
    // The process is left without a data set and outside any calculation, as it began.
    void TearDown() override {
        rte::RteEndKeptReads();
        rte::RteCloseDataSet();
        rte::RteStoreSetClock(nullptr);
    }

    // One calculation's reads of `paths` (relative system paths), each checked against the path
    // lookup's reading of the same path.
    void ReadInOneCalculation(const std::vector<std::string>& paths) {
        rte::RteReuseDataSet(dir_.path().c_str(), 0);
        for (const std::string& relative : paths) {
            const std::string path = dir_.path() + relative;
            SCOPED_TRACE(relative);
            std::vector<std::uint8_t> got, expected;
            const int code = rte::RteReadDataSetFile(path, 1 << 20, &got);
            EXPECT_EQ(code, ReadByPathLookup(path, &expected));
            EXPECT_EQ(got, expected);
        }
        rte::RteEndKeptReads();
    }

    fs::path Dir() const { return dir_.path(); }

    TempDir dir_;
};

TEST_F(DataSetFiles, ChangesBetweenCalculationsAreRead) {
    const std::vector<std::string> paths = {"\\BODY00\\OVCHG002.STD", "\\REV\\00031101\\00010000.NRV",
                                            "\\/CAL/DJF028_2026.bin", "\\body00\\ovchg002.std",
                                            "\\BODY00\\MISSING.STD", "\\NOFOLDER\\OVCHG002.STD"};
    struct Step {
        const char* what;
        void (*change)(const fs::path& dir);
    };
    const Step steps[] = {
        {"files in place",
         [](const fs::path& d) {
             Write(d / "BODY00/ovchg002.STD", "first charges");
             Write(d / "Rev/00031101/00010000.nrv", "reverse one");
             Write(d / "CAL/DJF028_2026.bin", "calendar one");
         }},
        {"written over with the same size", [](const fs::path& d) { Write(d / "BODY00/ovchg002.STD", "other charges"); }},
        {"a new file moved in",
         [](const fs::path& d) {
             Write(d / "staged", "reverse two, longer");
             fs::rename(d / "staged", d / "Rev/00031101/00010000.nrv");
         }},
        {"an exact name beside a case variant", [](const fs::path& d) { Write(d / "Rev/00031101/00010000.NRV", "exact"); }},
        {"a lesser case variant added", [](const fs::path& d) { Write(d / "BODY00/OVCHG002.std", "lesser variant"); }},
        {"files removed",
         [](const fs::path& d) {
             for (const auto& e : fs::directory_iterator(d / "BODY00")) fs::remove(e.path());
             fs::remove(d / "CAL/DJF028_2026.bin");
         }},
        {"a removed file written again", [](const fs::path& d) { Write(d / "CAL/DJF028_2026.bin", "calendar two"); }},
        {"a folder replaced",
         [](const fs::path& d) {
             fs::remove_all(d / "Rev/00031101");
             Write(d / "Rev/00031101/00010000.nrv", "in a new folder");
         }},
    };
    // Unsettled: each change read right after it; settled: the listings made in the calculation
    // before are taken again, and must notice the change.
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled" : "right after the change");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(Dir());
            rte::RteStoreSetClock(settled ? &ThreeSecondsLater : nullptr);
            ReadInOneCalculation(paths);
            ReadInOneCalculation(paths);
        }
        for (const auto& e : fs::directory_iterator(Dir() / "BODY00")) fs::remove(e.path());
        fs::remove_all(Dir() / "Rev");
        fs::create_directories(Dir() / "Rev/00031101");
        fs::remove(Dir() / "CAL/DJF028_2026.bin");
    }
}

// Outside a calculation, and for paths outside the data path, the path lookup is used as it is.
TEST_F(DataSetFiles, OutsideACalculationAndTheDataPath) {
    Write(Dir() / "BODY00/ovchg002.std", "charges");
    TempDir other;
    Write(fs::path(other.path()) / "CAL/DJF028_2026.BIN", "elsewhere");
    rte::RteOpenDataSet(dir_.path().c_str(), 0);
    for (const std::string& path : {dir_.path() + "\\BODY00\\OVCHG002.STD", other.path() + "\\CAL\\DJF028_2026.bin"}) {
        std::vector<std::uint8_t> got, expected;
        EXPECT_EQ(rte::RteReadDataSetFile(path, 1 << 20, &got), 1) << path;
        ReadByPathLookup(path, &expected);
        EXPECT_EQ(got, expected) << path;
    }
    ReadInOneCalculation({"\\..\\" + fs::path(dir_.path()).filename().string() + "\\BODY00\\OVCHG002.STD"});
    // Larger than asked for: refused.
    std::vector<std::uint8_t> got;
    EXPECT_EQ(rte::RteReadDataSetFile(dir_.path() + "\\BODY00\\OVCHG002.STD", 3, &got), -1);
}

}  // namespace
