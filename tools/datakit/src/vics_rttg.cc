// Route-to-VICS files: the route-mesh record, the index of 2-layer folders and the RTTG tree.
#include "datakit/vics_rttg.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "datakit/vics_mesh.h"
#include "vics_common.h"

namespace datakit {
namespace {

constexpr const char* kFormat = "route-to-VICS file";
// Must stay a multiple of 16, since the header stores it divided by 16.
constexpr std::size_t kDirectoryAt = 32;

std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::uint16_t count16(std::size_t n, const char* what) {
    return static_cast<std::uint16_t>(vics::field(n, 0xFFFF, kFormat, what));
}

}  // namespace

// Lays out a 32-byte head, the directory, the link index on a 16-byte boundary and then the links'
// data. Positions that depend on later sizes are written as zeros and patched once known, so the
// order of the writes is the layout.
Bytes buildRttgRecord(const RttgRecord& record, RttgRecordLayout* layoutOut) {
    RttgRecordLayout layout;
    ByteWriter w;
    w.zeros(16).u16le(count16(record.links.size(), "number of route links")).u16le(kDirectoryAt / 16);
    w.padTo(kDirectoryAt);
    layout.directory = w.size();
    const std::size_t entries = record.extraEntries.size() + (record.linkIndexEntry ? 1 : 0);
    w.u16le(count16(entries, "number of directory entries"));
    for (const auto& e : record.extraEntries) w.u16le(e[0]).u16le(e[1]).u16le(e[2]);
    // Offset of the third word of the link index entry, which is written next: its id and flags
    // take the 4 bytes before it. The word stays 0 until the alignment below fixes where the index
    // starts, and it is then filled in units of 16 bytes.
    const std::size_t positionAt = w.size() + 4;
    if (record.linkIndexEntry) w.u16le(kRttgLinkIndexId).u16le(kRttgLinkIndexFlags).u16le(0);
    w.align(16);
    layout.linkIndex = w.size();
    if (record.linkIndexEntry)
        w.putU16le(positionAt, vics::field(layout.linkIndex / 16, 0xFFFF, kFormat, "link index position"));

    // The link index, then each link's VICS data; index entries count u16 from the index start.
    w.zeros(2 * record.links.size());
    for (std::size_t i = 0; i < record.links.size(); ++i) {
        const auto& link = record.links[i];
        if (!link) {
            // A link without data still takes its index slot, and a 0 in linkData keeps that list
            // parallel to the links.
            w.putU16le(layout.linkIndex + 2 * i, kRttgNoData);
            layout.linkData.push_back(0);
            continue;
        }
        // The offset counts 16-bit words from the index start, so the index itself is included:
        // with three links, the first data lies at word 3. Only 16-bit values are written after
        // the index start, so the division is exact.
        const std::size_t words = (w.size() - layout.linkIndex) / 2;
        w.putU16le(layout.linkIndex + 2 * i, vics::field(words, 0xFFFE, kFormat, "VICS data offset"));
        layout.linkData.push_back(w.size());
        w.u16le(vicsRowPart(link->referenceMesh)).u16le(vicsColumnPart(link->referenceMesh));
        w.u16le(count16(link->groups.size(), "number of groups"));
        for (const auto& g : link->groups) {
            // A digit word given by the caller is written as it stands, without the primary mesh
            // check.
            if (g.digitWord) {
                w.u16le(*g.digitWord);
            } else {
                // The digit word carries no primary mesh, so a group from another primary mesh
                // could not be told apart from one in the reference mesh's own.
                vics::require(vicsSamePrimary(g.vicsMesh, link->referenceMesh), kFormat,
                              "group mesh " + hex8(g.vicsMesh) + " outside the reference mesh's primary mesh");
                w.u16le(vicsDigitWord(g.vicsMesh, g.thirdColumn, g.thirdRow));
            }
            w.u16le(count16(g.entries.size(), "number of VICS links of a group"));
            for (const auto& e : g.entries) w.u16le(e.number).u16le(e.cutStart).u16le(e.cutEnd);
        }
    }
    layout.size = w.size();
    if (layoutOut) *layoutOut = std::move(layout);
    return w.take();
}

std::string rttgLayer3Folder() { return hex8(0x32104); }
std::string rttgIndexFile() { return hex8(0x3300A) + "/" + hex8(1) + ".r02"; }
std::string rttgLayer2Folder(std::uint16_t folder) {
    // The limit keeps the number at four digits, so the folder name has eight characters: 12 gives
    // 00120000.
    vics::field(folder, 9999, kFormat, "2-layer folder number");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u0000", static_cast<unsigned>(folder));
    return hex8(0x33401) + "/" + buf + "/" + hex8(0x32204);
}

// Folder numbers are written in the order given, duplicates included; their range is not checked
// here but by rttgLayer2Folder in writeRttgTree.
Bytes buildRttgIndex(const std::vector<std::uint16_t>& folders) {
    ByteWriter w;
    w.zeros(24).u16le(count16(folders.size(), "number of 2-layer folders"));
    for (std::uint16_t f : folders) w.u16le(f);
    return w.take();
}

// Resolves the folder list, builds all file contents in memory, then creates folders and writes
// the index followed by the files. A bad record or name therefore throws before the disk is
// touched, though a failing write can still leave a partial tree. The returned paths follow the
// order of tree.files.
RttgTreeLayout writeRttgTree(const RttgTree& tree, const std::string& vicsLibrary) {
    namespace fs = std::filesystem;
    std::vector<std::uint16_t> folders = tree.folders;
    // Without a given list the index names the folders that layer 2 files use, ascending and once
    // each. A given list keeps its order and may name folders without files.
    if (folders.empty()) {
        std::set<std::uint16_t> used;
        for (const auto& f : tree.files)
            if (f.layer == 2) used.insert(f.folder);
        folders.assign(used.begin(), used.end());
    }
    const std::set<std::uint16_t> listed(folders.begin(), folders.end());

    // Check everything and build every file before writing any.
    std::vector<std::pair<std::string, Bytes>> files;
    std::set<std::string> names;
    for (const auto& f : tree.files) {
        vics::require(f.layer == 2 || f.layer == 3, kFormat, "layer " + std::to_string(f.layer));
        std::string folder = rttgLayer3Folder();
        if (f.layer == 2) {
            vics::require(listed.count(f.folder) != 0, kFormat,
                          "2-layer folder " + std::to_string(f.folder) + " not in the index");
            folder = rttgLayer2Folder(f.folder);
        }
        std::string name;
        if (f.name) {
            name = *f.name;
            vics::require(!name.empty() && name.find('/') == std::string::npos, kFormat, "file name \"" + name + "\"");
        } else {
            // Applies to generated names alone; a file with its own name may carry a route mesh
            // beyond the limit.
            vics::require(f.routeMesh < kRttgRouteMeshLimit, kFormat,
                          "route mesh " + std::to_string(f.routeMesh) + " of 3,000 or more");
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04u.%s", static_cast<unsigned>(f.routeMesh), f.layer == 2 ? "r2l" : "r3l");
            name = buf;
        }
        const std::string rel = folder + "/" + name;
        // The whole relative path is compared, so the same file name may occur in different
        // 2-layer folders.
        vics::require(names.insert(rel).second, kFormat, "two files " + rel);
        // Given content replaces the record, which is then neither built nor checked.
        files.emplace_back(rel, f.content ? *f.content : buildRttgRecord(f.record));
    }
    // The result is dropped on purpose: a listed folder without files would otherwise meet the
    // range check only while directories are being created.
    for (std::uint16_t f : folders) rttgLayer2Folder(f);  // checks the numbers
    const Bytes index = buildRttgIndex(folders);

    RttgTreeLayout layout;
    layout.base = (fs::path(vicsLibrary) / "RTTG").string();
    fs::create_directories(fs::path(layout.base) / rttgLayer3Folder());
    for (std::uint16_t f : folders) fs::create_directories(fs::path(layout.base) / rttgLayer2Folder(f));
    layout.index = (fs::path(layout.base) / rttgIndexFile()).string();
    writeFile(layout.index, index);
    for (const auto& [rel, bytes] : files) {
        layout.files.push_back((fs::path(layout.base) / rel).string());
        writeFile(layout.files.back(), bytes);
    }
    return layout;
}

}  // namespace datakit
