// The data source exports and loaders: install paths from the registry, CD-ROM roots and data
// paths, volume lists and volumes, and reading meshes from each source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "geodata/mesh.h"
#include "ovmapctrl/source.h"
#include "platform/text.h"
#include "../source_fixture.h"
#include "../../../geodata/tests/path_machine.h"
#include "../../../platform/tests/fifo_watch.h"

namespace {

class MapSourceTest : public ::testing::Test {
protected:
    void SetUp() override { MeshCacheInit(); }
    void TearDown() override { MeshCacheFree(); }

    // A CD in drive Q: holding the data set.
    void InsertCd() { srcfix::WriteDataSet(machine_.cd()); }
    // The data set installed as a CD image in C:\QMIMG.
    std::string InstallImage() {
        std::string dir = machine_.hd() + "/QMIMG";
        std::filesystem::create_directories(dir);
        srcfix::WriteDataSet(dir);
        return dir;
    }

    static std::string GetPath() {
        char buf[260];
        std::memset(buf, 'x', sizeof buf);
        if (!OVMapGetPath(buf)) return "<none>";
        return buf;
    }

    srcfix::Machine machine_;
};

TEST_F(MapSourceTest, CdromRootWithTrailingBackslash) {
    InsertCd();
    EXPECT_EQ(GetPath(), "<none>");
    EXPECT_EQ(OVMapSetPath("Q:\\"), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceCdrom);
    EXPECT_EQ(GetPath(), "Q:");
    EXPECT_EQ(DataVolumeCount(), 2u);
    // Again: the source stays, its volumes are opened again from the first.
    DataAdvanceVolume();
    const MeshVolumeId current = DataCurrentVolumeId();
    EXPECT_EQ(OVMapSetPath("Q:"), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceCdrom);
    EXPECT_EQ(GetPath(), "Q:");
    EXPECT_EQ(DataVolumeCount(), 2u);
    EXPECT_NE(DataCurrentVolumeId(), current);
    // Another spelling is another path: the volumes are opened again.
    EXPECT_EQ(OVMapSetPath("q:"), 1);
    EXPECT_EQ(GetPath(), "q:");
    EXPECT_NE(DataCurrentVolumeId(), current);
    // And a mesh comes off the CD.
    int slot = MeshCacheFetch(srcfix::kM21.kind, srcfix::kM21.code, 0);
    MeshCacheSlot s;
    MeshCacheGetSlot(slot, &s);
    EXPECT_EQ(s.status, kMeshSlotLoaded);
}

TEST_F(MapSourceTest, CdromWithoutTheVolumeListIsRefused) {
    EXPECT_EQ(OVMapSetPath("Q:\\"), 0);
    EXPECT_EQ(OVMapCheckPath("Q:\\"), 0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    char buf[260] = "unchanged";
    EXPECT_EQ(OVMapInitPath(buf), 0);
    EXPECT_STREQ(buf, "unchanged");
}

TEST_F(MapSourceTest, AVolumeListTooLargeOrNoFileFailsTheExportCleanly) {
    // A sparse volume list of 1 TiB on the CD: the export answers 0, nothing is thrown.
    InsertCd();
    ASSERT_EQ(::truncate((machine_.cd() + "/MAPDATA.INF").c_str(), std::int64_t{1} << 40), 0);
    EXPECT_EQ(OVMapSetPath("Q:\\"), 0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    EXPECT_EQ(DataVolumeCount(), 0u);
    // A FIFO in its place: no CD-ROM root, at once.
    ::unlink((machine_.cd() + "/MAPDATA.INF").c_str());
    ASSERT_EQ(::mkfifo((machine_.cd() + "/MAPDATA.INF").c_str(), 0600), 0);
    EXPECT_EQ(fifowatch::NotBlockedBy(machine_.cd() + "/MAPDATA.INF",
                                      [] { return OVMapCheckPath("Q:"); }),
              0);
    char buf[260] = "unchanged";
    EXPECT_EQ(fifowatch::NotBlockedBy(machine_.cd() + "/MAPDATA.INF",
                                      [&] { return OVMapInitPath(buf); }),
              0);
}

// A path is the installed one when it names the same folder: the drive letter's and the names'
// case, a trailing separator, "." and ".." do not matter; a folder below it is another folder.
TEST_F(MapSourceTest, InstalledImageNamedAnotherWay) {
    InstallImage();
    srcfix::Machine::SetInstall("InstallImage", "C:\\QMIMG");
    EXPECT_EQ(OVMapSetPath("C:\\QMIMG\\extra"), 0);
    EXPECT_EQ(OVMapSetPath("C:\\QMIMG\\00010005"), 0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    EXPECT_EQ(OVMapSetPath("c:\\QMIMG\\"), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceImage);
    EXPECT_EQ(GetPath(), "c:\\QMIMG");
    EXPECT_EQ(DataVolumeCount(), 2u);
    for (const char* p : {"C:\\QMIMG", "C:\\QMIMg", "C:\\qmimg", "C:/QMIMG/", "C:\\x\\..\\QMIMG"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(OVMapCheckPath(p), 1);
    }
    EXPECT_EQ(OVMapSetPath("C:\\qmimg"), 1);
    EXPECT_EQ(GetPath(), "C:\\qmimg");
}

TEST_F(MapSourceTest, InstalledImageAsAFolderOfThisMachine) {
    std::string dir = InstallImage();
    srcfix::Machine::SetInstall("InstallImage", dir);
    char buf[260];
    ASSERT_EQ(OVMapInitPath(buf), 1);
    EXPECT_EQ(std::string(buf), dir);
    EXPECT_EQ(OVMapCheckPath(dir.c_str()), 1);
    EXPECT_EQ(OVMapSetPath((dir + "/").c_str()), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceImage);
    EXPECT_EQ(GetPath(), dir);
}

TEST_F(MapSourceTest, ImageTakesPrecedenceOverData) {
    std::string dir = InstallImage();
    std::filesystem::create_directories(machine_.hd() + "/QMDATA/00010013");
    srcfix::Machine::SetInstall("InstallData", "C:\\QMDATA");
    EXPECT_EQ(OVMapSetPath("C:\\QMDATA"), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceDirectory);
    EXPECT_EQ(DataVolumeCount(), 0u);
    srcfix::Machine::SetInstall("InstallImage", "C:\\QMIMG");
    EXPECT_EQ(OVMapCheckPath("C:\\QMDATA"), 0);
    EXPECT_EQ(OVMapSetPath("C:\\QMIMG"), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceImage);
}

TEST_F(MapSourceTest, InstalledFolderMustHoldTheData) {
    std::filesystem::create_directories(machine_.hd() + "/QMDATA/00010012");  // not a map kind
    srcfix::Machine::SetInstall("InstallData", "C:\\QMDATA");
    EXPECT_EQ(OVMapSetPath("C:\\QMDATA"), 0);
    EXPECT_EQ(OVMapCheckPath("C:\\QMDATA"), 0);
    std::filesystem::create_directories(machine_.hd() + "/QMDATA/00010121");
    EXPECT_EQ(OVMapCheckPath("C:\\QMDATA"), 1);
    // An installed image folder with kind folders but no volume list is still a data set.
    std::filesystem::create_directories(machine_.hd() + "/QMIMG/00010005");
    srcfix::Machine::SetInstall("InstallImage", "C:\\QMIMG");
    EXPECT_EQ(OVMapCheckPath("C:\\QMIMG"), 1);
    EXPECT_EQ(OVMapSetPath("C:\\QMIMG"), 0);  // but its volumes cannot be opened
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
}

TEST_F(MapSourceTest, DefaultPath) {
    char buf[260];
    InsertCd();
    ASSERT_EQ(OVMapInitPath(buf), 1);
    EXPECT_STREQ(buf, "Q:");
    // A registry path on a network drive is passed over.
    std::filesystem::create_directories(machine_.net() + "/QMIMG");
    srcfix::Machine::SetInstall("InstallImage", "R:\\QMIMG");
    ASSERT_EQ(OVMapInitPath(buf), 1);
    EXPECT_STREQ(buf, "Q:");
    EXPECT_EQ(OVMapSetPath("R:\\QMIMG"), 0);
    srcfix::Machine::SetInstall("InstallImage", "C:\\QMIMG");
    ASSERT_EQ(OVMapInitPath(buf), 1);
    EXPECT_STREQ(buf, "C:\\QMIMG");
}

TEST_F(MapSourceTest, PathsThatCannotBeSources) {
    InsertCd();
    std::string tooLong(300, 'x');
    tooLong[0] = 'Q';
    tooLong[1] = ':';
    EXPECT_EQ(OVMapSetPath(tooLong.c_str()), 0);
    EXPECT_EQ(OVMapCheckPath(tooLong.c_str()), 0);
    EXPECT_EQ(OVMapSetPath(nullptr), 0);
    EXPECT_EQ(OVMapCheckPath(nullptr), 0);
    EXPECT_EQ(OVMapSetPath(""), 0);
    EXPECT_EQ(OVMapSetPath("relative\\path"), 0);
    EXPECT_EQ(OVMapGetPath(nullptr), 0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
}

TEST_F(MapSourceTest, LocalDriveTest) {
    struct Case {
        const char* path;
        bool local;
    } const cases[] = {
        {"C:\\QM", true}, {"c:", true},  {"Q:\\", true},  {"R:\\QM", false},
        {"/srv/qm", true}, {"qm", true}, {"1:\\QM", false}, {"", false},
        {"Z:\\QM", true},  // not in the table, but not a network drive either
    };
    for (const Case& c : cases) EXPECT_EQ(PathIsLocalDrive(c.path), c.local) << c.path;
}

TEST_F(MapSourceTest, CheckPathOpensNothingItDoesNotUse) {
    InsertCd();
    // No source: the CD becomes the data path, but no volume is opened.
    EXPECT_EQ(OVMapCheckPath("Q:\\"), 1);
    EXPECT_EQ(GetPath(), "Q:");
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    EXPECT_EQ(DataVolumeCount(), 0u);
    // The server as the source: the same.
    DataApplyServerUsed(1);
    EXPECT_EQ(OVMapCheckPath("Q:"), 1);
    EXPECT_EQ(DataVolumeCount(), 0u);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceServer);

    // A CD image as the source: its path and volumes stay.
    std::string dir = InstallImage();
    srcfix::Machine::SetInstall("InstallImage", "C:\\QMIMG");
    ASSERT_EQ(OVMapSetPath("C:\\QMIMG"), 1);
    const MeshVolumeId current = DataCurrentVolumeId();
    EXPECT_EQ(OVMapCheckPath("Q:\\"), 1);
    EXPECT_EQ(GetPath(), "C:\\QMIMG");
    EXPECT_EQ(DataCurrentVolumeId(), current);
    EXPECT_EQ(DataVolumeCount(), 2u);
}

TEST_F(MapSourceTest, DataKind) {
    EXPECT_EQ(OVMapGetDataKind(), 0);
    EXPECT_EQ(OVMapSetDataKind(2), 0);
    EXPECT_EQ(OVMapSetDataKind(-1), 0);
    EXPECT_EQ(OVMapGetDataKind(), 0);
    // While a CD image is read the kind is stored, but the kind set stays.
    InstallImage();
    srcfix::Machine::SetInstall("InstallImage", "C:\\QMIMG");
    ASSERT_EQ(OVMapSetPath("C:\\QMIMG"), 1);
    EXPECT_EQ(OVMapSetDataKind(1), 1);
    EXPECT_EQ(OVMapGetDataKind(), 1);
    EXPECT_EQ(MapGetDataKindSet(), 0);
    // With the server as the source the kind set is the kind stored, and follows it.
    DataApplyServerUsed(1);
    EXPECT_EQ(MapGetDataKindSet(), 1);
    EXPECT_EQ(OVMapSetDataKind(0), 1);
    EXPECT_EQ(MapGetDataKindSet(), 0);
    EXPECT_EQ(OVMapSetDataKind(1), 1);
    EXPECT_EQ(MapGetDataKindSet(), 1);
    // Server off: the kind set keeps its value; a kind stored meanwhile is what the server draws
    // when it is on again, and what OVMapGetDataKind answers.
    DataApplyServerUsed(0);
    EXPECT_EQ(MapGetDataKindSet(), 1);
    EXPECT_EQ(OVMapSetDataKind(0), 1);
    EXPECT_EQ(MapGetDataKindSet(), 1);
    DataApplyServerUsed(1);
    EXPECT_EQ(OVMapGetDataKind(), 0);
    EXPECT_EQ(MapGetDataKindSet(), 0);
    DataApplyServerUsed(0);
}

TEST_F(MapSourceTest, ServerUsedSwitchesTheWholeProcess) {
    InsertCd();
    ASSERT_EQ(OVMapSetPath("Q:"), 1);
    EXPECT_EQ(OVMapGetServerUsed(), 0);
    DataApplyServerUsed(1);
    EXPECT_EQ(OVMapGetServerUsed(), 0);  // answered from the maps, and there is none
    EXPECT_EQ(DataSourceGetMode(), kDataSourceServer);
    EXPECT_EQ(DataVolumeCount(), 0u);
    EXPECT_EQ(GetPath(), "Q:");  // the data path outlives the change
    DataApplyServerUsed(0);
    EXPECT_EQ(OVMapGetServerUsed(), 0);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceNone);
    EXPECT_EQ(OVMapSetPath("Q:"), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceCdrom);
}

}  // namespace

namespace {

// A disc swapped in the drive: setting the same path again reads the new disc, not the files the
// old one left open, and nothing read from the old disc is found again.
TEST_F(MapSourceTest, SettingThePathAgainReadsASwappedDisc) {
    srcfix::WriteDataSet(machine_.cd());
    ASSERT_EQ(OVMapSetPath("Q:\\"), 1);
    auto status = [](const srcfix::Mesh& m) {
        const int slot = MeshCacheFetch(m.kind, m.code, 0);
        MeshCacheSlot s{};
        if (!MeshCacheGetSlot(slot, &s)) return 512;
        MeshCacheRelease(slot, false);
        return int(s.status);
    };
    EXPECT_EQ(status(srcfix::kM21), kMeshSlotLoaded);  // on TWO.DAT
    EXPECT_EQ(status(srcfix::kM5), kMeshSlotLoaded);   // on ONE.DAT

    // The new disc holds only the first volume.
    std::filesystem::remove_all(machine_.cd());
    std::filesystem::create_directories(machine_.cd());
    srcfix::VolumeOne().write(machine_.cd() + "/ONE.DAT");
    datakit::writeFile(machine_.cd() + "/MAPDATA.INF", volfix::VolumeList({"ONE.DAT"}));
    ASSERT_EQ(OVMapSetPath("Q:\\"), 1);
    EXPECT_EQ(DataVolumeCount(), 1u);
    EXPECT_EQ(status(srcfix::kM21), kMeshSlotNotFound);
    EXPECT_EQ(status(srcfix::kM5), kMeshSlotLoaded);
}

}  // namespace

namespace {

// Changes the current folder for the life of the object and changes it back, also when the test
// that made it fails.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& to) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~CurrentFolder() {
        std::error_code ec;
        std::filesystem::current_path(before_, ec);
    }
    void Change(const std::filesystem::path& to) { std::filesystem::current_path(to); }

private:
    std::filesystem::path before_;
};

}  // namespace

// A data path given relative to the current folder keeps naming that folder: the engine reads
// its block files and reports its path from there after the host changes its current folder.
TEST_F(MapSourceTest, RelativePathKeepsItsFolderAfterTheCurrentFolderChanges) {
    const std::string home = machine_.hd() + "/地図";
    const std::string data = home + "/QMDATA";
    datakit::writeFile(data + "/00010021/12305670/12345678.STD",
                       srcfix::BlockFile(datakit::lzwEncode(volfix::Payload(0x5555, 3000))));
    srcfix::Machine::SetInstall("InstallData", plat::Utf8ToCp932(data).value());
    const std::string absolute = plat::Utf8ToCp932(std::filesystem::canonical(data).string()).value();
    const std::string relative = plat::Utf8ToCp932("地図/QMDATA").value();

    CurrentFolder cwd(machine_.hd());
    ASSERT_EQ(OVMapSetPath((relative + "\\").c_str()), 1);
    EXPECT_EQ(DataSourceGetMode(), kDataSourceDirectory);
    EXPECT_EQ(GetPath(), absolute);
    cwd.Change(machine_.cd());
    EXPECT_EQ(GetPath(), absolute);
    EXPECT_EQ(OVMapCheckPath(GetPath().c_str()), 1);
    // Relative to the new folder the same text names nothing.
    EXPECT_EQ(OVMapCheckPath(relative.c_str()), 0);
    const int slot = MeshCacheFetch(srcfix::kM21.kind, srcfix::kM21.code, 0);
    ASSERT_NE(slot, kMeshCacheNoSlot);
    MeshCacheSlot s;
    MeshCacheGetSlot(slot, &s);
    EXPECT_EQ(s.status, kMeshSlotLoaded);
    MeshCacheRelease(slot, false);
    // Set again from here, the text names another folder, which holds no data set.
    EXPECT_EQ(OVMapSetPath(relative.c_str()), 0);
    // A current folder that makes the path too long for a data path refuses it.
    std::string deep = machine_.cd();
    while (deep.size() < 256) deep += "/deeper";
    std::filesystem::create_directories(deep);
    cwd.Change(deep);
    EXPECT_EQ(OVMapSetPath("QMDATA"), 0);
}

namespace {

std::string Cp932(const std::string& utf8) { return plat::Utf8ToCp932(utf8).value(); }

// The mesh loads from the current source.
bool MeshLoads(const srcfix::Mesh& m, int sub) {
    const int slot = MeshCacheFetch(m.kind, m.code, sub);
    if (slot == kMeshCacheNoSlot) return false;
    MeshCacheSlot s;
    MeshCacheGetSlot(slot, &s);
    MeshCacheRelease(slot, false);
    return s.status == kMeshSlotLoaded;
}

// The data directory's block files of a level-5 mesh and of a quarter mesh, whose name is the
// longest the engine makes below a data folder.
void WriteDirectoryData(const std::string& folder) {
    datakit::writeFile(folder + "/00010021/12305670/12345678.STD",
                       srcfix::BlockFile(datakit::lzwEncode(volfix::Payload(0x5555, 3000))));
    datakit::writeFile(folder + "/00010113/12005600/1201560100.STD", srcfix::BlockFile(volfix::Payload(0x6666, 500)));
}

}  // namespace

// An installed data set in a folder whose name ends in a character with second byte 0x5C, inside
// a parent that ends in one too, as a CD image and as a data directory: taken however the path
// is written, and its volumes or block files are read.
TEST_F(MapSourceTest, FolderEndingInASecondByte0x5CIsTaken) {
    CurrentFolder cwd(machine_.hd());
    for (const std::string name : {"表", "ソ", "能", "十", "予"}) {
        for (const bool image : {false, true}) {
            SCOPED_TRACE(name + (image ? " image" : " data"));
            const std::string rel = (image ? "画像表/" : "一覧表/") + name;
            const std::string folder = machine_.hd() + "/" + rel;
            std::filesystem::create_directories(folder);
            image ? srcfix::WriteDataSet(folder) : WriteDirectoryData(folder);
            const std::string drive = "C:\\" + Cp932(rel);
            plat::HKEY key = nullptr;
            if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, plat::KEY_WRITE, &key) ==
                0) {
                plat::RegDeleteValue(key, "InstallImage");
                plat::RegCloseKey(key);
            }
            srcfix::Machine::SetInstall(image ? "InstallImage" : "InstallData", drive);
            const std::string absolute = Cp932(std::filesystem::canonical(folder).string());
            const std::string anchored = Cp932(std::filesystem::current_path().string()) + "/" + Cp932(rel);
            const std::pair<std::string, std::string> cases[] = {
                {drive, drive},       {drive + "\\", drive},       {drive + "/", drive},
                {absolute, absolute}, {absolute + "\\", absolute}, {Cp932(rel), anchored},
                {Cp932(rel) + "\\", anchored},
            };
            for (const auto& [p, reported] : cases) {
                SCOPED_TRACE(p);
                ASSERT_EQ(OVMapCheckPath(p.c_str()), 1);
                ASSERT_EQ(OVMapSetPath(p.c_str()), 1);
                EXPECT_EQ(DataSourceGetMode(), image ? kDataSourceImage : kDataSourceDirectory);
                EXPECT_EQ(GetPath(), reported);
                if (image) {
                    EXPECT_EQ(DataVolumeCount(), 2u);
                    EXPECT_TRUE(MeshLoads(srcfix::kM5, 0));
                } else {
                    EXPECT_TRUE(MeshLoads(srcfix::kM21, 0));
                }
            }
            // The same name with a letter after it is another folder.
            EXPECT_EQ(OVMapCheckPath(Cp932(rel + "x").c_str()), 0);
            EXPECT_EQ(OVMapSetPath(Cp932(rel + "x").c_str()), 0);
            char buf[260] = {};
            ASSERT_EQ(OVMapInitPath(buf), 1);
            EXPECT_EQ(std::string(buf), drive);
            DataSourceReset();
        }
    }
}

// One limit for a data folder (a relative path joined to the current folder): up to 226 bytes the
// installed data directory is taken and every block file below it is read, the quarter mesh's
// name the longest; a longer folder is refused at once and the source stays as it was, although
// the folder holds the registered data set.
TEST_F(MapSourceTest, DataFoldersLongerThanTheEngineReadsAreRefused) {
    InsertCd();
    for (const std::size_t bytes : {226, 227, 230, 231, 249, 254, 259}) {
        SCOPED_TRACE(bytes);
        ASSERT_EQ(OVMapSetPath("Q:\\"), 1);
        const std::string folder = pathfix::FolderOfLength(machine_.hd(), bytes);
        WriteDirectoryData(folder);
        const std::string path = Cp932(folder);
        ASSERT_EQ(path.size(), bytes);
        srcfix::Machine::SetInstall("InstallData", path);
        const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
        const std::string relative = Cp932(std::filesystem::path(folder).filename().string());
        const bool ok = bytes <= 226;
        CurrentFolder cwd(parent);
        for (const std::string& p : {path, path + "\\", relative, relative + "/"}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(OVMapCheckPath(p.c_str()), ok ? 1 : 0);
            EXPECT_EQ(OVMapSetPath(p.c_str()), ok ? 1 : 0);
            if (ok) {
                EXPECT_EQ(DataSourceGetMode(), kDataSourceDirectory);
                EXPECT_EQ(GetPath().size(), bytes);
                EXPECT_TRUE(MeshLoads(srcfix::kM21, 0));
                EXPECT_TRUE(MeshLoads(srcfix::kM113, 0));
                ASSERT_EQ(OVMapSetPath("Q:"), 1);
            } else {
                EXPECT_EQ(DataSourceGetMode(), kDataSourceCdrom);
                EXPECT_EQ(GetPath(), "Q:");
            }
        }
        char buf[260] = {};
        ASSERT_EQ(OVMapInitPath(buf), 1);
        EXPECT_EQ(std::string(buf), ok ? path : "Q:");
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(machine_.hd()) /
                                        *std::filesystem::path(folder).lexically_relative(machine_.hd()).begin(),
                                    ec);
    }
}
