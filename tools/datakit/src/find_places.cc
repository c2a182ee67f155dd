// Writer of the find library's place file.
#include "datakit/find_places.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace datakit {

namespace {

// The text area of the place file: NUL-terminated strings, each stored once and addressed by its
// byte offset. Asking for a text already held returns the earlier offset, so equal names share
// storage.
class Texts {
public:
    // Storing the empty text first gives it offset 0, which the zero text fields of the root and
    // of levels rely on.
    Texts() { offset(""); }
    std::uint32_t offset(const std::string& s) {
        // An embedded NUL would look like the terminator and cut the text short.
        if (s.find('\0') != std::string::npos) throw std::invalid_argument("a find text holds a NUL");
        const auto it = at_.find(s);
        if (it != at_.end()) return it->second;
        const auto o = static_cast<std::uint32_t>(area_.size());
        area_.raw(s).u8(0);
        at_.emplace(s, o);
        return o;
    }
    const Bytes& bytes() const { return area_.bytes(); }

private:
    ByteWriter area_;
    std::map<std::string, std::uint32_t> at_;
};

// Writes a node and then its subtree, depth first, so a parent always precedes its children. Each
// node takes 40 bytes, 16 common and 24 for place data, so its index also gives its position.
void addNode(ByteWriter& nodes, std::uint32_t& count, Texts& texts, const FindEntry& e, std::uint32_t parent) {
    if (e.place && !e.children.empty()) throw std::invalid_argument("a find place has children");
    // Takes this node's index before the recursion advances the shared counter; the children store
    // it as their parent.
    const std::uint32_t self = count++;
    nodes.u8(e.place ? 3 : 1).zeros(3).u32le(parent).u32le(texts.offset(e.name)).u32le(texts.offset(e.reading));
    if (e.place) {
        for (std::uint16_t p : e.position) nodes.u16le(p);
        nodes.i16le(e.postalHigh).i16le(e.postalLow).i16le(e.areaCode).i16le(e.exchange).i16le(e.subscriber);
        nodes.zeros(2).u32le(texts.offset(e.address));
    } else {
        // Fills the same 24 bytes a place uses for position, numbers, gap and address, keeping all
        // nodes equal in size.
        nodes.zeros(8 + 10 + 2 + 4);
    }
    for (const FindEntry& c : e.children) addNode(nodes, count, texts, c, self);
}

}  // namespace

FindEntry findLevel(std::string name, std::string reading, std::vector<FindEntry> children) {
    FindEntry e;
    e.name = std::move(name);
    e.reading = std::move(reading);
    e.children = std::move(children);
    return e;
}

FindEntry findPlace(std::string name, std::string reading, std::array<std::uint16_t, 4> position) {
    FindEntry e;
    e.name = std::move(name);
    e.reading = std::move(reading);
    e.place = true;
    e.position = position;
    return e;
}

// Splits each coordinate into whole minutes and hundredths of a second. Longitude 139.5125 gives
// 50224500 hundredths, hence 8370 minutes and a remainder of 4500, which is 45 seconds.
std::array<std::uint16_t, 4> findPosition(double lon, double lat) {
    const auto lonH = static_cast<long>(std::lround(lon * 360000.0));
    const auto latH = static_cast<long>(std::lround(lat * 360000.0));
    return {static_cast<std::uint16_t>(lonH / 6000), static_cast<std::uint16_t>(lonH % 6000),
            static_cast<std::uint16_t>(latH / 6000), static_cast<std::uint16_t>(latH % 6000)};
}

Bytes findPlaceFile(const std::vector<FindEntry>& genres) {
    Texts texts;
    ByteWriter nodes;
    // Starts at 1 because the root is node 0, the parent passed for every genre.
    std::uint32_t count = 1;
    // The root: kind 0, its own parent, empty texts.
    nodes.u8(0).zeros(3).u32le(0).u32le(0).u32le(0).zeros(24);
    for (const FindEntry& g : genres) addNode(nodes, count, texts, g, 0);
    ByteWriter file;
    // The header is written after the walk because the node count, root included, and the text
    // size are known only then.
    file.raw("OVFD").u16le(1).u16le(0).u32le(count).u32le(static_cast<std::uint32_t>(texts.bytes().size()));
    file.raw(nodes.bytes()).raw(texts.bytes());
    return file.take();
}

// An empty `dir` gives a path relative to the working directory, and a trailing slash is not
// doubled.
std::string writeFindPlaceFile(const std::string& dir, const std::vector<FindEntry>& genres) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += "OVFIND.DAT";
    writeFile(path, findPlaceFile(genres));
    return path;
}

}  // namespace datakit
