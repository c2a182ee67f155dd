// The memory cache and the disk cache tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/text.h"
#include "../../../platform/tests/fifo_watch.h"

namespace {

using MapSrvrCache = MapSrvrFixture;

// Must yield the same eight upper-case digits as the cache's own folder and file names, because
// one test below builds an expected path from it. The buffer holds the digits and the terminator.
std::string Hex(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// MapSrvrStoreBlock takes the mutex itself, so no caller here may hold it. True also comes back
// for a key that is already cached, in which case the new bytes are dropped.
bool Store(MapDataKind kind, MeshCode code, int sub, const std::string& bytes) {
    return MapSrvrStoreBlock(MapSrvr(), kind, code, sub, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             static_cast<std::uint32_t>(bytes.size()));
}

// The keys of the used list, most recently stored first.
std::vector<MeshCode> UsedCodes() {
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    std::vector<MeshCode> out;
    // The list is a ring through next[] that closes at the sentinel kUsedHead, so an empty list
    // ends the loop at once. The mutex is held because the workers may relink slots.
    for (int i = s.cache.First(); i != s.cache.kUsedHead; i = s.cache.next[i]) out.push_back(s.cache.slots[i].code);
    return out;
}

// The bytes still free in the pool: the full 0xA00000 while nothing is cached, less as blocks are
// kept.
std::int32_t Budget() {
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    return s.cache.pool;
}

// Empties the memory slots but leaves the disk files, so the next lookup can succeed only through
// the disk cache. MapSrvrCacheFree expects the mutex to be held.
void DropMemoryCache() {
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    MapSrvrCacheFree(s);
}

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(MapSrvrCache, CopiesTheWholeBlockAndLeavesOutputsOfAMissOrAShortBlockAlone) {
    const std::string block = BlockBytes(0x10021, 7, 0, 300);
    ASSERT_TRUE(Store(0x10021, 7, 0, block));
    EXPECT_EQ(Cached(0x10021, 7, 0), block);

    // Marker values that no successful call would leave behind. The three misses each change one
    // part of the key (code, kind, sub-number), so a lookup that ignored a part would return 1 and
    // overwrite them.
    void* data = reinterpret_cast<void*>(0x1);
    int length = -5;
    EXPECT_EQ(OVMapSrvrGetCacheData(0x10021, 8, 0, &data, &length), 0);
    EXPECT_EQ(OVMapSrvrGetCacheData(0x10121, 7, 0, &data, &length), 0);
    EXPECT_EQ(OVMapSrvrGetCacheData(0x10021, 7, 1, &data, &length), 0);
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(length, -5);
    EXPECT_EQ(OVMapSrvrFreeData(nullptr), 1);

    // A body shorter than the 24-byte header is no block.
    EXPECT_FALSE(Store(0x10021, 9, 0, std::string(23, 'x')));
    EXPECT_EQ(Cached(0x10021, 9, 0), "<none>");
    // 24 bytes is the smallest length accepted: a whole header with an empty payload.
    EXPECT_TRUE(Store(0x10021, 9, 0, std::string(24, 'x')));
}

TEST_F(MapSrvrCache, StoringAKnownKeyKeepsTheOldBlockAndRefreshesItsPlace) {
    ASSERT_TRUE(Store(0x10021, 1, 0, std::string(40, 'a')));
    ASSERT_TRUE(Store(0x10021, 2, 0, std::string(40, 'b')));
    EXPECT_EQ(UsedCodes(), (std::vector<MeshCode>{2, 1}));
    // A lookup does not move the slot.
    EXPECT_EQ(Cached(0x10021, 1, 0), std::string(40, 'a'));
    EXPECT_EQ(UsedCodes(), (std::vector<MeshCode>{2, 1}));
    // The key is found first, so the slot only moves to the head and the 'z' bytes are never
    // copied. Order goes from 2, 1 to 1, 2.
    ASSERT_TRUE(Store(0x10021, 1, 0, std::string(40, 'z')));
    EXPECT_EQ(UsedCodes(), (std::vector<MeshCode>{1, 2}));
    EXPECT_EQ(Cached(0x10021, 1, 0), std::string(40, 'a'));
}

TEST_F(MapSrvrCache, The513thBlockEvictsTheLeastRecentlyStored) {
    // 512 blocks of 30 bytes are 15,360 bytes, far below the 10 MiB budget, so it is the slots
    // that run out here and not the memory.
    for (MeshCode c = 0; c < 512; ++c) ASSERT_TRUE(Store(0x10021, c, 0, std::string(30, static_cast<char>(c))));
    ASSERT_TRUE(Store(0x10021, 0, 0, std::string(30, '?')));  // refreshes 0: now 1 is the oldest
    ASSERT_TRUE(Store(0x10021, 512, 0, std::string(30, 'n')));
    EXPECT_EQ(Cached(0x10021, 1, 0), "<none>");
    EXPECT_NE(Cached(0x10021, 0, 0), "<none>");
    EXPECT_NE(Cached(0x10021, 2, 0), "<none>");
    EXPECT_EQ(UsedCodes().size(), 512u);
    EXPECT_EQ(UsedCodes().front(), 512u);
}

TEST_F(MapSrvrCache, BudgetEvictsOldBlocksAndABlockLargerThanAllEmptiesTheCache) {
    const std::int32_t full = Budget();
    EXPECT_EQ(full, 0xA00000);
    // Four blocks of 3 MiB: the fourth needs room that only evicting the first gives.
    const std::string big(3 << 20, 'b');
    // Three blocks take 9,437,184 of 10,485,760 bytes and leave 1,048,576, too little for another
    // 3,145,728. Dropping block 1, the oldest, makes the room.
    for (MeshCode c = 1; c <= 4; ++c) ASSERT_TRUE(Store(0x10021, c, 0, big));
    EXPECT_EQ(UsedCodes(), (std::vector<MeshCode>{4, 3, 2}));
    EXPECT_GE(Budget(), 0);

    const std::string huge((10 << 20) + 1, 'h');
    // One byte over the whole budget: eviction goes on until no block is left, and the store still
    // fails.
    EXPECT_FALSE(Store(0x10021, 5, 0, huge));
    EXPECT_TRUE(UsedCodes().empty());
    EXPECT_EQ(Budget(), full);
    EXPECT_EQ(Cached(0x10021, 5, 0), "<none>");
    // Every slot is back on the free list.
    MapSrvrState& s = MapSrvr();
    // Held to the end of the test, so the calls that lock the mutex themselves (Store, Cached,
    // Budget) have to come before this line.
    std::lock_guard lock(s.client.mutex);
    int free = 0;
    for (int i = s.cache.next[s.cache.kFreeHead]; i != s.cache.kFreeHead; i = s.cache.next[i]) ++free;
    EXPECT_EQ(free, 512);
}

TEST_F(MapSrvrCache, DiskTreeNamesFoldersByKindAndGroup) {
    // The group folder is the code masked by kind: 0x12345678 gives 12005600 with FF00FF00,
    // 10005000 with F000F000 and 12305670 with FFF0FFF0. Kind 0x10006 has no mask, so its file
    // lies directly in the kind folder. The file name is the code in hex followed by the
    // sub-number in decimal, at least two digits: 0023004A and 13 give 0023004A13.
    struct Case {
        MapDataKind kind;
        MeshCode code;
        int sub;
        const char* path;
    } cases[] = {
        {0x10003, 0x12345678, 0, "/00010003/12005600/1234567800.STD"},
        {0x10111, 0xABCDEF12, 0, "/00010111/AB00EF00/ABCDEF1200.STD"},
        {0x10004, 0x12345678, 0, "/00010004/10005000/1234567800.STD"},
        {0x10105, 0x12345678, 7, "/00010105/10005000/1234567807.STD"},
        {0x10013, 0x12345678, 0, "/00010013/12305670/1234567800.STD"},
        {0x10121, 0x0023004A, 13, "/00010121/00200040/0023004A13.STD"},
        {0x10006, 0x00000001, 0, "/00010006/0000000100.STD"},
    };
    // The root lies two levels down, so storing has to make the folder above it as well as the
    // root, kind and group folders. The disk cache works only with both a root and the used flag
    // set.
    OVMapServerSetPath((cacheDir() + "/a/b").c_str());
    OVMapSrvrSetCacheUsed(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string block = BlockBytes(c.kind, c.code, c.sub, 64);
        ASSERT_TRUE(Store(c.kind, c.code, c.sub, block));
        EXPECT_EQ(ovtest::FileText(cacheDir() + "/a/b" + c.path), block);
    }
    EXPECT_TRUE(IsDir(cacheDir() + "/a"));
    // Nothing but whole blocks is left in the tree.
    for (const auto& e : std::filesystem::recursive_directory_iterator(cacheDir())) {
        if (e.is_regular_file()) {
            // Blocks are written aside and then renamed, so a leftover of that step would show up
            // here under another extension.
            EXPECT_EQ(e.path().extension(), ".STD") << e.path();
        }
    }
}

// A cache folder below folders whose names end in a character with second byte 0x5C: the
// folders are made as named, the block is kept there and read back, and no folder is made for
// a name cut at that byte.
TEST_F(MapSrvrCache, DiskTreeBelowFoldersEndingInASecondByte0x5C) {
    // In CP932 表, ソ and 能 all end in byte 0x5C, the code of the backslash. A byte-wise split of
    // the path would cut the names there.
    const std::string root = cacheDir() + "/一覧表/ソ/能";
    // The client takes its root in CP932, while the test looks at the host's file system in UTF-8.
    OVMapServerSetPath(plat::Utf8ToCp932(root).value().c_str());
    OVMapSrvrSetCacheUsed(1);
    const std::string block = BlockBytes(0x10021, Code21(3, 4), 0, 500);
    ASSERT_TRUE(Store(0x10021, Code21(3, 4), 0, block));
    EXPECT_EQ(ovtest::FileText(root + "/00010021/" + Hex(Code21(3, 4) & 0xFFF0FFF0) + "/" + Hex(Code21(3, 4)) + "00.STD"),
              block);
    std::vector<std::string> folders;
    for (const auto& e : std::filesystem::recursive_directory_iterator(cacheDir()))
        if (e.is_directory()) folders.push_back(e.path().lexically_relative(cacheDir()).string());
    // Directory iteration has no fixed order, so the list is sorted before the exact comparison,
    // which catches extra folders as well as missing ones.
    std::sort(folders.begin(), folders.end());
    const std::vector<std::string> want = {"一覧表", "一覧表/ソ", "一覧表/ソ/能", "一覧表/ソ/能/00010021",
                                           "一覧表/ソ/能/00010021/" + Hex(Code21(3, 4) & 0xFFF0FFF0)};
    EXPECT_EQ(folders, want);
    DropMemoryCache();
    EXPECT_EQ(Cached(0x10021, Code21(3, 4), 0), block);
}

TEST_F(MapSrvrCache, DiskCacheRoundTrip) {
    OVMapServerSetPath(cacheDir().c_str());
    OVMapSrvrSetCacheUsed(1);
    const std::string block = BlockBytes(0x10021, Code21(3, 4), 0, 500);
    ASSERT_TRUE(Store(0x10021, Code21(3, 4), 0, block));
    DropMemoryCache();
    EXPECT_TRUE(UsedCodes().empty());
    // Found on disk, and loaded into memory again.
    EXPECT_EQ(Cached(0x10021, Code21(3, 4), 0), block);
    EXPECT_EQ(UsedCodes().size(), 1u);

    // With the disk cache off, a block evicted from memory is gone.
    OVMapSrvrSetCacheUsed(0);
    // The file is still in the tree and the root is still set; only the cleared flag keeps the
    // lookup from reading it.
    DropMemoryCache();
    EXPECT_EQ(Cached(0x10021, Code21(3, 4), 0), "<none>");
}

TEST_F(MapSrvrCache, BlocksOnDiskAreNotDownloadedAgain) {
    // Queueing returns 0 while no server address is known, so the client needs one even though
    // nothing is downloaded here.
    StartServerAndClient();
    OVMapServerSetPath(cacheDir().c_str());
    OVMapSrvrSetCacheUsed(1);
    // A block file placed as the tree's layout names it.
    const MeshCode code = Code21(1, 0);
    // Code 1 masked with FFF0FFF0 is 0, hence the group folder 00000000; the file name is 00000001
    // followed by sub-number 00.
    const std::string dir = cacheDir() + "/00010021/00000000";
    std::filesystem::create_directories(dir);
    const std::string block = BlockBytes(0x10021, code, 0, 80);
    ASSERT_TRUE(ovtest::WriteWholeFile(dir + "/0000000100.STD", block));
    // A file shorter than a block header is no block.
    ASSERT_TRUE(ovtest::WriteWholeFile(dir + "/0000000200.STD", "short"));

    MeshRange r{0, 0, 2, 0};
    // Of the three meshes, the one with a valid file is loaded into memory and skipped, while the
    // five-byte file counts as a miss, which leaves 2. With wake 0 the workers are not signalled,
    // so the queue can be inspected.
    EXPECT_EQ(OVMapSrvrStartDownload(MakeWindow(), kDownloadMessage, &r, 0x10021, 0, 0), 2);
    auto q = Queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].code, Code21(0, 0));
    EXPECT_EQ(q[1].code, Code21(2, 0));
    EXPECT_EQ(Cached(0x10021, code, 0), block);
}

TEST_F(MapSrvrCache, UnwritableTreeLeavesTheBlockInMemoryOnly) {
    // A plain file stands where a folder of the root path is needed. MakeDir accepts an existing
    // name only if it is a folder, so the disk write is given up.
    ASSERT_TRUE(ovtest::WriteWholeFile(server.dir() + "/plainfile", "x"));
    OVMapServerSetPath((server.dir() + "/plainfile/cache").c_str());
    OVMapSrvrSetCacheUsed(1);
    const std::string block = BlockBytes(0x10021, 5, 0);
    // The memory copy is made before the disk write, whose outcome does not change the result.
    EXPECT_TRUE(Store(0x10021, 5, 0, block));
    EXPECT_EQ(Cached(0x10021, 5, 0), block);
}

using fifowatch::NotBlockedBy;

TEST_F(MapSrvrCache, AFifoOrAFolderInTheTreeIsNoBlock) {
    OVMapServerSetPath(cacheDir().c_str());
    OVMapSrvrSetCacheUsed(1);
    // The cache's names use backslashes; they are turned into slashes so that the test can place
    // its own objects at exactly the path a lookup opens.
    auto hostPath = [&](MeshCode code, int sub) {
        std::string dir = MapSrvrCacheDirName(0x10021, code);
        for (char& c : dir) c = c == '\\' ? '/' : c;
        return cacheDir() + dir + "/" + MapSrvrCacheFileName(code, sub);
    };
    const std::string fifo = hostPath(Code21(3, 4), 0);
    std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
    // Opening a FIFO for reading normally waits for a writer. Lookups read the disk with the mutex
    // held, so such a wait would hold up every other call that needs the mutex.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Makes a folder at the block file's own path, not just the folders above it.
    std::filesystem::create_directories(hostPath(Code21(3, 5), 0));
    EXPECT_EQ(NotBlockedBy(fifo, [&] { return Cached(0x10021, Code21(3, 4), 0); }), "<none>");
    EXPECT_EQ(Cached(0x10021, Code21(3, 5), 0), "<none>");
    // The client is not held up: a block stored next to them reads back.
    const std::string block = BlockBytes(0x10021, Code21(3, 6), 0, 300);
    ASSERT_TRUE(Store(0x10021, Code21(3, 6), 0, block));
    DropMemoryCache();
    EXPECT_EQ(Cached(0x10021, Code21(3, 6), 0), block);
}

}  // namespace
