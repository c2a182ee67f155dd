#include "datakit/lzw.h"

#include <array>
#include <limits>
#include <memory>
#include <stdexcept>

namespace datakit {
namespace {

constexpr int kEntries = 4096;
constexpr int kFirstCode = 256;
constexpr std::size_t kMaxString = 100;
constexpr int kNone = -1;

// Most significant bit first, zero-padded to a whole byte by finish().
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}

    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((value >> i) & 1u));
            if (++pending_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                pending_ = 0;
            }
        }
    }

    void finish() {
        if (pending_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - pending_)));
            acc_ = 0;
            pending_ = 0;
        }
    }

private:
    Bytes& out_;
    std::uint8_t acc_ = 0;
    int pending_ = 0;
};

// The decoder's dictionary, driven by the same codes in the same order. Entries 0..255 are the
// single bytes (roots); entries 256..4,095 carry a parent, a byte, a child list and a place in
// the least-recently-used list.
class Dictionary {
public:
    Dictionary() {
        parent_.fill(kNone);
        firstChild_.fill(kNone);
        nextSibling_.fill(kNone);
        prevSibling_.fill(kNone);
        newer_.fill(kNone);
        older_.fill(kNone);
        for (int i = 0; i < kFirstCode; ++i) byte_[i] = static_cast<std::uint8_t>(i);
    }

    // The width of the next code: grows by one, at most once per code, each time the number of
    // entries in use has reached the threshold (2, 4, 8, ...).
    int beginCode() {
        if (next_ - kFirstCode >= threshold_) {
            threshold_ *= 2;
            ++width_;
        }
        return width_;
    }

    int child(int parent, std::uint8_t c) const {
        for (int e = firstChild_[parent]; e != kNone; e = nextSibling_[e])
            if (byte_[e] == c) return e;
        return kNone;
    }

    // A code was used: its entry and every ancestor above the roots become the most recent,
    // the code's own entry first, so that each ends more recent than its descendants.
    void touch(int code) {
        for (int e = code; e >= kFirstCode; e = parent_[e]) {
            if (e == mostRecent_) continue;
            lruUnlink(e);
            lruPushMostRecent(e);
        }
    }

    // After code `prev` (string length `prevLength`), the current string `s` extends it byte by
    // byte: prev + s[0], prev + s[0..1], ... up to strings of 100 bytes.
    void extend(int prev, std::size_t prevLength, const std::uint8_t* s, std::size_t n) {
        int p = prev;
        std::size_t length = prevLength;
        for (std::size_t i = 0; i < n; ++i) {
            if (++length > kMaxString) return;
            const int existing = child(p, s[i]);
            if (existing != kNone) {
                p = existing;
                continue;
            }
            int e;
            if (next_ < kEntries) {
                e = next_++;
            } else {
                e = leastRecent_;
                if (e == p) return;
                // The least recent entry is always a leaf; anything else means the list order
                // has been broken here.
                if (firstChild_[e] != kNone) throw std::logic_error("LRU entry has children");
                lruUnlink(e);
                childUnlink(e);
            }
            parent_[e] = p;
            byte_[e] = s[i];
            firstChild_[e] = kNone;
            prevSibling_[e] = kNone;
            nextSibling_[e] = firstChild_[p];
            if (firstChild_[p] != kNone) prevSibling_[firstChild_[p]] = e;
            firstChild_[p] = e;
            if (p < kFirstCode) lruPushMostRecent(e);
            else lruInsertOlderThan(p, e);
            p = e;
        }
    }

private:
    void lruUnlink(int e) {
        if (newer_[e] != kNone) older_[newer_[e]] = older_[e];
        else mostRecent_ = older_[e];
        if (older_[e] != kNone) newer_[older_[e]] = newer_[e];
        else leastRecent_ = newer_[e];
        newer_[e] = older_[e] = kNone;
    }

    void lruPushMostRecent(int e) {
        newer_[e] = kNone;
        older_[e] = mostRecent_;
        if (mostRecent_ != kNone) newer_[mostRecent_] = e;
        else leastRecent_ = e;
        mostRecent_ = e;
    }

    void lruInsertOlderThan(int anchor, int e) {
        newer_[e] = anchor;
        older_[e] = older_[anchor];
        if (older_[anchor] != kNone) newer_[older_[anchor]] = e;
        else leastRecent_ = e;
        older_[anchor] = e;
    }

    void childUnlink(int e) {
        if (prevSibling_[e] != kNone) nextSibling_[prevSibling_[e]] = nextSibling_[e];
        else firstChild_[parent_[e]] = nextSibling_[e];
        if (nextSibling_[e] != kNone) prevSibling_[nextSibling_[e]] = prevSibling_[e];
        prevSibling_[e] = nextSibling_[e] = kNone;
    }

    std::array<int, kEntries> parent_{};
    std::array<std::uint8_t, kEntries> byte_{};
    std::array<int, kEntries> firstChild_{};
    std::array<int, kEntries> nextSibling_{};
    std::array<int, kEntries> prevSibling_{};
    std::array<int, kEntries> newer_{};  // towards the most recent end
    std::array<int, kEntries> older_{};  // towards the least recent end
    int mostRecent_ = kNone;
    int leastRecent_ = kNone;
    int next_ = kFirstCode;
    int width_ = 1;
    int threshold_ = 2;
};

}  // namespace

Bytes lzwEncode(const std::uint8_t* data, std::size_t size, bool literalOnly,
                std::vector<std::uint16_t>* codes) {
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("block too large for its 32-bit size");
    if (codes) codes->clear();

    ByteWriter header;
    header.u32le(static_cast<std::uint32_t>(size));
    Bytes out = header.take();
    BitWriter bits(out);

    if (literalOnly) {
        for (std::size_t i = 0; i < size; ++i) {
            bits.put(0, 1);
            bits.put(data[i], 8);
            if (codes) codes->push_back(data[i]);
        }
        bits.finish();
        return out;
    }

    auto dict = std::make_unique<Dictionary>();
    int prev = kNone;
    std::size_t prevLength = 0;
    std::size_t pos = 0;
    while (pos < size) {
        const int width = dict->beginCode();
        const int limit = kFirstCode + (1 << width);  // first code the width cannot express

        // Longest entry matching the input here. A code adds at most one entry per byte of its
        // string, so the entries in use at most double per code while the width grows by one:
        // every entry in use fits the width, and the limit below is only a guard.
        int code = data[pos];
        std::size_t length = 1;
        int node = code;
        for (std::size_t j = pos + 1; j < size; ++j) {
            node = dict->child(node, data[j]);
            if (node == kNone) break;
            if (node < limit) {
                code = node;
                length = j - pos + 1;
            }
        }

        if (code < kFirstCode) {
            bits.put(0, 1);
            bits.put(static_cast<std::uint32_t>(code), 8);
        } else {
            bits.put(1, 1);
            bits.put(static_cast<std::uint32_t>(code - kFirstCode), width);
            dict->touch(code);
        }
        if (codes) codes->push_back(static_cast<std::uint16_t>(code));

        if (prev != kNone) dict->extend(prev, prevLength, data + pos, length);
        prev = code;
        prevLength = length;
        pos += length;
    }
    bits.finish();
    return out;
}

}  // namespace datakit
