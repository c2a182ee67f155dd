// Dividing the main address search file by prefecture or city, and merging address search files.
#include "address_maintain.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "address_file.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Held in 64 bits so that sums can be compared with it before they are narrowed to the file's u32
// fields.
constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
// Positive, unlike the failure codes, so a caller can tell an absent place from an error.
constexpr std::int16_t kNotInMainFile = 1;

// ---- division ----

struct BlockImage {
    // The key and spare byte are written out again, but the offset in `entry` still refers to the
    // source file; Serialise computes a new one.
    AshKeyEntry entry;
    std::vector<AshBanchiEntry> banchis;
};

// As in BlockImage, the offset in `entry` is the one of the source file and is not written.
struct CityImage {
    AshKeyEntry entry;
    std::vector<BlockImage> blocks;
};

// The selected cities with their tables, and the raw go tables in output order.
struct AddressFileImage {
    std::vector<CityImage> cities;
    std::vector<std::uint8_t> goBytes;
    // Totals over all cities, which Serialise writes at the head of the block, banchi and go
    // regions.
    std::uint64_t blockEntries = 0, banchiEntries = 0, goEntries = 0;
};

// Reads one city down to its go tables and appends it to `image`. On failure the image may already
// hold some of its go bytes and counts, so the caller must drop it.
std::int16_t LoadCity(AshFile& file, const AshKeyEntry& city, AddressFileImage& image) {
    CityImage c{city, {}};
    std::vector<AshKeyEntry> blocks;
    if (const auto st = file.ReadBlockTable(city.offset, blocks); st != 0) return st;
    std::vector<std::uint8_t> go;
    for (const AshKeyEntry& block : blocks) {
        BlockImage b{block, {}};
        if (const auto st = file.ReadBanchiTable(block.offset, b.banchis); st != 0) return st;
        for (AshBanchiEntry& banchi : b.banchis) {
            // The go table has to be read before the next step overwrites banchi.offset, which
            // until then is the position in the source file.
            if (const auto st = file.ReadGoTableBytes(banchi.offset, go); st != 0) return st;
            // The new offset of its go table; go tables are written in this order.
            banchi.offset = static_cast<std::uint32_t>(image.goBytes.size());
            image.goBytes.insert(image.goBytes.end(), go.begin(), go.end());
            // The first 4 bytes are the table's head and the rest are 12-byte entries: 40 bytes
            // make 3 entries.
            image.goEntries += (go.size() - 4) / kAshGoEntrySize;
            // Checked after each append, so the size taken as the next table's offset still fits
            // in 32 bits.
            if (image.goBytes.size() > kU32Max) return kSrchBadFile;
        }
        // The size must be taken before `b` is moved into the city.
        image.banchiEntries += b.banchis.size();
        c.blocks.push_back(std::move(b));
    }
    image.blockEntries += c.blocks.size();
    image.cities.push_back(std::move(c));
    return 0;
}

// The offset comes from the caller because e.offset still belongs to the source file.
void PutKeyEntry(plat::ByteWriter& w, const AshKeyEntry& e, std::uint64_t offset) {
    w.bytes(e.key.data(), e.key.size()).u8(e.spare).u32be(static_cast<std::uint32_t>(offset));
}

// Lays out header, cities, block tables, banchi tables and go tables, each region led by its u32
// total. An offset counts from just after the total of the region it points into, so the first
// table of a region is at 0.
std::vector<std::uint8_t> Serialise(const std::uint8_t* header, const AddressFileImage& image) {
    std::vector<std::uint8_t> out;
    plat::ByteWriter w(out);
    w.bytes(header, kAshHeaderSize);
    w.u32be(static_cast<std::uint32_t>(image.cities.size()));
    std::uint64_t offset = 0;
    for (const CityImage& c : image.cities) {
        PutKeyEntry(w, c.entry, offset);
        // Adds the length of this city's block table, its u32 count included. With 8-byte entries,
        // a first city of 2 blocks puts the second city's table at 20.
        offset += 4 + kAshBlockEntrySize * c.blocks.size();
    }
    w.u32be(static_cast<std::uint32_t>(image.blockEntries));
    offset = 0;
    // Tables must be written in the same order in which the loop above handed out their offsets.
    for (const CityImage& c : image.cities) {
        w.u32be(static_cast<std::uint32_t>(c.blocks.size()));
        for (const BlockImage& b : c.blocks) {
            PutKeyEntry(w, b.entry, offset);
            // Runs on across cities, because the banchi tables of all cities share one region.
            offset += 4 + kAshBanchiEntrySize * b.banchis.size();
        }
    }
    w.u32be(static_cast<std::uint32_t>(image.banchiEntries));
    for (const CityImage& c : image.cities) {
        for (const BlockImage& b : c.blocks) {
            w.u32be(static_cast<std::uint32_t>(b.banchis.size()));
            // These offsets were already renewed by LoadCity and go out as they are.
            for (const AshBanchiEntry& e : b.banchis) w.u16be(e.banchi).u32be(e.offset);
        }
    }
    w.u32be(static_cast<std::uint32_t>(image.goEntries));
    w.bytes(image.goBytes.data(), image.goBytes.size());
    return out;
}

// Tests that the three city digits are zero. They fill key[1] and the high half of key[2], so
// 13000 passes and 13100 does not; the low half of key[2] is ignored.
bool IsPrefectureKey(const AddressKey& key) { return key[1] == 0 && (key[2] & 0xF0) == 0; }

// True for an empty text, so the caller checks the length as well.
bool IsDecimalDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads and serialises the selected cities completely before it creates the output, so a damaged
// main file leaves an existing output as it was.
std::int16_t Divide(std::string_view placeId, std::string_view folder, std::string& outPath) {
    outPath.clear();
    if (placeId.size() < 5 || !IsDecimalDigits(placeId.substr(0, 5))) return kSrchNotFound;
    const std::string name = AreaFileName(placeId);
    AshFile file;
    if (const auto st = file.Open(AshMainPath(AddressDataFolder())); st != 0) return st;
    // A string_view need not end in a null, so the five digits are copied to get a C string.
    const std::string id(placeId.substr(0, 5));
    const AddressKey key = CityKeyOf(PlaceIdToAddressCode(id.c_str()));
    std::vector<AshKeyEntry> cities;
    if (const auto st = file.ReadCities(cities); st != 0) return st;
    std::vector<AshKeyEntry> selected;
    // An exact entry wins even for a prefecture key; the prefecture scan below runs only when
    // there is none.
    const auto exact = std::find_if(cities.begin(), cities.end(), [&](const AshKeyEntry& e) { return e.key == key; });
    if (exact != cities.end()) {
        selected.push_back(*exact);
    } else if (IsPrefectureKey(key)) {
        for (const AshKeyEntry& e : cities) {
            // Keeps the first of several entries with one key and leaves the main file's order
            // unchanged.
            const bool seen = std::any_of(selected.begin(), selected.end(),
                                          [&](const AshKeyEntry& s) { return s.key == e.key; });
            if (e.key[0] == key[0] && !seen) selected.push_back(e);
        }
    }
    if (selected.empty()) {
        outPath = name;
        return kNotInMainFile;
    }
    AddressFileImage image;
    for (const AshKeyEntry& city : selected) {
        if (const auto st = LoadCity(file, city, image); st != 0) return st;
    }
    const std::vector<std::uint8_t> bytes = Serialise(file.header(), image);
    std::string path(folder);
    // No separator is put in between, so `folder` must already end with one.
    path += name;
    plat::AtomicFile out = plat::AtomicFile::Create(path);
    if (!out) {
        outPath = name;
        return kSrchCreateFailed;
    }
    // Set before writing, so the caller also learns the path when the write or the commit fails.
    outPath = path;
    if (!out.Write(bytes.data(), bytes.size()) || !out.Commit()) return kSrchBadFile;
    return 0;
}

// ---- merging ----

// Sequential reading of a file region through a buffer.
class SeqReader {
public:
    explicit SeqReader(plat::File& file) : file_(file), buf_(1 << 20) {}
    // Drops what is buffered, since those bytes belong to the old position. Must be called before
    // the first Read of a region.
    std::int16_t Start(std::uint64_t offset) {
        pos_ = end_ = 0;
        return file_.Seek(static_cast<std::int64_t>(offset)) ? 0 : kSrchBadFile;
    }
    // Delivers all `n` bytes or fails. An 8-byte read with 3 bytes left in the buffer takes those
    // 3, refills and takes 5 more; a file that ends in between gives kSrchNotFound.
    std::int16_t Read(void* dst, std::size_t n) {
        auto* d = static_cast<std::uint8_t*>(dst);
        while (n > 0) {
            if (pos_ == end_) {
                std::size_t got = 0;
                if (!file_.Read(buf_.data(), buf_.size(), got) || got == 0) return kSrchNotFound;
                pos_ = 0;
                end_ = got;
            }
            const std::size_t take = std::min(n, end_ - pos_);
            std::memcpy(d, buf_.data() + pos_, take);
            pos_ += take;
            d += take;
            n -= take;
        }
        return 0;
    }

private:
    plat::File& file_;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0, end_ = 0;
};

// Buffered writing into the new file; remembers the first failure.
class SeqWriter {
public:
    explicit SeqWriter(plat::AtomicFile& file) : file_(file) { buf_.reserve(kChunk); }
    // Reports nothing itself; a failed write shows up in the result of the last Flush, which the
    // user of the class must check.
    void Put(const void* data, std::size_t n) {
        const auto* s = static_cast<const std::uint8_t*>(data);
        buf_.insert(buf_.end(), s, s + n);
        if (buf_.size() >= kChunk) Flush();
    }
    void U32(std::uint64_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        Put(b, 4);
    }
    bool Flush() {
        // After a failure nothing more is written, and `ok_` stays false for good.
        if (ok_ && !buf_.empty()) ok_ = file_.Write(buf_.data(), buf_.size());
        // Cleared even after a failure, so the buffer does not keep growing while the caller goes
        // on putting data.
        buf_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    plat::AtomicFile& file_;
    std::vector<std::uint8_t> buf_;
    bool ok_ = true;
};

// The bytes are widened before shifting, because a top byte of 0x80 or more would not fit a signed
// int after a shift by 24.
std::uint32_t U32be(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Keeps the low 32 bits only; CopyEntries checks the range before calling.
void PutU32be(std::uint8_t* p, std::uint64_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Copies `count` entries of `size` bytes whose u32 offset at `at` points into a region of
// `regionLength` bytes below, adding `rebase` to each offset.
std::int16_t CopyEntries(SeqReader& in, SeqWriter& out, std::uint64_t count, std::size_t size,
                         std::size_t at, std::uint64_t regionLength, std::uint64_t rebase) {
    // Holds one entry, so `size` may not exceed 8 and `at` + 4 may not exceed `size`.
    std::uint8_t e[8];
    for (std::uint64_t i = 0; i < count; ++i) {
        if (const auto st = in.Read(e, size); st != 0) return st;
        const std::uint64_t offset = U32be(e + at);
        // The 4-byte head of the target table must lie inside the region: of 20 bytes, offset 16
        // passes and 17 does not. Testing for less than 4 first keeps the subtraction from
        // wrapping.
        if (regionLength < 4 || offset > regionLength - 4) return kSrchBadFile;
        if (offset + rebase > kU32Max) return kSrchBadFile;
        // With a rebase of 100, an offset of 12 becomes 112.
        PutU32be(e + at, offset + rebase);
        out.Put(e, size);
    }
    return 0;
}

// Copies the `tables` tables (u32 count, entries) of a region holding `total` entries.
std::int16_t CopyTables(SeqReader& in, SeqWriter& out, std::uint64_t tables, std::uint64_t total,
                        std::size_t size, std::size_t at, std::uint64_t regionBelow, std::uint64_t rebase) {
    std::uint64_t copied = 0;
    std::uint8_t head[4];
    for (std::uint64_t t = 0; t < tables; ++t) {
        if (const auto st = in.Read(head, 4); st != 0) return st;
        const std::uint64_t n = U32be(head);
        // `copied` does not exceed `total`, so the difference cannot wrap, and a damaged count is
        // caught before its entries are copied.
        if (n > total - copied) return kSrchBadFile;
        out.Put(head, 4);
        if (const auto st = CopyEntries(in, out, n, size, at, regionBelow, rebase); st != 0) return st;
        copied += n;
    }
    // Too few entries are an error as well, since the total at the head of the region would not
    // match its tables.
    return copied == total ? 0 : kSrchBadFile;
}

// Copies the `tables` go tables (u16 count, u16 byte length, 12-byte entries) of a region
// holding `total` entries.
std::int16_t CopyGoTables(SeqReader& in, SeqWriter& out, std::uint64_t tables, std::uint64_t total) {
    std::uint64_t copied = 0;
    std::vector<std::uint8_t> entries;
    std::uint8_t head[4];
    for (std::uint64_t t = 0; t < tables; ++t) {
        if (const auto st = in.Read(head, 4); st != 0) return st;
        const std::uint64_t n = static_cast<std::uint64_t>(head[0]) << 8 | head[1];
        if (n > total - copied) return kSrchBadFile;
        // Go entries hold no offsets and are copied whole. A u16 count limits the buffer to 65535
        // * 12 = 786420 bytes.
        entries.resize(n * kAshGoEntrySize);
        if (const auto st = in.Read(entries.data(), entries.size()); st != 0) return st;
        out.Put(head, 4);
        out.Put(entries.data(), entries.size());
        copied += n;
    }
    return copied == total ? 0 : kSrchBadFile;
}

// One input of a merge: the file and what is added to its offsets at each level.
struct MergeInput {
    AshFile* file;
    // Each value is the combined length of the earlier inputs' regions one level down: blocks for
    // city offsets, banchis for block offsets, go tables for banchi offsets.
    std::uint64_t cityRebase, blockRebase, banchiRebase;
};

// Writes the merge of `inputs` (in order) with `header` into `out`.
std::int16_t WriteMerged(const std::vector<MergeInput>& inputs, const std::uint8_t* header,
                         plat::AtomicFile& file) {
    // Summed in 64 bits, so that a total too large for the file's u32 field is noticed below,
    // before anything is written.
    std::uint64_t n1 = 0, m = 0, k = 0, g = 0;
    for (const MergeInput& in : inputs) {
        n1 += in.file->cityCount();
        m += in.file->blockCount();
        k += in.file->banchiCount();
        g += in.file->goCount();
    }
    if (n1 > kU32Max || m > kU32Max || k > kU32Max || g > kU32Max) return kSrchBadFile;
    SeqWriter out(file);
    out.Put(header, kAshHeaderSize);
    // Runs one region's copy over all inputs before the next region starts, because the output
    // holds each region once with the inputs' parts back to back. Every pass gets a new reader,
    // which must be positioned by Start.
    auto each = [&](auto&& copy) -> std::int16_t {
        for (const MergeInput& in : inputs) {
            SeqReader reader(in.file->file());
            if (const auto st = copy(in, reader); st != 0) return st;
        }
        return 0;
    };
    out.U32(n1);
    std::int16_t st = each([&](const MergeInput& in, SeqReader& r) -> std::int16_t {
        // The 4 bytes skipped here and in the later passes are the input's own total, replaced by
        // the sum.
        if (const auto s = r.Start(kAshHeaderSize + 4); s != 0) return s;
        return CopyEntries(r, out, in.file->cityCount(), kAshCityEntrySize, 4, in.file->blockRegionLength(),
                           in.cityRebase);
    });
    if (st != 0) return st;
    out.U32(m);
    st = each([&](const MergeInput& in, SeqReader& r) -> std::int16_t {
        if (const auto s = r.Start(in.file->blockRegion() + 4); s != 0) return s;
        // There is one block table per city, one banchi table per block and one go table per
        // banchi, so the count of one level is the number of tables on the next.
        return CopyTables(r, out, in.file->cityCount(), in.file->blockCount(), kAshBlockEntrySize, 4,
                          in.file->banchiRegionLength(), in.blockRebase);
    });
    if (st != 0) return st;
    out.U32(k);
    st = each([&](const MergeInput& in, SeqReader& r) -> std::int16_t {
        if (const auto s = r.Start(in.file->banchiRegion() + 4); s != 0) return s;
        return CopyTables(r, out, in.file->blockCount(), in.file->banchiCount(), kAshBanchiEntrySize, 2,
                          in.file->goRegionLength(), in.banchiRebase);
    });
    if (st != 0) return st;
    out.U32(g);
    st = each([&](const MergeInput& in, SeqReader& r) -> std::int16_t {
        if (const auto s = r.Start(in.file->goRegion() + 4); s != 0) return s;
        return CopyGoTables(r, out, in.file->banchiCount(), in.file->goCount());
    });
    if (st != 0) return st;
    // Writes the rest of the buffer and also brings up a failure of any earlier write.
    return out.Flush() ? 0 : kSrchBadFile;
}

// Opens the file to add first, so a bad one ends the merge before the main file is touched.
std::int16_t Merge(std::string_view addPath, std::string_view folder) {
    AshFile b;
    if (const auto st = b.Open(addPath); st != 0) return st;
    const std::string mainPath = AshMainPath(folder);
    AshFile a;
    const auto sta = a.Open(mainPath);
    if (sta == kSrchMissingFile) {
        // No main file yet: the file to add becomes it.
        plat::AtomicFile out = plat::AtomicFile::Create(mainPath);
        if (!out) return kSrchMissingFile;
        // With zero rebases the offsets stay the same, but the file still passes through the
        // checks of the copy.
        if (const auto st = WriteMerged({{&b, 0, 0, 0}}, b.header(), out); st != 0) return st;
        // Looks again just before the commit: a main file that has appeared since the open above
        // is not replaced.
        if (plat::GetFileAttributes(mainPath) != plat::INVALID_FILE_ATTRIBUTES) return kSrchMissingFile;
        return out.Commit() ? 0 : kSrchMissingFile;
    }
    if (sta != 0) return sta;
    plat::AtomicFile out = plat::AtomicFile::Create(mainPath);
    if (!out) return kSrchCreateFailed;
    // The main file comes first and keeps its offsets; those of the added file move up by the main
    // file's region lengths. A city present in both is written twice, the main file's entry first.
    const std::vector<MergeInput> inputs = {
        {&a, 0, 0, 0},
        {&b, a.blockRegionLength(), a.banchiRegionLength(), a.goRegionLength()},
    };
    // The merged file takes its header from the added file, not from the old main file.
    if (const auto st = WriteMerged(inputs, b.header(), out); st != 0) return st;
    return out.Commit() ? 0 : kSrchBadFile;
}

}  // namespace

// 13101 gives Addrs13101.ASH; an id shorter than five characters is used as it is.
std::string AreaFileName(std::string_view placeId) {
    std::string name = "Addrs";
    name += placeId.substr(0, std::min<std::size_t>(5, placeId.size()));
    name += ".ASH";
    return name;
}

std::int16_t DivideAddressFile(std::string_view placeId, std::string_view folder, std::string& outPath) {
    try {
        return Divide(placeId, folder, outPath);
    } catch (const std::bad_alloc&) {
        // `outPath` may already be set if memory runs out late in the division.
        return kSrchNoMemory;
    }
}

std::int16_t MergeAddressFile(std::string_view addPath, std::string_view folder) {
    try {
        return Merge(addPath, folder);
    } catch (const std::bad_alloc&) {
        return kSrchNoMemory;
    }
}

}  // namespace qmsrch

extern "C" std::int16_t GetAddressFileAdd(const char* addPath, const char* folder) {
    if (!addPath || !folder) return kSrchMissingFile;
    try {
        return qmsrch::MergeAddressFile(addPath, folder);
    } catch (...) {
        // MergeAddressFile handles only bad_alloc, so any other exception is stopped here, before
        // it reaches the C caller.
        return kSrchNoMemory;
    }
}
