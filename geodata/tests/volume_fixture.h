// Small map data sets for tests, laid out from the data set's format description: CD image
// volumes with a directory sector and index blocks, and the volume list file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace volfix {

using datakit::ByteWriter;
using datakit::Bytes;

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ovtestXXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) std::abort();
        path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

constexpr std::uint32_t kFileBase = 307200;      // logical position of file offset 0
constexpr std::uint32_t kDirectory = 0x53000;    // logical position of the directory sector

// One record of an index block's record table.
struct Record {
    std::uint32_t key = 0;       // u16 key (code >> 16) or the whole code, by table type
    std::uint64_t position = 0;  // logical bytes, a multiple of 512
    std::uint32_t length = 0;    // bytes, a multiple of 512
};

// One kind entry of an index block with its record table.
struct KindTable {
    std::uint32_t kind = 0;
    std::uint16_t type = 0;      // 0x101, 0x102, 0x201, 0x202, 0x1101, 0x1102
    std::uint16_t base = 0;      // for the direct tables 0x1101 and 0x1102
    std::vector<Record> records;  // for the direct tables: in index order, key not used
};

inline void PackedPart(ByteWriter& w, const Record& r) {
    w.u32le((static_cast<std::uint32_t>(r.position / 512) << 8) | ((r.length / 512) & 0xFF));
}

inline void WidePart(ByteWriter& w, const Record& r) {
    std::uint32_t p = static_cast<std::uint32_t>(r.position / 512);
    w.u8(p & 0xFF).u8((p >> 8) & 0xFF).u8((p >> 16) & 0xFF).u8(0).u16le(r.length / 512);
}

// An index block: a 16-byte header, the number of kind entries, the 10-byte kind entries, then
// the record tables, each at an even byte offset given in 16-bit words.
inline Bytes IndexBlock(const std::vector<KindTable>& tables) {
    ByteWriter head;
    head.fill(16, 0xEE).u16le(static_cast<std::uint32_t>(tables.size()));
    ByteWriter body;
    std::size_t bodyStart = 18 + 10 * tables.size();
    for (const KindTable& t : tables) {
        std::size_t at = bodyStart + body.size();
        head.u16le(t.kind >> 16).u16le(t.kind & 0xFFFF).u16le(t.type)
            .u16le(static_cast<std::uint32_t>(t.records.size()))
            .u16le(static_cast<std::uint32_t>(at / 2));
        switch (t.type & 0x7FFF) {
        case 0x1101:
        case 0x1102:
            body.u16le(t.base);
            for (const Record& r : t.records) {
                if ((t.type & 0x7FFF) == 0x1101) PackedPart(body, r); else WidePart(body, r);
            }
            break;
        case 0x101:
        case 0x102:
            for (const Record& r : t.records) {
                body.u16le(r.key);
                if ((t.type & 0x7FFF) == 0x101) PackedPart(body, r); else WidePart(body, r);
            }
            break;
        case 0x201:
        case 0x202:
            for (const Record& r : t.records) {
                body.u16le(r.key >> 16).u16le(r.key & 0xFFFF);
                if ((t.type & 0x7FFF) == 0x201) PackedPart(body, r); else WidePart(body, r);
            }
            break;
        default:
            break;
        }
        body.align(2);
    }
    head.raw(body.bytes());
    return head.take();
}

// A class entry of the directory sector.
struct ClassEntry {
    std::uint16_t dataClass = 1;
    std::uint32_t position = 0;  // logical bytes, a multiple of 2,048
    std::uint8_t sectors = 0;
};

// The 2,048-byte directory sector: count A at 930, count B at 932, A entries of 8 bytes from
// 940, then B class entries of 10 bytes with the root block's minutes, seconds, frames and
// length in sectors.
inline Bytes DirectorySector(const std::vector<ClassEntry>& classes, std::uint16_t countA = 2) {
    ByteWriter w;
    w.fill(930, 0x20).u16le(countA).u16le(static_cast<std::uint32_t>(classes.size()));
    w.padTo(940);
    w.fill(8u * countA, 0x5A);
    for (const ClassEntry& c : classes) {
        std::uint32_t sector = c.position / 2048;
        std::uint32_t minutes = sector / (60 * 75);
        std::uint32_t seconds = (sector / 75) % 60;
        std::uint32_t frames = sector % 75;
        w.u16le(0x7777).u16le(c.dataClass).u16le(0x7777)
            .u8(minutes).u8(seconds).u8(frames).u8(c.sectors);
    }
    w.padTo(2048);
    return w.take();
}

// A volume file image: bytes placed at logical positions; the file starts at logical 307,200.
class VolumeImage {
public:
    void put(std::uint32_t logical, const Bytes& data) {
        std::size_t at = logical - kFileBase;
        if (file_.size() < at + data.size()) file_.resize(at + data.size(), 0);
        std::copy(data.begin(), data.end(), file_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void directory(const std::vector<ClassEntry>& classes, std::uint16_t countA = 2) {
        put(kDirectory, DirectorySector(classes, countA));
    }
    Bytes& bytes() { return file_; }
    void write(const std::string& path) const { datakit::writeFile(path, file_); }

private:
    Bytes file_;
};

// A block of `n` bytes whose content tells where it came from.
inline Bytes Payload(std::uint32_t tag, std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((tag * 31 + i) & 0xFF);
    if (n >= 4) {
        b[0] = tag & 0xFF;
        b[1] = (tag >> 8) & 0xFF;
        b[2] = (tag >> 16) & 0xFF;
        b[3] = (tag >> 24) & 0xFF;
    }
    return b;
}

// The volume list: four lines per volume, the fourth the file name; CR LF line ends.
inline std::string VolumeList(const std::vector<std::string>& names) {
    std::string s;
    int n = 1;
    for (const std::string& name : names) {
        s += "ORVANDEL MAP " + std::to_string(n) + "\r\n";
        s += "VOL" + std::to_string(n) + "\r\n";
        s += "2.00\r\n";
        s += name + "\r\n";
        ++n;
    }
    return s;
}

}  // namespace volfix
