// A small map data set on two CD image volumes, and a machine (registry store and drive table)
// in a temporary folder, for the data source and mesh cache tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "../../geodata/tests/volume_fixture.h"
#include "datakit/lzw.h"
#include "gtest/gtest.h"
#include "platform/registry.h"

namespace srcfix {

using volfix::Bytes;
using volfix::KindTable;
using volfix::Record;

// The meshes of the data set.
struct Mesh {
    std::uint32_t kind;
    std::uint32_t code;
    std::uint32_t tag;     // first four bytes of its data
    std::uint32_t length;  // bytes
    int volume;            // 0 ONE.DAT, 1 TWO.DAT
};

// Level 0 (root table), level 1 (root table), level 3 and a quarter level-4 mesh (through the
// group index 0x10002), level 5 (through the group and the cell index 0x10014).
inline constexpr Mesh kM5{0x10005, 0x04000800, 0xA005, 1024, 0};
inline constexpr Mesh kM11a{0x10011, 0x12305670, 0xA011, 512, 0};
inline constexpr Mesh kM113{0x10113, 0x12015601, 0xA113, 1536, 0};
inline constexpr Mesh kM4{0x10004, 0x05000300, 0xB004, 2048, 1};
inline constexpr Mesh kM11b{0x10011, 0x12405660, 0xB011, 512, 1};
inline constexpr Mesh kM21{0x10021, 0x12345678, 0xB021, 3072, 1};
inline constexpr std::uint32_t kGroup = 0x12005600;  // code & 0xFF80FF80 of the meshes above
inline constexpr std::uint32_t kCell = 0x12305670;   // kM21.code & 0xFFF0FFF0

inline constexpr std::uint32_t kRoot = 0x60000;
inline constexpr std::uint32_t kGroupIndex = 0x61000;
inline constexpr std::uint32_t kCellIndex = 0x61800;
inline constexpr std::uint32_t kBlocks = 0x64000;

inline void PutMesh(volfix::VolumeImage& img, const Mesh& m, std::uint32_t at) {
    img.put(at, volfix::Payload(m.tag, m.length));
}

inline volfix::VolumeImage VolumeOne() {
    volfix::VolumeImage img;
    img.directory({{3, 0x70000, 2}, {1, kRoot, 1}});
    img.put(kRoot, volfix::IndexBlock({
        {0x10005, 0x1101, kM5.code >> 16, {{0, kBlocks, kM5.length}}},
        {0x10002, 0x201, 0, {{kGroup, kGroupIndex, 512}}},
    }));
    img.put(kGroupIndex, volfix::IndexBlock({
        {0x10011, 0x101, 0, {{kM11a.code >> 16, kBlocks + 0x1000, kM11a.length}}},
        {0x10113, 0x202, 0, {{kM113.code, kBlocks + 0x2000, kM113.length}}},
    }));
    PutMesh(img, kM5, kBlocks);
    PutMesh(img, kM11a, kBlocks + 0x1000);
    PutMesh(img, kM113, kBlocks + 0x2000);
    return img;
}

inline volfix::VolumeImage VolumeTwo() {
    volfix::VolumeImage img;
    img.directory({{1, kRoot, 1}});
    img.put(kRoot, volfix::IndexBlock({
        {0x10004, 0x102, 0, {{kM4.code >> 16, kBlocks, kM4.length}}},
        {0x10002, 0x202, 0, {{kGroup, kGroupIndex, 1024}}},
    }));
    img.put(kGroupIndex, volfix::IndexBlock({
        {0x10011, 0x1102, kM11b.code >> 16, {{0, kBlocks + 0x1000, kM11b.length}}},
        {0x10014, 0x201, 0, {{kCell, kCellIndex, 512}}},
    }));
    img.put(kCellIndex, volfix::IndexBlock({
        {0x10021, 0x1101, kM21.code >> 16, {{0, kBlocks + 0x2000, kM21.length}}},
    }));
    PutMesh(img, kM4, kBlocks);
    PutMesh(img, kM11b, kBlocks + 0x1000);
    PutMesh(img, kM21, kBlocks + 0x2000);
    return img;
}

// Writes the two volumes and their list into a folder.
inline void WriteDataSet(const std::string& folder) {
    VolumeOne().write(folder + "/ONE.DAT");
    VolumeTwo().write(folder + "/TWO.DAT");
    datakit::writeFile(folder + "/MAPDATA.INF", volfix::VolumeList({"ONE.DAT", "TWO.DAT"}));
}

// A machine of its own: the registry store and the drive table in a temporary folder. Drives:
// Q: a CD-ROM, C: a fixed disk, R: a network drive.
class Machine {
public:
    Machine() {
        std::filesystem::create_directories(cd());
        std::filesystem::create_directories(hd());
        std::filesystem::create_directories(net());
        setenv("ORVANDEL_REGISTRY", (dir_ / "registry").c_str(), 1);
        std::string drives = "Q=" + cd() + ":cdrom;C=" + hd() + ":fixed;R=" + net() + ":remote";
        setenv("ORVANDEL_DRIVES", drives.c_str(), 1);
    }
    std::string cd() const { return dir_ / "cd"; }
    std::string hd() const { return dir_ / "hd"; }
    std::string net() const { return dir_ / "net"; }
    std::string path() const { return dir_.path(); }

    // Sets a value of the install key.
    static void SetInstall(const char* name, const std::string& value) {
        plat::HKEY key = nullptr;
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00",
                                       0, nullptr, 0, plat::KEY_WRITE, nullptr, &key, nullptr),
                  0);
        ASSERT_EQ(plat::RegSetValueEx(key, name, 0, plat::REG_SZ,
                                      reinterpret_cast<const plat::BYTE*>(value.c_str()),
                                      static_cast<plat::DWORD>(value.size() + 1)),
                  0);
        plat::RegCloseKey(key);
    }

private:
    volfix::TempDir dir_;
};

// A block file of a data directory: a 24-byte header, then the payload.
inline Bytes BlockFile(const Bytes& payload) {
    volfix::ByteWriter w;
    w.fill(24, 0x11).raw(payload);
    return w.take();
}

}  // namespace srcfix
