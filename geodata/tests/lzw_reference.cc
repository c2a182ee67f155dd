// The block decoder written plainly, step by step after the format's description: every entry
// on a code's parent chain is moved to the recent end of the use order one at a time, and the
// string is collected by walking the chain. Kept for the tests only, as the reference that the
// fast decoder must match byte for byte and refusal for refusal.
#include "lzw_reference.h"

#include <cstdlib>
#include <cstring>

namespace lzw_reference {
namespace {

constexpr unsigned kHeaderSize = 4;
constexpr unsigned kEntries = 4096;
constexpr unsigned kFirstCode = 256;
constexpr unsigned kMaxString = 100;
constexpr unsigned kMaxWidth = 12;
constexpr std::uint16_t kNone = 0xFFFF;

// The decoder's working state: fixed arrays, rebuilt for every block. Entries 0..255 are the
// single bytes (roots); an entry from 256 on is its parent's string followed by its byte. The
// entries in use from 256 on also form a least-recently-used list, kept so that every entry is
// more recent than its descendants: the least recent entry is always a leaf.
// Children of an entry from 256 on are few and kept in a sibling list; a root can have up to 256
// children, so a root's child with a given byte is looked up in a table instead.
struct Dictionary {
    std::uint16_t parent[kEntries];
    std::uint8_t byte[kEntries];
    std::uint16_t first_child[kEntries];  // entries from 256 on
    std::uint16_t next_sibling[kEntries];
    std::uint16_t prev_sibling[kEntries];
    std::uint16_t more_recent[kEntries];  // LRU neighbour towards the most recent end
    std::uint16_t less_recent[kEntries];  // LRU neighbour towards the least recent end
    std::uint16_t most_recent = kNone;
    std::uint16_t least_recent = kNone;
    std::uint16_t root_child[kFirstCode * 256];  // by parent * 256 + byte; kNone: none
    unsigned used_end = kFirstCode;              // entries 256..used_end-1 may hold a string

    Dictionary() {
        for (auto& c : root_child) c = kNone;
    }

    void Reset() {
        // Forget the root children of the previous block: cheaper than clearing the table.
        for (unsigned e = kFirstCode; e < used_end; ++e) {
            if (parent[e] < kFirstCode) root_child[parent[e] * 256u + byte[e]] = kNone;
        }
        used_end = kFirstCode;
        most_recent = kNone;
        least_recent = kNone;
    }

    void Unlink(std::uint16_t e) {
        if (more_recent[e] != kNone) less_recent[more_recent[e]] = less_recent[e];
        else most_recent = less_recent[e];
        if (less_recent[e] != kNone) more_recent[less_recent[e]] = more_recent[e];
        else least_recent = more_recent[e];
    }

    void PushMostRecent(std::uint16_t e) {
        more_recent[e] = kNone;
        less_recent[e] = most_recent;
        if (most_recent != kNone) more_recent[most_recent] = e;
        else least_recent = e;
        most_recent = e;
    }

    // Places e directly after p on p's less recent side.
    void InsertBelow(std::uint16_t p, std::uint16_t e) {
        more_recent[e] = p;
        less_recent[e] = less_recent[p];
        if (less_recent[p] != kNone) more_recent[less_recent[p]] = e;
        else least_recent = e;
        less_recent[p] = e;
    }

    void Touch(std::uint16_t e) {
        if (e == most_recent) return;
        Unlink(e);
        PushMostRecent(e);
    }

    std::uint16_t FindChild(std::uint16_t p, std::uint8_t c) const {
        if (p < kFirstCode) return root_child[p * 256u + c];
        for (std::uint16_t k = first_child[p]; k != kNone; k = next_sibling[k]) {
            if (byte[k] == c) return k;
        }
        return kNone;
    }

    // e is a new or freed entry.
    void AddChild(std::uint16_t p, std::uint16_t e, std::uint8_t c) {
        parent[e] = p;
        byte[e] = c;
        first_child[e] = kNone;
        if (e >= used_end) used_end = e + 1u;
        if (p < kFirstCode) {
            root_child[p * 256u + c] = e;
            return;
        }
        prev_sibling[e] = kNone;
        next_sibling[e] = first_child[p];
        if (first_child[p] != kNone) prev_sibling[first_child[p]] = e;
        first_child[p] = e;
    }

    void RemoveChild(std::uint16_t e) {
        const std::uint16_t p = parent[e];
        if (p < kFirstCode) {
            root_child[p * 256u + byte[e]] = kNone;
            return;
        }
        if (prev_sibling[e] != kNone) next_sibling[prev_sibling[e]] = next_sibling[e];
        else first_child[p] = next_sibling[e];
        if (next_sibling[e] != kNone) prev_sibling[next_sibling[e]] = prev_sibling[e];
    }
};

Dictionary g_dict;

// Reads bits most significant first. Callers check Remaining() before each read.
class BitReader {
public:
    BitReader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}

    std::uint64_t Remaining() const {
        return have_ + static_cast<std::uint64_t>(end_ - p_) * 8u;
    }

    // 1 <= nb <= 12.
    std::uint32_t Read(unsigned nb) {
        if (have_ < nb) {
            while (have_ <= 56 && p_ < end_) {
                acc_ = (acc_ << 8) | *p_++;
                have_ += 8;
            }
        }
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

std::uint8_t* Decode(const std::uint8_t* block, std::size_t length, std::uint32_t* decoded_size,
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
    std::uint8_t str[kMaxString];

    for (;;) {
        if (next - kFirstCode >= threshold && width < kMaxWidth) {
            threshold <<= 1;
            ++width;
        }
        const std::uint64_t remaining = bits.Remaining();
        if (remaining == 0) break;
        const bool is_entry = bits.Read(1) != 0;
        const unsigned need = is_entry ? width : 8u;
        if (remaining - 1 < need) {
            if (remaining < 8) break;  // padding after the last code
            return Fail(out, decoded_size);  // a code cut off by the end of the block
        }
        const unsigned code = is_entry ? kFirstCode + bits.Read(width) : bits.Read(8);
        if (code >= next) return Fail(out, decoded_size);

        // The string, collected from its last byte up; each entry on the way becomes more
        // recent than the ones below it.
        unsigned start = kMaxString;
        unsigned k = code;
        while (k >= kFirstCode) {
            if (start <= 1) return Fail(out, decoded_size);  // never: strings hold at most 100 bytes
            str[--start] = d.byte[k];
            d.Touch(static_cast<std::uint16_t>(k));
            k = d.parent[k];
        }
        str[--start] = static_cast<std::uint8_t>(k);
        const std::uint8_t* s = str + start;
        const unsigned len = kMaxString - start;

        if (produced < n) {
            const std::uint32_t take = n - produced < len ? n - produced : len;
            std::memcpy(out + produced, s, take);
            produced += take;
        }

        // Learn the previous string followed by each prefix of this one.
        if (have_prev) {
            std::uint16_t p = prev;
            unsigned l = prev_len;
            for (unsigned i = 0; i < len; ++i) {
                if (++l > kMaxString) break;
                const std::uint8_t c = s[i];
                const std::uint16_t child = d.FindChild(p, c);
                if (child != kNone) {
                    p = child;
                    continue;
                }
                std::uint16_t e;
                if (next < kEntries) {
                    e = static_cast<std::uint16_t>(next++);
                } else {
                    e = d.least_recent;
                    if (e == kNone || e == p) break;
                    d.Unlink(e);
                    d.RemoveChild(e);
                }
                d.AddChild(p, e, c);
                if (p < kFirstCode) d.PushMostRecent(e);
                else d.InsertBelow(p, e);
                p = e;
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

}  // namespace lzw_reference
