// The data source of the map-data area lookup, its patch list, the loading of area blocks
// through the shared volume reader and block decoder, and the lookup of a point.
#include "area_lookup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "geodata/coords.h"
#include "geodata/data_path.h"
#include "geodata/lzw.h"
#include "geodata/volume.h"
#include "platform/drives.h"
#include "platform/path.h"
#include "search_coords.h"

namespace qmsrch {
namespace {

// Finds the place under a longitude and latitude given as text. InitAreaLookup has to run first:
// it decides where the map data comes from and fills the one AreaState that the later calls share.
// FindAreaCodeAtPoint turns the texts into a cell key, gets that cell's block through
// LoadAreaBlock from single files or volumes according to the mode, searches it, and swaps an id
// listed in the patch rows. Lookups can change the state too, since the current volume moves, and
// no lock guards it, so calls must not overlap.
constexpr std::size_t kIdFieldMax = 15;
constexpr std::size_t kBearingFieldMax = 15;
constexpr std::size_t kStdHeadBytes = 24;
constexpr std::size_t kStdFileMaxBytes = 32u * 1024u * 1024u;
constexpr std::size_t kPatchFileMaxBytes = 16u * 1024u * 1024u;

std::string HostPathOf(std::string_view systemPath) {
    const std::optional<std::string> native = plat::NativePath(systemPath);
    // An empty string stands for a path with no native form; the loaders test for it before
    // opening anything.
    return native ? *native : std::string();
}

struct AreaState {
    int mode = kAreaSourceNone;
    std::string mapFolder;
    std::string searchFolder;
    std::vector<AreaPatchRow> patches;
    geodata::VolumeSet volumes{HostPathOf};
};

AreaState& State() {
    static AreaState state;
    return state;
}

std::string WithoutTrailingSeparator(std::string_view folder) {
    // The separator has to go because NamesFolder compares lengths and LoadBlockFile puts its own
    // backslash in front.
    if (plat::EndsWithSeparator(folder)) folder.remove_suffix(1);
    return std::string(folder);
}

// A registry value names the folder: its first two characters equal the folder's ignoring case
// (the drive letter), the rest exactly.
bool NamesFolder(std::string_view value, std::string_view folder) {
    if (value.size() != folder.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char a = value[i];
        const char b = folder[i];
        // "c:\Map" names "C:\Map", but "C:\MAP" does not.
        if (i < 2 ? std::tolower(static_cast<unsigned char>(a)) !=
                        std::tolower(static_cast<unsigned char>(b))
                  : a != b)
            return false;
    }
    return true;
}

// A set that opens without a single volume counts as a failure.
bool OpenVolumes(AreaState& s) { return s.volumes.open(s.mapFolder) && !s.volumes.empty(); }

int DetectMapDataMode(AreaState& s, std::string_view folder) {
    // Drops the volumes of an earlier initialisation before the new folder is tried.
    s.volumes.close();
    s.mapFolder = WithoutTrailingSeparator(folder);
    if (s.mapFolder.size() > geodata::kDataPathMax) return kAreaSourceNone;
    std::string installed;
    const int kind = geodata::RegGetInstallPath(&installed);
    int mode = kAreaSourceNone;
    if (kind != geodata::kInstallNone && NamesFolder(installed, s.mapFolder))
        mode = kind == geodata::kInstallImage ? kAreaSourceImage : kAreaSourceFolder;
    // Folder data lies in single files, so no volumes are opened for it.
    if (mode == kAreaSourceFolder) return mode;
    // If the image's volumes do not open, detection goes on to the CD-ROM test, after closing what
    // this attempt may have left open.
    if (mode == kAreaSourceImage && OpenVolumes(s)) return mode;
    s.volumes.close();
    if (plat::GetDriveType(s.mapFolder.c_str()) == plat::DRIVE_CDROM && OpenVolumes(s))
        return kAreaSourceCdrom;
    s.volumes.close();
    return kAreaSourceNone;
}

std::optional<std::vector<std::uint8_t>> LoadBlockFile(const AreaState& s, std::uint32_t kind,
                                                       std::uint32_t key) {
    char name[64];
    // The subfolder clears the lowest hex digit of both key halves, so it gathers 16 x 16 cells:
    // kind 0x10021 and key 0x01230456 give "\00010021\01200450\01230456.STD".
    std::snprintf(name, sizeof name, "\\%08X\\%08X\\%08X.STD", kind, key & 0xFFF0FFF0u, key);
    const std::string host = HostPathOf(s.mapFolder + name);
    std::vector<std::uint8_t> file;
    if (host.empty() || !geodata::FileLoadWhole(host, &file, kStdFileMaxBytes) ||
        file.size() <= kStdHeadBytes)
        return std::nullopt;
    std::uint32_t size = 0;
    // The decoder's buffer is released with free, so it is held by a matching deleter and copied
    // into a vector.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> decoded(
        LzwDecode(file.data() + kStdHeadBytes, file.size() - kStdHeadBytes, &size), &std::free);
    if (!decoded) return std::nullopt;
    return std::vector<std::uint8_t>(decoded.get(), decoded.get() + size);
}

std::optional<std::vector<std::uint8_t>> LoadBlockFromVolumes(AreaState& s, std::uint32_t kind,
                                                              std::uint32_t key) {
    const std::size_t count = s.volumes.count();
    const std::size_t first = s.volumes.currentIndex();
    for (std::size_t i = 0; i < count; ++i) {
        // Starts at the volume that served last and wraps round: with three volumes and current 2
        // the order is 2, 0, 1.
        const std::size_t at = (first + i) % count;
        const geodata::Volume* volume = s.volumes.at(at);
        if (!volume) continue;
        const geodata::VolumeExtent extent = geodata::VolumeLocate(*volume, kind, key);
        if (!extent.found()) continue;
        std::vector<std::uint8_t> block;
        // A failed read is not final; the remaining volumes are still tried.
        if (!geodata::VolumeReadBlock(*volume, extent, &block)) continue;
        s.volumes.setCurrent(at);
        return block;
    }
    return std::nullopt;
}

}  // namespace

std::vector<AreaPatchRow> ParseAreaPatchList(std::span<const std::uint8_t> bytes) {
    std::vector<AreaPatchRow> rows;
    std::string fields[3];
    int field = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == ',') {
            // One malformed line discards the whole list, not just its own row: a third comma
            // here, and below a line without exactly three fields, which includes a blank one, or
            // an id over 15 characters. The check also keeps field within the array.
            if (field == 2) return {};
            ++field;
        } else if (c == '\r' || c == '\n') {
            if (field != 2) return {};
            if (fields[1].size() > kIdFieldMax || fields[2].size() > kIdFieldMax) return {};
            // The first field is the cell key in hexadecimal. Rows are stored only at a line end,
            // so text after the last one adds nothing.
            rows.push_back(
                {static_cast<std::uint32_t>(std::strtoul(fields[0].c_str(), nullptr, 16)),
                 fields[1], fields[2]});
            if (c == '\r') ++i;  // a CR takes the character after it along
            for (std::string& f : fields) f.clear();
            field = 0;
        } else {
            fields[field].push_back(c);
        }
    }
    return rows;
}

int InitAreaLookup(std::string_view mapFolder, std::string_view searchFolder) {
    AreaState& s = State();
    // Cleared before detection, so a failed initialisation does not keep the rows of the previous
    // one.
    s.patches.clear();
    s.searchFolder.assign(searchFolder);
    s.mode = DetectMapDataMode(s, mapFolder);
    if (s.mode == kAreaSourceNone) return 0;
    std::vector<std::uint8_t> csv;
    // The name is appended directly, so searchFolder must end with a separator.
    const std::string host = HostPathOf(s.searchFolder + "mappatch.csv");
    // The patch list is optional: without it the lookup still starts, with ids left as the map
    // data has them.
    if (!host.empty() && geodata::FileLoadWhole(host, &csv, kPatchFileMaxBytes))
        s.patches = ParseAreaPatchList(csv);
    return 1;
}

int AreaSourceMode() { return State().mode; }

std::optional<std::vector<std::uint8_t>> LoadAreaBlock(std::uint32_t kind, std::uint32_t key) {
    AreaState& s = State();
    switch (s.mode) {
        case kAreaSourceFolder:
            return LoadBlockFile(s, kind, key);
        case kAreaSourceCdrom:
        case kAreaSourceImage:
            return LoadBlockFromVolumes(s, kind, key);
        default:
            return std::nullopt;
    }
}

std::optional<AreaRecord> FindAreaCodeAtPoint(std::string_view lonText, std::string_view latText,
                                              bool hexId) {
    AreaState& s = State();
    if (s.mode == kAreaSourceNone) return std::nullopt;
    // The views need not end in a zero, so up to 15 characters are copied into zeroed buffers;
    // longer texts are cut.
    char lon[kBearingFieldMax + 1] = {};
    char lat[kBearingFieldMax + 1] = {};
    std::memcpy(lon, lonText.data(), std::min(lonText.size(), kBearingFieldMax));
    std::memcpy(lat, latText.data(), std::min(latText.size(), kBearingFieldMax));
    AbsolutePoint p{};
    BearingToAbs(&p, lon, lat);
    const std::uint32_t key = AreaCellKeyOf(p);
    const auto block = LoadAreaBlock(kAreaBlockKind, key);
    if (!block) return std::nullopt;
    // Houses are tried before city blocks because only they carry a go. Both searches use the same
    // loaded block.
    std::optional<AreaRecord> rec = FindAreaRecord(*block, p, kAreaKindHouse, hexId);
    if (!rec) rec = FindAreaRecord(*block, p, kAreaKindBlock, hexId);
    if (!rec) return std::nullopt;
    for (const AreaPatchRow& row : s.patches) {
        // The old id is compared in the notation hexId selected, so a row matches only if it is
        // written the same way. The first match ends the loop, which keeps a new id from being
        // replaced again.
        if (row.cellKey == key && row.oldId == rec->placeId) {
            rec->placeId = row.newId;
            break;
        }
    }
    return rec;
}

}  // namespace qmsrch
