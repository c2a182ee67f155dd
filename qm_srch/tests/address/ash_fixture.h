// A temporary search data folder for the address search file tests, with address search files
// written by the fixture kit. The search's process-wide state is put back when it goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/search_state_guard.h"
#include "datakit/search_address_file.h"
#include "qm_srch/address.h"
#include "search_state.h"

// Gives a test its own temporary directory and small address records whose values can be worked
// out from their numbers. The free functions nest: go numbers make a banchi, banchi make a block,
// and blocks make a city. Creating or filling a folder does not point the search at it; that takes
// Use, or an initialisation call given dir(). The directory and all its files go with the object,
// which cannot be copied, so it is removed by one owner.
class AshFolder {
public:
    AshFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm_srch_ash_XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so pattern holds the real name once the
        // condition has run. The trailing slash matters because path() simply joins strings.
        dir_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~AshFolder() { std::filesystem::remove_all(dir_); }
    AshFolder(const AshFolder&) = delete;
    AshFolder& operator=(const AshFolder&) = delete;

    const std::string& dir() const { return dir_; }
    // Makes this folder the search data folder (of the dictionary and of the address files).
    const AshFolder& Use() const {
        qmsrch::SetSearchDataFolder(dir_);
        qmsrch::SetAddressDataFolder(dir_);
        return *this;
    }
    std::string path(const std::string& name) const { return dir_ + name; }
    std::string main() const { return path("VANDELKIT.ASH"); }

    void Write(const datakit::AddressSearchFile& file, const std::string& name = "VANDELKIT.ASH") const {
        datakit::writeAddressSearchFile(path(name), file);
    }
    void WriteBytes(const std::string& name, const datakit::Bytes& bytes) const {
        // The stream is a temporary, so the file is flushed and closed before this method returns.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
    datakit::Bytes Read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        // A file that cannot be opened reads as empty; Exists tells the two cases apart.
        return datakit::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    // The names of the folder's files, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so sorting is what lets a test compare the list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    // Declared first, so it is built before dir_ and destroyed last, after the destructor body has
    // deleted the folder.
    SearchStateGuard guard_;
    std::string dir_;
};

// A distinct mesh position for each (n, m).
inline datakit::AddrMeshPoint MeshAt(int n, int m = 0) {
    datakit::AddrMeshPoint p;
    p.primary = 0x5339;
    p.secondary = static_cast<std::uint8_t>(0x45);
    p.third = static_cast<std::uint8_t>((n % 10) << 4 | (m % 10));
    p.xOffset = static_cast<std::uint16_t>(100 * n + m);
    // This offset alone separates different n, and xOffset then separates m: MeshAt(12, 3) has
    // third 0x23, xOffset 1203 and yOffset 16371.
    p.yOffset = static_cast<std::uint16_t>(16383 - n);
    return p;
}

// The search and the fixture kit have separate point types, hence the comparison field by field.
inline bool SamePoint(const AddrMeshPoint& a, const datakit::AddrMeshPoint& b) {
    return a.primary == b.primary && a.secondary == b.secondary && a.third == b.third &&
           a.xOffset == b.xOffset && a.yOffset == b.yOffset;
}

inline datakit::AshBanchi Banchi(std::uint16_t banchi, std::vector<std::uint16_t> goes) {
    datakit::AshBanchi b;
    b.banchi = banchi;
    for (const std::uint16_t go : goes) {
        datakit::AshGoEntry e;
        e.go = go;
        e.pos = MeshAt(banchi, go);
        e.length = 1;
        // Keeps the low byte only: go 300 gives 44.
        e.spare = static_cast<std::uint8_t>(go);
        b.gos.push_back(e);
    }
    return b;
}

inline datakit::AshBlock Block(const char* placeId, std::vector<datakit::AshBanchi> banchi) {
    datakit::AshBlock b;
    b.key = datakit::blockKeyOf(datakit::addressCodeFromPlaceId(placeId, true));
    b.spare = 0x5A;
    // Banchi stay in the caller's order; nothing is sorted or merged here.
    b.banchi = std::move(banchi);
    return b;
}

inline datakit::AshCity City(const char* placeId, std::vector<datakit::AshBlock> blocks) {
    datakit::AshCity c;
    c.key = datakit::cityKeyOf(datakit::addressCodeFromPlaceId(placeId, true));
    c.spare = 0xA5;
    c.blocks = std::move(blocks);
    return c;
}

inline std::array<std::uint8_t, 6> Code(const char* placeId) {
    // Passes the same flag as Block and City, so the code matches the one their keys are cut from.
    return datakit::addressCodeFromPlaceId(placeId, true);
}
