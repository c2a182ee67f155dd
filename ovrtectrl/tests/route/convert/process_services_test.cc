// The converter's process services: the segment table, the mapping table, listings, options
// and path joining.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "convert/process_services.h"
#include "datakit/bytes.h"
#include "platform/text.h"

namespace {

using routefix::TempDir;

bool AllZero(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(ShmTable, CreateFindAndKeepSize) {
    rte::shm_reset();
    // A size lookup (size 0) of a key never created fails and creates nothing.
    EXPECT_EQ(rte::shm_get(0x10CB0, 0), -1);
    EXPECT_EQ(rte::shm_get(0x10CB0, 0), -1);
    const std::int32_t slot = rte::shm_get(0x10CB0, 100);
    ASSERT_GE(slot, 0);
    std::uint8_t* seg = rte::shm_attach(slot);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(rte::shm_size(slot), 100u);
    EXPECT_TRUE(AllZero(seg, 1100));  // the whole segment and its 1,000 extra bytes are zero
    seg[0] = 7;
    // Found again by key, with a size lookup and with a larger size: same slot, not resized.
    EXPECT_EQ(rte::shm_get(0x10CB0, 0), slot);
    EXPECT_EQ(rte::shm_get(0x10CB0, 5000), slot);
    EXPECT_EQ(rte::shm_attach(slot), seg);
    EXPECT_EQ(rte::shm_size(slot), 100u);
    EXPECT_EQ(seg[0], 7);
    EXPECT_EQ(rte::shm_detach(seg), 0);
    EXPECT_EQ(rte::shm_attach(slot), seg);  // detaching does nothing
    rte::shm_free_all();
    rte::shm_reset();
}

TEST(ShmTable, FifthKeyFailsAndRemovalFreesASlot) {
    rte::shm_reset();
    std::set<std::int32_t> slots;
    for (std::uint32_t k = 1; k <= 4; ++k) slots.insert(rte::shm_get(k, 16));
    EXPECT_EQ(slots, (std::set<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(rte::shm_get(5, 16), -1);
    EXPECT_EQ(rte::shm_get(5, 0), -1);
    EXPECT_EQ(rte::shm_remove(2), 0);
    EXPECT_EQ(rte::shm_get(2, 0), -1);
    const std::int32_t s5 = rte::shm_get(5, 16);
    EXPECT_GE(s5, 0);
    EXPECT_EQ(rte::shm_remove(99), 0);  // nothing to remove is no failure
    // Bad slots and bad sizes.
    EXPECT_EQ(rte::shm_attach(-1), nullptr);
    EXPECT_EQ(rte::shm_attach(4), nullptr);
    EXPECT_EQ(rte::shm_size(4), 0u);
    rte::shm_free_all();
    rte::shm_reset();
    EXPECT_EQ(rte::shm_get(0, 16), -1);  // key 0 marks a free slot: never a segment's key
    EXPECT_EQ(rte::shm_get(9, rte::kShmSizeMax + 1), -1);
}

TEST(ShmTable, FreeAllThenResetSequence) {
    // A calculation frees its segments at its end; the keys stay (no slot is handed out twice)
    // until the next calculation resets the table.
    rte::shm_reset();
    const std::int32_t a = rte::shm_get(0x10CB0, 64);
    ASSERT_GE(a, 0);
    rte::shm_free_all();
    EXPECT_EQ(rte::shm_attach(a), nullptr);
    EXPECT_EQ(rte::shm_get(0x10CB0, 0), -1);
    // The next calculation.
    rte::shm_reset();
    const std::int32_t b = rte::shm_get(0x10CB0, 64);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(AllZero(rte::shm_attach(b), 64));
    rte::shm_free_all();
    rte::shm_reset();
}

class MapTable : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const datakit::Bytes& b) {
        const std::string p = dir_.path() + "/" + name;
        datakit::writeFile(p, b);
        return p;
    }
    int Open(const std::string& p) { return ::open(p.c_str(), O_RDONLY); }
    TempDir dir_;
};

TEST_F(MapTable, SameDescriptorTwiceAnd21stFails) {
    const std::string p = Write("a.bin", routefix::Pattern(64, 1));
    std::vector<int> fds;
    std::vector<std::uint8_t*> bufs;
    for (int i = 0; i < rte::kMapSlots; ++i) {
        fds.push_back(Open(p));
        bufs.push_back(rte::file_map(64, fds.back()));
        ASSERT_NE(bufs.back(), nullptr) << i;
        EXPECT_EQ(bufs.back()[5], 6);
    }
    // The same descriptor again: the same buffer, no new slot.
    ::lseek(fds[0], 0, SEEK_SET);
    EXPECT_EQ(rte::file_map(64, fds[0]), bufs[0]);
    EXPECT_EQ(rte::file_map(32, fds[0]), bufs[0]);
    EXPECT_EQ(rte::file_map(65, fds[0]), nullptr);  // more than the copy holds
    // A 21st descriptor: the table is full.
    const int extra = Open(p);
    EXPECT_EQ(rte::file_map(64, extra), nullptr);
    // buffer 0 was mapped three times: it stays until its third unmap.
    EXPECT_EQ(rte::file_unmap(bufs[0]), 0);
    EXPECT_EQ(rte::file_unmap(bufs[0]), 0);
    EXPECT_EQ(bufs[0][63], 64);
    EXPECT_EQ(rte::file_unmap(bufs[0]), 0);
    EXPECT_EQ(rte::file_unmap(bufs[0]), -1);
    // Now a slot is free.
    std::uint8_t* b = rte::file_map(64, extra);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(rte::file_unmap(b), 0);
    for (int i = 1; i < rte::kMapSlots; ++i) EXPECT_EQ(rte::file_unmap(bufs[static_cast<std::size_t>(i)]), 0);
    for (int fd : fds) ::close(fd);
    ::close(extra);
    EXPECT_EQ(rte::file_unmap(nullptr), -1);
}

TEST_F(MapTable, DescriptorZeroIsADescriptorLikeAnyOther) {
    // A slot is free by its own flag: a mapping of descriptor 0 is found again and unmapped.
    const std::string p = Write("z.bin", routefix::Pattern(8, 40));
    const int saved = ::dup(0);
    const int fd = Open(p);
    ASSERT_GE(::dup2(fd, 0), 0);
    std::uint8_t* a = rte::file_map(8, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 40);
    EXPECT_EQ(rte::file_map(8, 0), a);
    EXPECT_EQ(rte::file_unmap(a), 0);
    EXPECT_EQ(rte::file_unmap(a), 0);
    EXPECT_EQ(rte::file_unmap(a), -1);
    ::dup2(saved, 0);
    ::close(saved);
    ::close(fd);
}

TEST_F(MapTable, ShortReadLeavesNoSlot) {
    const std::string p = Write("short.bin", routefix::Pattern(10, 0));
    // 20 mappings that cannot be read in full: each fails and takes no slot.
    for (int i = 0; i < rte::kMapSlots + 1; ++i) {
        const int fd = Open(p);
        EXPECT_EQ(rte::file_map(11, fd), nullptr);
        ::close(fd);
    }
    const int fd = Open(p);
    EXPECT_EQ(rte::file_map(0, fd), nullptr);
    std::uint8_t* b = rte::file_map(10, fd);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(rte::file_unmap(b), 0);
    ::close(fd);
    // A descriptor that cannot be read (a folder) maps nothing either.
    const int dirFd = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(rte::file_map(4, dirFd), nullptr);
    ::close(dirFd);
}

TEST_F(MapTable, MapFileWholeAndUnmap) {
    const std::string p = Write("Whole.LOG", routefix::Pattern(300, 3));
    int fd = -1;
    std::uint8_t* buf = nullptr;
    std::size_t size = 0;
    // The system's path forms: "\" separators and another case find the file.
    ASSERT_EQ(rte::map_file(dir_.path() + "\\whole.log", &fd, &buf, &size), 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(buf[299], static_cast<std::uint8_t>(3 + 299));
    EXPECT_EQ(rte::unmap_file(buf, size, fd), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed
    // A buffer that is not mapped: -1, the descriptor still closed.
    const int other = Open(p);
    EXPECT_EQ(rte::unmap_file(buf, size, other), -1);
    EXPECT_EQ(::fcntl(other, F_GETFD), -1);
    // Missing, empty files and folders map nothing and leave nothing open or taken.
    Write("empty.log", {});
    for (const std::string& bad : {dir_.path() + "/missing.log", dir_.path() + "/empty.log", dir_.path()}) {
        EXPECT_EQ(rte::map_file(bad, &fd, &buf, &size), -1) << bad;
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(buf, nullptr);
        EXPECT_EQ(size, 0u);
    }
}

TEST(DirListing, EveryEntryAndNoDots) {
    TempDir dir;
    for (const char* n : {"b.r3l", "a.txt", "0007.r3l"}) datakit::writeFile(dir.path() + "/" + n, std::string_view("x"));
    std::filesystem::create_directories(dir.path() + "/sub");
    rte::DirListing* l = rte::dir_open(dir.path());
    ASSERT_NE(l, nullptr);
    std::vector<std::string> names;
    while (const char* n = rte::dir_next(l)) names.push_back(n);
    EXPECT_EQ(rte::dir_next(l), nullptr);
    rte::dir_close(l);
    // The first entry is handed out like the others; "." and ".." never appear.
    EXPECT_EQ(names, (std::vector<std::string>{"0007.r3l", "a.txt", "b.r3l", "sub"}));
    EXPECT_EQ(rte::dir_open(dir.path() + "/none"), nullptr);
    EXPECT_EQ(rte::dir_next(nullptr), nullptr);
    rte::dir_close(nullptr);
    // An empty folder lists nothing.
    rte::DirListing* e = rte::dir_open(dir.path() + "/sub");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(rte::dir_next(e), nullptr);
    rte::dir_close(e);
}

TEST(Getopt, OptionsThenIndexAndRestart) {
    struct Case {
        std::vector<const char*> args;
        std::vector<int> results;  // getopt results up to and including -1
        int index;                 // icnv_optind() after -1
    };
    const std::vector<Case> cases = {
        {{"icnv_proc", "-i"}, {'i', -1}, 2},
        {{"icnv_proc"}, {-1}, 1},
        {{"icnv_proc", "a", "-i"}, {-1}, 1},
        {{"icnv_proc", "-i", "a", "b"}, {'i', -1}, 2},
        {{"icnv_proc", "-x", "-i"}, {'?', 'i', -1}, 3},
        {{"icnv_proc", "-ii"}, {'?', -1}, 2},
        {{"icnv_proc", "-", "-i"}, {-1}, 1},
        {{"icnv_proc", "--", "-i"}, {-1}, 2},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (int r = 0; got.size() < 8;) {
            r = rte::icnv_getopt(static_cast<int>(c.args.size()), c.args.data(), "i");
            got.push_back(r);
            if (r == -1) break;
        }
        EXPECT_EQ(got, c.results) << c.args.size() << " " << c.args.back();
        EXPECT_EQ(rte::icnv_optind(), c.index) << c.args.back();
    }
}

TEST(ByteHelpers, ValuesAndJoin) {
    const std::uint8_t b[4] = {0x34, 0x12, 0xCD, 0xAB};
    EXPECT_EQ(rte::read_value(b, 1), 0x34);
    EXPECT_EQ(rte::read_value(b, 2), 0x1234);
    EXPECT_EQ(rte::read_value(b, 4), 0xABCD1234);
    EXPECT_EQ(rte::read_value(b, 3), -1);
    EXPECT_EQ(rte::be16(b), 0x3412);
    // Folder settings are joined with one "/" whether or not they end with a separator.
    EXPECT_EQ(rte::icnv_join("/data/route\\", "mesh_list.log"), "/data/route/mesh_list.log");
    EXPECT_EQ(rte::icnv_join("/data/route/", "RTTG"), "/data/route/RTTG");
    EXPECT_EQ(rte::icnv_join("/data/route", "RTTG"), "/data/route/RTTG");
    EXPECT_EQ(rte::icnv_join("\\", "x"), "");  // the setting of an empty data path
    EXPECT_EQ(rte::icnv_join("/", "x"), "");
    EXPECT_EQ(rte::icnv_join("", "x"), "");
    // A folder whose last name ends in a character with second byte 0x5C keeps that character.
    for (const char* name : {"表", "ソ", "能"}) {
        const std::string folder = "/data/" + plat::Utf8ToCp932(name).value();
        EXPECT_EQ(rte::icnv_join(folder + "\\", "RTTG"), folder + "/RTTG");
        EXPECT_EQ(rte::icnv_join(folder, "RTTG"), folder + "/RTTG");
    }
}

TEST(ByteHelpers, WriteItemsReplacesTheFileAtCommit) {
    TempDir dir;
    const std::string p = dir.path() + "/out.rte2";
    datakit::writeFile(p, std::string_view("old"));
    plat::AtomicFile f = rte::open_for_write(p);
    ASSERT_TRUE(f.IsOpen());
    const std::uint32_t v[2] = {1, 2};
    EXPECT_EQ(rte::write_items(v, 4, 2, f.file()), 0);
    EXPECT_EQ(datakit::readFile(p), (datakit::Bytes{'o', 'l', 'd'}));  // unchanged until the commit
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(datakit::readFile(p), (datakit::Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
}

}  // namespace
