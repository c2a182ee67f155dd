// The block decoder: LZW-type blocks with a least-recently-used dictionary of 4,096 entries.
#include "geodata/lzw.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kHeaderSize = 4;
constexpr unsigned kEntries = 4096;
constexpr unsigned kFirstCode = 256;
constexpr unsigned kMaxString = 100;
constexpr unsigned kMaxWidth = 12;
constexpr std::uint16_t kNone = 0xFFFF;
// The use order is a circular list through a head node. Entries 0..255 never join the list, so
// entry 0's links serve as the head: its `less` is the most recent entry, its `more` the least
// recent one, and an empty list points at itself.
constexpr std::uint16_t kHead = 0;

// One dictionary entry: an entry from 256 on is its parent's string followed by `byte`, `len`
// bytes in all; `more` and `less` are its neighbours in the use order. All that a step reads and
// writes of an entry shares one 16-byte record.
struct Node {
    std::uint16_t parent;
    std::uint16_t more;  // towards the most recent end
    std::uint16_t less;  // towards the least recent end
    std::uint8_t byte;
    std::uint8_t len;
    std::uint16_t first_child;  // entries from 256 on
    std::uint16_t next_sibling;
    std::uint16_t prev_sibling;
    std::uint16_t unused;
};

// The decoder's working state: fixed arrays, rebuilt for every block. The entries in use from
// 256 on form the use order, kept so that every entry is more recent than its descendants: the
// least recent entry is always a leaf. Children of an entry from 256 on are few and kept in a
// sibling list; a root can have up to 256 children, looked up in a table instead.
struct Dictionary {
    Node node[kEntries];
    std::uint16_t root_child[kFirstCode * 256];  // by parent * 256 + byte; kNone: none
    unsigned used_end = kFirstCode;              // entries 256..used_end-1 may hold a string

    Dictionary() {
        for (auto& c : root_child) c = kNone;
        for (unsigned e = 0; e < kFirstCode; ++e) {
            node[e] = Node{kNone, kHead, kHead, static_cast<std::uint8_t>(e), 1, kNone, kNone, kNone, 0};
        }
    }

    void Reset() {
        // Forget the root children of the previous block: cheaper than clearing the table.
        for (unsigned e = kFirstCode; e < used_end; ++e) {
            if (node[e].parent < kFirstCode) root_child[node[e].parent * 256u + node[e].byte] = kNone;
        }
        used_end = kFirstCode;
        node[kHead].more = kHead;
        node[kHead].less = kHead;
    }

    std::uint16_t LeastRecent() const { return node[kHead].more; }

    void Unlink(std::uint16_t e) {
        node[node[e].more].less = node[e].less;
        node[node[e].less].more = node[e].more;
    }

    // Places e directly after p on p's less recent side (p may be the head: the most recent end).
    void InsertBelow(std::uint16_t p, std::uint16_t e) {
        const std::uint16_t below = node[p].less;
        node[e].more = p;
        node[e].less = below;
        node[below].more = e;
        node[p].less = e;
    }

    // Moves the chain from `code` up to its root to the most recent end, the topmost entry most
    // recent, and writes the chain's bytes after the root's at dst[len - 1] back to dst[1]:
    // the same order as moving each entry to the front in turn, from the code's own entry up.
    // Returns the root byte. `code` is 256 or above.
    std::uint8_t TouchAndCopy(std::uint16_t code, std::uint8_t* dst) {
        std::uint16_t e = code;
        std::uint16_t below = kNone;  // the chain entry visited before e, just below it
        unsigned i = node[code].len;
        do {
            Node& n = node[e];
            dst[--i] = n.byte;
            node[n.more].less = n.less;
            node[n.less].more = n.more;
            n.less = below;
            if (below != kNone) node[below].more = e;
            below = e;
            e = n.parent;
        } while (e >= kFirstCode);
        // `below` is the topmost entry now; the chain goes in front of the remaining list.
        const std::uint16_t front = node[kHead].less;
        node[code].less = front;
        node[front].more = code;
        node[below].more = kHead;
        node[kHead].less = below;
        return static_cast<std::uint8_t>(e);
    }

    std::uint16_t FindChild(std::uint16_t p, std::uint8_t c) const {
        if (p < kFirstCode) return root_child[p * 256u + c];
        for (std::uint16_t k = node[p].first_child; k != kNone; k = node[k].next_sibling) {
            if (node[k].byte == c) return k;
        }
        return kNone;
    }

    // e is a new or freed entry.
    void AddChild(std::uint16_t p, std::uint16_t e, std::uint8_t c, unsigned len) {
        node[e].parent = p;
        node[e].byte = c;
        node[e].len = static_cast<std::uint8_t>(len);
        node[e].first_child = kNone;
        if (e >= used_end) used_end = e + 1u;
        if (p < kFirstCode) {
            root_child[p * 256u + c] = e;
            return;
        }
        node[e].prev_sibling = kNone;
        node[e].next_sibling = node[p].first_child;
        if (node[p].first_child != kNone) node[node[p].first_child].prev_sibling = e;
        node[p].first_child = e;
    }

    void RemoveChild(std::uint16_t e) {
        const std::uint16_t p = node[e].parent;
        if (p < kFirstCode) {
            root_child[p * 256u + node[e].byte] = kNone;
            return;
        }
        if (node[e].prev_sibling != kNone) node[node[e].prev_sibling].next_sibling = node[e].next_sibling;
        else node[p].first_child = node[e].next_sibling;
        if (node[e].next_sibling != kNone) node[node[e].next_sibling].prev_sibling = node[e].prev_sibling;
    }
};

Dictionary g_dict;

// Reads bits most significant first from a 64-bit window refilled a byte at a time.
class BitReader {
public:
    BitReader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}

    // Tops the window up to at least 56 bits, or to all that is left.
    void Refill() {
        if (end_ - p_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            word = __builtin_bswap64(word);
            const unsigned take = (63u - have_) >> 3;  // whole bytes that fit
            acc_ = (acc_ << (take * 8u)) | (word >> (64u - take * 8u));
            p_ += take;
            have_ += take * 8u;
            return;
        }
        while (have_ <= 56 && p_ < end_) {
            acc_ = (acc_ << 8) | *p_++;
            have_ += 8;
        }
    }

    // Bits in the window; after Refill, fewer than 56 only when nothing else is left.
    unsigned Have() const { return have_; }

    // The next bit, left in place; Have() >= 1.
    bool Peek() const { return ((acc_ >> (have_ - 1)) & 1u) != 0; }

    // nb <= Have(), 1 <= nb <= 13.
    std::uint32_t Take(unsigned nb) {
        have_ -= nb;
        return static_cast<std::uint32_t>(acc_ >> have_) & ((1u << nb) - 1u);
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t acc_ = 0;
    unsigned have_ = 0;
};

std::uint8_t* Fail(std::uint8_t* out, std::uint32_t* decoded_size) {
    std::free(out);
    if (decoded_size != nullptr) *decoded_size = 0;
    return nullptr;
}

}  // namespace

std::uint8_t* LzwDecode(const std::uint8_t* block, std::size_t length, std::uint32_t* decoded_size,
                        std::uint32_t max_decoded) {
    if (decoded_size != nullptr) *decoded_size = 0;
    if (block == nullptr || length < kHeaderSize) return nullptr;

    const std::uint32_t n = static_cast<std::uint32_t>(block[0]) |
                            static_cast<std::uint32_t>(block[1]) << 8 |
                            static_cast<std::uint32_t>(block[2]) << 16 |
                            static_cast<std::uint32_t>(block[3]) << 24;
    const std::uint32_t bound = max_decoded < kLzwDecodedSizeLimit ? max_decoded : kLzwDecodedSizeLimit;
    if (n > bound) return nullptr;

    // Every code takes at least 2 bits and yields at most 100 bytes: a stream too short to
    // yield N bytes is refused before anything is allocated.
    const std::uint64_t stream_bits = static_cast<std::uint64_t>(length - kHeaderSize) * 8u;
    if (n > stream_bits / 2u * kMaxString) return nullptr;

    auto* out = static_cast<std::uint8_t*>(std::malloc(n != 0 ? n : 1));
    if (out == nullptr) return nullptr;

    Dictionary& d = g_dict;
    d.Reset();
    unsigned next = kFirstCode;
    unsigned width = 1;
    unsigned threshold = 2;
    bool have_prev = false;
    std::uint16_t prev = 0;
    unsigned prev_len = 0;
    std::uint32_t produced = 0;

    BitReader bits(block + kHeaderSize, length - kHeaderSize);
    std::uint8_t scratch[kMaxString];  // strings that do not fit the buffer any more

    for (;;) {
        if (next - kFirstCode >= threshold && width < kMaxWidth) {
            threshold <<= 1;
            ++width;
        }
        if (bits.Have() < 13) {
            bits.Refill();
            const unsigned remaining = bits.Have();  // everything left, when below 13
            if (remaining < 13) {
                if (remaining == 0) break;
                const unsigned need = bits.Peek() ? width : 8u;
                if (remaining - 1 < need) {
                    if (remaining < 8) break;  // padding after the last code
                    return Fail(out, decoded_size);  // a code cut off by the end of the block
                }
            }
        }
        // Flag and value in one read: 1 + w bits for a dictionary code, 9 for a literal.
        const bool is_entry = bits.Peek();
        const unsigned value = bits.Take(is_entry ? width + 1 : 9u);
        const unsigned code = is_entry ? kFirstCode + (value & ((1u << width) - 1u)) : value & 0xFFu;
        if (code >= next) return Fail(out, decoded_size);

        // The string: written where it goes, back to front along the parent chain, while the
        // chain moves to the most recent end of the use order.
        const unsigned len = d.node[code].len;
        std::uint8_t* s = produced <= n && len <= n - produced ? out + produced : scratch;
        if (code >= kFirstCode) s[0] = d.TouchAndCopy(static_cast<std::uint16_t>(code), s);
        else s[0] = static_cast<std::uint8_t>(code);
        if (s != scratch) {
            produced += len;
        } else if (produced < n) {
            std::memcpy(out + produced, s, n - produced);
            produced = n;
        }

        // Learn the previous string followed by each prefix of this one: first along the
        // entries already known, then as a chain of new entries, each a leaf without children.
        if (have_prev) {
            std::uint16_t p = prev;
            unsigned l = prev_len;
            unsigned i = 0;
            for (; i < len; ++i) {
                if (++l > kMaxString) break;
                const std::uint16_t child = d.FindChild(p, s[i]);
                if (child == kNone) break;
                p = child;
            }
            if (i < len && l <= kMaxString) {
                for (;;) {
                    std::uint16_t e;
                    if (next < kEntries) {
                        e = static_cast<std::uint16_t>(next++);
                    } else {
                        e = d.LeastRecent();
                        if (e == kHead || e == p) break;
                        d.Unlink(e);
                        d.RemoveChild(e);
                    }
                    d.AddChild(p, e, s[i], l);
                    d.InsertBelow(p < kFirstCode ? kHead : p, e);
                    p = e;
                    if (++i == len || ++l > kMaxString) break;
                }
            }
        }
        have_prev = true;
        prev = static_cast<std::uint16_t>(code);
        prev_len = len;
    }

    if (produced < n) return Fail(out, decoded_size);  // the stream ended early
    if (decoded_size != nullptr) *decoded_size = n;
    return out;
}
