// What the store keeps from one calculation to the next (the bytes read from volumes, decoded
// block files, folder listings) on a file system whose times count whole seconds or two: a file
// changed in place again within the same second as its last change keeps every field of its
// status, so the change after the first calculation must be seen however little time lay
// between. The file system is played with the store's clock and file-times hooks: files of the
// test's choosing changed at a moment T, everything else long before it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../route_store_fixture.h"
#include "store/block_cache.h"

namespace {

namespace fs = std::filesystem;
using routefix::Bytes;
using routefix::Pattern;
using routefix::Prefix;
using routefix::TempDir;

constexpr std::int64_t kSecond = 1'000'000'000;
// The moment the changed files last changed, in whole seconds as such a file system keeps it.
constexpr std::int64_t kChangedAt = 1'800'000'000 * kSecond;

// The played file system: the files in `recent` (device, inode) changed at kChangedAt, every
// other file a minute before; the clock stands where the test puts it.
struct PlayedFileSystem {
    static inline std::map<std::pair<std::uint64_t, std::uint64_t>, bool> recent;
    static inline std::int64_t now = kChangedAt;

    static std::int64_t Clock() { return now; }
    static void Times(std::uint64_t device, std::uint64_t inode, std::int64_t* modified, std::int64_t* changed) {
        *modified = *changed = recent.count({device, inode}) != 0 ? kChangedAt : kChangedAt - 60 * kSecond;
    }
};

class KeptReads : public ::testing::Test {
protected:
    void SetUp() override {
        PlayedFileSystem::recent.clear();
        PlayedFileSystem::now = kChangedAt;
        rte::RteStoreSetClock(&PlayedFileSystem::Clock);
        rte::RteStoreSetFileTimes(&PlayedFileSystem::Times);
    }
    // The process is left as it began: no data set, no calculation, the real clock and times.
    void TearDown() override {
        rte::RteEndKeptReads();
        rte::RteCloseDataSet();
        rte::RteStoreSetClock(nullptr);
        rte::RteStoreSetFileTimes(nullptr);
        PlayedFileSystem::recent.clear();
    }

    // Marks a file or folder as changed at kChangedAt.
    static void ChangedRecently(const fs::path& path) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        PlayedFileSystem::recent[{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}] = true;
    }

    // Writes `bytes` over the file at `offset`, in place: the same file, the same size.
    static void WriteInPlace(const fs::path& path, std::uint64_t offset, const Bytes& bytes) {
        const auto size = fs::file_size(path);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.is_open()) << path;
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.close();
        ASSERT_EQ(fs::file_size(path), size);
    }

    TempDir dir_;
};

// The bytes of a block in one calculation, or empty when it does not load.
Bytes BlockInOneCalculation(const std::string& path, int routeDataNo, std::uint32_t kind, std::uint32_t key,
                            std::size_t n) {
    rte::RteReuseDataSet(path.c_str(), routeDataNo);
    Bytes got;
    std::uint16_t slot = 0;
    void* data = nullptr;
    if (rte::RteOpenBlock(kind, key, &slot, &data) == 0) {
        rte::RteCacheSlot r;
        rte::RteCacheGetSlot(slot, &r);
        if (r.size >= n) got = Prefix(static_cast<const std::uint8_t*>(data), n);
        rte::RteCacheRelease(rte::kUserCaller, slot, 0);
    }
    rte::RteEndKeptReads();
    return got;
}

// How long after the last change the first calculation ran: within the same second, past a
// tick of the clock, up to two seconds (a file system of two-second times).
const std::int64_t kSoonAfter[] = {kSecond / 10 + 1, kSecond / 2, kSecond - 1, 3 * kSecond / 2, 2 * kSecond};

// A block of the route volume written over in place: the second calculation reads the new bytes,
// not those the first one kept.
TEST_F(KeptReads, AVolumeChangedInTheSameSecondIsReadAgain) {
    constexpr std::uint32_t kKind = 0x32104, kKey = 0x00420017;
    datakit::RouteDataSet set;
    set.form = datakit::RouteDataForm::Volumes;
    set.routeDataNo = 5;
    set.routeVersion = 20700;
    datakit::Volume map;
    map.fileName = "QMSTD1.DAT";
    map.blocks.push_back({0x10005, 0x00200030, Pattern(40, 1), std::nullopt});
    set.mapVolumes.push_back(map);
    datakit::RouteBlock block;
    block.kind = kKind;
    block.key = kKey;
    block.data = Pattern(60, 20);
    set.blocks.push_back(block);
    const datakit::RouteDataSetLayout layout = datakit::writeRouteDataSet(set, dir_.path());
    const datakit::VolumeLayout& volume = layout.files.volumes.at(layout.routeVolume.value());
    const datakit::PlacedBlock* placed = volume.find(kKind, kKey);
    ASSERT_NE(placed, nullptr);

    for (const std::int64_t after : kSoonAfter) {
        SCOPED_TRACE(testing::Message() << "first calculation " << after << " ns after the change");
        rte::RteCloseDataSet();
        WriteInPlace(volume.path, placed->fileOffset(), Pattern(60, 20));
        ChangedRecently(volume.path);
        PlayedFileSystem::now = kChangedAt + after;
        EXPECT_EQ(BlockInOneCalculation(dir_.path(), 5, kKind, kKey, 60), Pattern(60, 20));
        WriteInPlace(volume.path, placed->fileOffset(), Pattern(60, 99));
        EXPECT_EQ(BlockInOneCalculation(dir_.path(), 5, kKind, kKey, 60), Pattern(60, 99));
    }

    // Once the volume has settled the data set stays open from one calculation to the next.
    PlayedFileSystem::now = kChangedAt + 3 * kSecond;
    EXPECT_EQ(BlockInOneCalculation(dir_.path(), 5, kKind, kKey, 60), Pattern(60, 99));
    EXPECT_TRUE(rte::RteReuseDataSet(dir_.path().c_str(), 5));
    rte::RteEndKeptReads();
}

// A block file written over in place with as many bytes: the second calculation decodes the new
// file, not the content kept from the first.
TEST_F(KeptReads, ABlockFileChangedInTheSameSecondIsReadAgain) {
    constexpr std::uint32_t kKind = 0x32104, kKey = 0x0000C5A0;
    routefix::WriteEmptyVolumeList(dir_.path());
    const auto fileOf = [](const Bytes& data) {
        datakit::StdBlock b;
        b.kind = kKind;
        b.code = kKey;
        b.data = data;
        return datakit::buildStdFile(b);
    };
    const Bytes before = fileOf(Pattern(300, 5)), after = fileOf(Pattern(300, 105));
    ASSERT_EQ(before.size(), after.size());
    const fs::path file = routefix::StdFileOf(dir_.path(), kKind, kKey);

    for (const std::int64_t soon : kSoonAfter) {
        SCOPED_TRACE(testing::Message() << "first calculation " << soon << " ns after the change");
        rte::RteCloseDataSet();
        datakit::writeFile(file.string(), before);
        ChangedRecently(file);
        PlayedFileSystem::now = kChangedAt + soon;
        EXPECT_EQ(BlockInOneCalculation(dir_.path(), 5, kKind, kKey, 300), Pattern(300, 5));
        WriteInPlace(file, 0, after);
        EXPECT_EQ(BlockInOneCalculation(dir_.path(), 5, kKind, kKey, 300), Pattern(300, 105));
    }
}

// A file renamed inside a folder of the data set (the folder keeps its size): the second
// calculation finds the file under its new name, not the listing of the first.
TEST_F(KeptReads, AFolderChangedInTheSameSecondIsListedAgain) {
    const fs::path folder = fs::path(dir_.path()) / "CAL";
    fs::create_directories(folder);
    const std::string wanted = dir_.path() + "\\CAL\\DJF028_2026.bin";
    const auto folderSize = [&] {
        struct stat st {};
        return ::stat(folder.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    };
    const auto readInOneCalculation = [&] {
        rte::RteReuseDataSet(dir_.path().c_str(), 0);
        std::vector<std::uint8_t> bytes;
        const int code = rte::RteReadDataSetFile(wanted, 1 << 20, &bytes);
        rte::RteEndKeptReads();
        return std::make_pair(code, std::string(bytes.begin(), bytes.end()));
    };

    for (const std::int64_t soon : kSoonAfter) {
        SCOPED_TRACE(testing::Message() << "first calculation " << soon << " ns after the change");
        rte::RteCloseDataSet();
        fs::remove(folder / "DJF028_2026.bin");
        std::ofstream(folder / "DJF028_2025.bin", std::ios::binary) << "calendar";
        ChangedRecently(folder);
        PlayedFileSystem::now = kChangedAt + soon;
        EXPECT_EQ(readInOneCalculation(), std::make_pair(0, std::string()));
        const std::int64_t size = folderSize();
        fs::rename(folder / "DJF028_2025.bin", folder / "DJF028_2026.bin");
        ASSERT_EQ(folderSize(), size);
        EXPECT_EQ(readInOneCalculation(), std::make_pair(1, std::string("calendar")));
    }
}

}  // namespace
