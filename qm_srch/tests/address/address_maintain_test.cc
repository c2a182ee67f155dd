// Division of the main address search file and merging of address search files: the expected
// files come from the fixture kit's writer, and every failure keeps the files as they were.
#include "address_maintain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ash_fixture.h"
#include "datakit/search_folder.h"
#include "platform/testhooks.h"
#include "qm_srch/address.h"

using qmsrch::DivideAddressFile;

namespace {

// Two blocks with different numbers of banchi and go entries, so that a division has to carry over
// several tables of each kind and not just the first.
datakit::AshCity Chiyoda() {
    return City("13101000000", {Block("13101001002", {Banchi(3, {1, 2, 5}), Banchi(7, {1})}),
                                Block("13101002001", {Banchi(1, {1, 2})})});
}
datakit::AshCity Chuo() { return City("13102000000", {Block("13102004001", {Banchi(20, {9})})}); }
datakit::AshCity Minato() { return City("13103000000", {Block("13103001001", {Banchi(5, {5, 6})})}); }
// The one city outside prefecture 13. Placed between cities of 13, it shows whether a division
// picks by prefecture or merely takes a run of neighbours.
datakit::AshCity Yokohama() { return City("14100000000", {Block("14100003004", {Banchi(8, {1})})}); }

datakit::AddressSearchFile FileOf(std::vector<datakit::AshCity> cities) {
    datakit::AddressSearchFile f;
    f.cities = std::move(cities);
    return f;
}

// The expected bytes are written afresh from the cities. Comparing whole files this way also
// checks the counts and offsets that a division or a merge has to work out again.
datakit::Bytes BytesOf(std::vector<datakit::AshCity> cities, const datakit::Bytes& header = datakit::addressSearchHeader()) {
    datakit::AddressSearchFile f = FileOf(std::move(cities));
    f.header = header;
    return datakit::writeAddressSearchFile(f);
}

// While an object of this class lives, the hook answers false to each file replacement, so a write
// gets as far as its last step and then fails. The hook is global: these objects must not be
// nested, because the inner one would clear the hook of the outer.
class ReplaceFails {
public:
    ReplaceFails() {
        plat::testhooks::SetBeforeReplaceHook([](const std::string&, const std::string&) { return false; });
    }
    ~ReplaceFails() { plat::testhooks::SetBeforeReplaceHook({}); }
};

}  // namespace

TEST(DivideAddressFile, ByCityAndByPrefecture) {
    AshFolder data;
    data.Use();
    // Yokohama stands before Minato on purpose, so the cities of prefecture 13 do not lie
    // together.
    data.Write(FileOf({Chiyoda(), Chuo(), Yokohama(), Minato()}));
    AshFolder out;
    std::string path;
    // A full block id is cut down to its city: 13102004001 gives Addrs13102.ASH with all of Chuo
    // in it.
    ASSERT_EQ(DivideAddressFile("13102004001", out.dir(), path), 0);
    EXPECT_EQ(path, out.path("Addrs13102.ASH"));
    EXPECT_EQ(out.Read("Addrs13102.ASH"), BytesOf({Chuo()}));

    // A prefecture: its cities only, in file order, even where another prefecture lies between.
    ASSERT_EQ(DivideAddressFile("13000000000", out.dir(), path), 0);
    EXPECT_EQ(path, out.path("Addrs13000.ASH"));
    EXPECT_EQ(out.Read("Addrs13000.ASH"), BytesOf({Chiyoda(), Chuo(), Minato()}));

    ASSERT_EQ(DivideAddressFile("14000000000", out.dir(), path), 0);
    EXPECT_EQ(out.Read("Addrs14000.ASH"), BytesOf({Yokohama()}));

    // The header bytes that are not interpreted travel with the file.
    datakit::Bytes header = datakit::addressSearchHeader();
    // Byte 100 lies inside the 128-byte header; it must come out unchanged in the divided file.
    header[100] = 0x77;
    datakit::AddressSearchFile f = FileOf({Chiyoda()});
    f.header = header;
    data.Write(f);
    // The five digits of the city are enough, without the rest of the place id.
    ASSERT_EQ(DivideAddressFile("13101", out.dir(), path), 0);
    EXPECT_EQ(out.Read("Addrs13101.ASH"), BytesOf({Chiyoda()}, header));
}

TEST(DivideAddressFile, PlaceNotInTheFileAndFailures) {
    AshFolder out;
    // The path starts with an old value to show that a failed call overwrites it.
    std::string path = "stale";
    {
        AshFolder data;  // no main file
        data.Use();
        // Without a usable main file the path is emptied, here with -14 and below with -13 for a
        // foreign one.
        EXPECT_EQ(DivideAddressFile("13101", out.dir(), path), -14);
        EXPECT_EQ(path, "");
        data.Write(FileOf({Chiyoda(), Yokohama()}));
        // Prefecture 13 is in the file but city 13104 is not, so the result is 1 and the path is
        // the bare file name without a folder.
        EXPECT_EQ(DivideAddressFile("13104000000", out.dir(), path), 1);
        EXPECT_EQ(path, "Addrs13104.ASH");
        EXPECT_EQ(DivideAddressFile("27000000000", out.dir(), path), 1);
        EXPECT_EQ(path, "Addrs27000.ASH");
        EXPECT_TRUE(out.Names().empty());
        // The city is in the file, but the output folder does not exist: the status is -11, and
        // the path is again the bare name.
        EXPECT_EQ(DivideAddressFile("13101", out.dir() + "missing/", path), -11);
        EXPECT_EQ(path, "Addrs13101.ASH");
        EXPECT_EQ(DivideAddressFile("1x101", out.dir(), path), -1);

        datakit::Bytes foreign = data.Read("VANDELKIT.ASH");
        foreign[3] ^= 0x20;
        data.WriteBytes("VANDELKIT.ASH", foreign);
        EXPECT_EQ(DivideAddressFile("13101", out.dir(), path), -13);
        EXPECT_EQ(path, "");
    }
    // None of these failures may leave anything in the output folder, not even a half-written
    // file.
    EXPECT_TRUE(out.Names().empty());
}

TEST(DivideAddressFile, FailedWriteKeepsTheOldFile) {
    AshFolder data;
    data.Use();
    data.Write(FileOf({Chiyoda(), Chuo()}));
    AshFolder out;
    // Three bytes that are no search file stand in for an older export, so it is plain whether
    // they were touched.
    out.WriteBytes("Addrs13101.ASH", {1, 2, 3});
    std::string path;
    {
        ReplaceFails fails;
        EXPECT_EQ(DivideAddressFile("13101", out.dir(), path), -13);
    }
    // Once writing has begun the full path is given, even though the replacement failed.
    EXPECT_EQ(path, out.path("Addrs13101.ASH"));
    EXPECT_EQ(out.Read("Addrs13101.ASH"), (datakit::Bytes{1, 2, 3}));
    // The folder listing also shows that no temporary file stays behind.
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"Addrs13101.ASH"}));
    {
        ReplaceFails fails;
        // The same failure where no older file exists: Addrs13102.ASH must not appear at all.
        EXPECT_EQ(DivideAddressFile("13102", out.dir(), path), -13);
    }
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"Addrs13101.ASH"}));
    // And it works once the disk is well again.
    ASSERT_EQ(DivideAddressFile("13101", out.dir(), path), 0);
    EXPECT_EQ(out.Read("Addrs13101.ASH"), BytesOf({Chiyoda()}));
}

TEST(GetAddressFileAdd, IntoAnEmptyFolderCopiesTheFile) {
    AshFolder data;
    data.Use();
    data.Write(FileOf({Chiyoda(), Chuo()}));
    AshFolder out;
    std::string path;
    ASSERT_EQ(DivideAddressFile("13101", out.dir(), path), 0);
    AshFolder target;
    // The target folder is passed as an argument and is never made the search data folder. With no
    // main file in it, the added file becomes the main file byte for byte.
    ASSERT_EQ(GetAddressFileAdd(path.c_str(), target.dir().c_str()), 0);
    EXPECT_EQ(target.Read("VANDELKIT.ASH"), out.Read("Addrs13101.ASH"));
    EXPECT_EQ(target.Names(), (std::vector<std::string>{"VANDELKIT.ASH"}));
}

TEST(GetAddressFileAdd, DivideEveryCityThenMergeGivesTheSameBytes) {
    // The sample search folder: real prefectures, cities and wards.
    AshFolder data;
    data.Use();
    datakit::buildSearchFolder(data.dir());
    const datakit::Bytes original = data.Read("VANDELKIT.ASH");
    std::vector<std::string> cities;
    for (const datakit::SearchAddress& a : datakit::sampleSearchData().addresses) {
        const std::string city = a.placeId.substr(0, 5);
        // A city has many addresses in the sample, so each five-digit code is kept once.
        if (std::find(cities.begin(), cities.end(), city) == cities.end()) cities.push_back(city);
    }
    ASSERT_GT(cities.size(), 3u);
    // A merge puts the added cities after those already there, so the parts must be added in the
    // order of the original file; another order would give the same cities but different bytes.
    std::sort(cities.begin(), cities.end());  // the file's order
    AshFolder parts;
    AshFolder merged;
    for (const std::string& city : cities) {
        std::string path;
        ASSERT_EQ(DivideAddressFile(city, parts.dir(), path), 0) << city;
        // The first round copies its part into the empty folder, and the later rounds merge into
        // that file.
        ASSERT_EQ(GetAddressFileAdd(path.c_str(), merged.dir().c_str()), 0) << city;
    }
    EXPECT_EQ(merged.Read("VANDELKIT.ASH"), original);

    // By prefecture as well.
    std::vector<std::string> prefectures;
    // The cities are sorted, so comparing with the last prefecture is enough to keep each once:
    // 13101, 13102 and 14201 give 13 and 14.
    for (const std::string& c : cities)
        if (prefectures.empty() || prefectures.back() != c.substr(0, 2)) prefectures.push_back(c.substr(0, 2));
    AshFolder merged2;
    for (const std::string& p : prefectures) {
        std::string path;
        ASSERT_EQ(DivideAddressFile(p + "000", parts.dir(), path), 0) << p;
        ASSERT_EQ(GetAddressFileAdd(path.c_str(), merged2.dir().c_str()), 0) << p;
    }
    EXPECT_EQ(merged2.Read("VANDELKIT.ASH"), original);
}

TEST(GetAddressFileAdd, MergesIntoTheMainFile) {
    AshFolder main;
    main.Use();
    main.Write(FileOf({Chiyoda(), Yokohama()}));
    AshFolder add;
    datakit::Bytes header = datakit::addressSearchHeader();
    // The last byte of the header marks the added file, so the result shows which of the two
    // headers was kept.
    header[127] = 0x42;
    datakit::AddressSearchFile b = FileOf({Chuo(), Minato()});
    b.header = header;
    add.Write(b, "Addrs13000.ASH");
    ASSERT_EQ(GetAddressFileAdd(add.path("Addrs13000.ASH").c_str(), main.dir().c_str()), 0);
    // The cities of both, the header of the added file, and nothing else in the folder.
    EXPECT_EQ(main.Read("VANDELKIT.ASH"), BytesOf({Chiyoda(), Yokohama(), Chuo(), Minato()}, header));
    EXPECT_EQ(main.Names(), (std::vector<std::string>{"VANDELKIT.ASH"}));

    // Addresses of both files are found.
    qmsrch::SetSearchDataFolder(main.dir());
    AddrMeshPoint out{};
    // The tables of the main file move when the city table grows from two entries to four, so its
    // old addresses are looked up again too.
    EXPECT_EQ(GetAddressPos(Code("13101001002").data(), 7, 1, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(7, 1)));
    EXPECT_EQ(GetAddressPos(Code("14100003004").data(), 8, 1, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(8, 1)));
    // Chuo is first in the added file but third in the merged one, so its offsets must be moved
    // past the tables of the main file.
    EXPECT_EQ(GetAddressPos(Code("13102004001").data(), 20, 9, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(20, 9)));
    EXPECT_EQ(GetAddressPos(Code("13103001001").data(), 5, 6, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(5, 6)));

    // A prefecture divided from the merged file: its cities only.
    AshFolder out2;
    std::string path;
    ASSERT_EQ(DivideAddressFile("13000", out2.dir(), path), 0);
    EXPECT_EQ(out2.Read("Addrs13000.ASH"), BytesOf({Chiyoda(), Chuo(), Minato()}, header));
}

TEST(GetAddressFileAdd, EmptyTablesAtTheEndAreKept) {
    // A city without blocks and a block without banchi at the ends of their regions: their
    // table counts are part of the file, and the merged offsets count them.
    AshFolder main;
    main.Use();
    const datakit::AshCity empty = City("13109000000", {});
    const datakit::AshCity emptyBlock = City("13110000000", {Block("13110001001", {Banchi(1, {})}), Block("13110001002", {})});
    main.Write(FileOf({Chiyoda(), emptyBlock, empty}));
    AshFolder add;
    add.Write(FileOf({Chuo(), empty}), "Addrs.ASH");
    ASSERT_EQ(GetAddressFileAdd(add.path("Addrs.ASH").c_str(), main.dir().c_str()), 0);
    // City 13109 is in both files and appears twice in the result: a merge appends entries and
    // does not join equal cities.
    EXPECT_EQ(main.Read("VANDELKIT.ASH"), BytesOf({Chiyoda(), emptyBlock, empty, Chuo(), empty}));
    AddrMeshPoint out{};
    EXPECT_EQ(GetAddressPos(Code("13102004001").data(), 20, 9, &out), 0);
    EXPECT_TRUE(SamePoint(out, MeshAt(20, 9)));

    AshFolder out2;
    std::string path;
    ASSERT_EQ(DivideAddressFile("13110", out2.dir(), path), 0);
    // The block without banchi comes last in this city, so its zero count is the end of its region
    // and is easily lost.
    EXPECT_EQ(out2.Read("Addrs13110.ASH"), BytesOf({emptyBlock}));
}

TEST(GetAddressFileAdd, ACityMergedTwiceIsFoundAndDividedAsTheFirst) {
    AshFolder main;
    main.Use();
    main.Write(FileOf({Chiyoda()}));
    AshFolder add;
    // Another Chiyoda with other positions.
    datakit::AshCity other = City("13101000000", {Block("13101001002", {Banchi(3, {1})})});
    // The second Chiyoda answers 3-1 with another point, which tells the two entries apart.
    other.blocks[0].banchi[0].gos[0].pos = MeshAt(9, 9);
    add.Write(FileOf({other, Chuo()}), "Addrs.ASH");
    ASSERT_EQ(GetAddressFileAdd(add.path("Addrs.ASH").c_str(), main.dir().c_str()), 0);
    qmsrch::SetSearchDataFolder(main.dir());
    AddrMeshPoint out{};
    EXPECT_EQ(GetAddressPos(Code("13101001002").data(), 3, 1, &out), 0);
    // The entry that stood in the main file first wins; the added one stays in the file but is not
    // reached by a lookup.
    EXPECT_TRUE(SamePoint(out, MeshAt(3, 1)));

    AshFolder out2;
    std::string path;
    ASSERT_EQ(DivideAddressFile("13101", out2.dir(), path), 0);
    EXPECT_EQ(out2.Read("Addrs13101.ASH"), BytesOf({Chiyoda()}));
    ASSERT_EQ(DivideAddressFile("13000", out2.dir(), path), 0);
    // A prefecture takes a repeated city once as well: the merged file holds Chiyoda, the other
    // Chiyoda and Chuo, and the division gives two cities.
    EXPECT_EQ(out2.Read("Addrs13000.ASH"), BytesOf({Chiyoda(), Chuo()}));
}

TEST(GetAddressFileAdd, FailuresKeepTheMainFile) {
    AshFolder main;
    main.Write(FileOf({Chiyoda()}));
    // The main file is read once here and compared after the whole run of failures, so a change
    // made by any of them would show.
    const datakit::Bytes before = main.Read("VANDELKIT.ASH");
    AshFolder add;
    add.Write(FileOf({Chuo()}), "Addrs13102.ASH");
    const std::string good = add.path("Addrs13102.ASH");

    EXPECT_EQ(GetAddressFileAdd(add.path("none.ASH").c_str(), main.dir().c_str()), -14);
    add.WriteBytes("text.ASH", datakit::Bytes(300, 'a'));
    // 300 bytes are long enough for a header, so the text check refuses them with -13; the 10
    // bytes below are too short for one and give -1.
    EXPECT_EQ(GetAddressFileAdd(add.path("text.ASH").c_str(), main.dir().c_str()), -13);
    add.WriteBytes("short.ASH", datakit::Bytes(10, 0));
    EXPECT_EQ(GetAddressFileAdd(add.path("short.ASH").c_str(), main.dir().c_str()), -1);

    // A file to add whose tables do not agree with its counts.
    datakit::AddressSearchLayout layout;
    datakit::Bytes damaged = datakit::writeAddressSearchFile(FileOf({Chuo(), Minato()}), &layout);
    // The count is stored high byte first, so offset 3 is its lowest byte and 1 becomes 2. The
    // damage is in the second city, so checking the first table alone would miss it.
    damaged[layout.banchiTableAt[1] + 3] = 2;  // two banchi where one is written
    add.WriteBytes("damaged.ASH", damaged);
    EXPECT_EQ(GetAddressFileAdd(add.path("damaged.ASH").c_str(), main.dir().c_str()), -13);
    datakit::Bytes farOffset = datakit::writeAddressSearchFile(FileOf({Chuo(), Minato()}), &layout);
    // This is the highest byte of the offset, so the value becomes at least 0x40000000.
    farOffset[layout.cityEntryAt[1] + 4] = 0x40;  // a city offset far past the block region
    add.WriteBytes("far.ASH", farOffset);
    EXPECT_EQ(GetAddressFileAdd(add.path("far.ASH").c_str(), main.dir().c_str()), -13);

    {
        ReplaceFails fails;
        // A failed replacement gives -13 when a main file exists; the failed copy into an empty
        // folder further down gives -14.
        EXPECT_EQ(GetAddressFileAdd(good.c_str(), main.dir().c_str()), -13);
    }
    EXPECT_EQ(main.Read("VANDELKIT.ASH"), before);
    EXPECT_EQ(main.Names(), (std::vector<std::string>{"VANDELKIT.ASH"}));

    // A main file that is not an address search file is not replaced.
    datakit::Bytes foreign = before;
    // Flipping one bit of byte 65 makes the main file foreign while the file to add is still good,
    // so the -13 comes from the target.
    foreign[65] ^= 1;
    main.WriteBytes("VANDELKIT.ASH", foreign);
    EXPECT_EQ(GetAddressFileAdd(good.c_str(), main.dir().c_str()), -13);
    EXPECT_EQ(main.Read("VANDELKIT.ASH"), foreign);

    // Into an empty folder, a failed copy leaves no file.
    AshFolder empty;
    {
        ReplaceFails fails;
        EXPECT_EQ(GetAddressFileAdd(good.c_str(), empty.dir().c_str()), -14);
    }
    EXPECT_TRUE(empty.Names().empty());
    EXPECT_EQ(GetAddressFileAdd(good.c_str(), (empty.dir() + "missing/").c_str()), -14);
    // A null file name gives the same -14 as a file that is not there.
    EXPECT_EQ(GetAddressFileAdd(nullptr, empty.dir().c_str()), -14);
}
