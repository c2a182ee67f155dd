// Writers of the lookup library's telephone, prefix and postal index files and its master file,
// and the sample lookup data of real places.
#include "datakit/lookup_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/text.h"

namespace datakit {

namespace {

// An empty string passes, so callers that need digits must also check the length, as checkDigits
// and codeIndexFile do.
bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The length is compared first, which also rejects the empty text that allDigits would accept. The
// message carries the field's name from what and the offending text.
void checkDigits(std::string_view s, std::size_t n, const char* what) {
    if (s.size() != n || !allDigits(s))
        throw std::invalid_argument(std::string(what) + " is not " + std::to_string(n) +
                                    " digits: " + std::string(s));
}

// Binary-coded-decimal bytes of an even number of digits, high nibble first.
void putBcd(ByteWriter& w, std::string_view digits) {
    // Two digits share a byte, so "13101004" becomes 13 10 10 04. The loop stops before an
    // unpaired last digit and would drop it silently, so callers pad to an even count and check
    // for digits beforehand.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        w.u8(static_cast<std::uint32_t>((digits[i] - '0') << 4 | (digits[i + 1] - '0')));
}

// Offsets are computed as size_t and narrowed here, so an oversized file ends in an exception
// instead of a wrapped offset.
std::uint32_t toU32(std::size_t v) {
    if (v > 0xFFFFFFFFu) throw std::invalid_argument("lookup file too large for 32-bit offsets");
    return static_cast<std::uint32_t>(v);
}

// The divide-and-multiply form works for any nonzero a, not just powers of two: alignUp(20, 8) is
// 27 / 8 * 8 = 24, and a value already aligned is unchanged.
std::size_t alignUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

// A stream of bits, most significant bit of each byte first.
class BitWriter {
public:
    // The buffer has its final size from the start and is all zeros, so bits that are not written
    // read as 0.
    explicit BitWriter(std::size_t bytes) : buf_(bytes, 0) {}
    // Writes the low bits of value, highest first. Only 1 bits touch the buffer and nothing checks
    // its end, so the caller must make sure the bits fit, as telDataBlock does through pos().
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if ((value >> i) & 1u) buf_[pos_ / 8] |= static_cast<std::uint8_t>(0x80u >> (pos_ % 8));
            ++pos_;
        }
    }
    std::size_t pos() const { return pos_; }
    // Moves the buffer out, so the writer must not be used afterwards.
    Bytes take() { return std::move(buf_); }

private:
    Bytes buf_;
    std::size_t pos_ = 0;
};

// Counts what telDataBlock will write: 2 bits for an escape, 4 for a digit. The mixed widths stay
// decodable because the digits 0 to 9 are 0000 to 1001 and never begin with the bits 11, which are
// the escape.
std::size_t symbolBits(const std::vector<int>& symbols) {
    std::size_t bits = 0;
    for (int s : symbols) bits += s == kTelEscape ? 2 : 4;
    return bits;
}

// Needs a number below 1,000,000,000; a tenth digit would make 9 - s.size() wrap around.
// telEntrySymbols runs checkTelEntry first for this reason. 69413044 becomes "069413044".
std::string nineDigits(std::uint32_t n) {
    std::string s = std::to_string(n);
    return std::string(9 - s.size(), '0') + s;
}

// Nine digits is the limit because the leading 0 of the dialled number is not stored.
void checkTelEntry(const TelEntry& e) {
    if (e.number >= 1000000000u)
        throw std::invalid_argument("telephone number beyond 9 digits: " +
                                    std::to_string(e.number));
    checkDigits(e.code, 8, "address code");
}

// Data blocks of the entries (sorted, distinct).
std::vector<std::vector<TelEntry>> splitTelBlocks(const std::vector<TelEntry>& entries,
                                                  std::size_t maxPerBlock) {
    // Filled greedily in order. An entry's cost depends on the one before it in the same block, so
    // sizes are measured with the same symbols that telDataBlock later writes.
    std::vector<std::vector<TelEntry>> blocks;
    std::size_t bits = 0;
    for (const auto& e : entries) {
        if (!blocks.empty()) {
            auto& b = blocks.back();
            const std::size_t need = symbolBits(telEntrySymbols(e, &b.back()));
            // The 4 extra bits keep room for the end of the block, matching the check in
            // telDataBlock. A maxPerBlock of 0 sets no limit on the count.
            if ((maxPerBlock == 0 || b.size() < maxPerBlock) &&
                bits + need + 4 <= kTelBlockBytes * 8) {
                b.push_back(e);
                bits += need;
                continue;
            }
        }
        // The first entry of a block is coded without a predecessor, so each block can be decoded
        // alone. It costs 17 digits and two escapes, 17 * 4 + 2 * 2 = 72 bits.
        blocks.push_back({e});
        bits = symbolBits(telEntrySymbols(e, nullptr));
    }
    return blocks;
}

// What differs between the prefix and the postal index; codeIndexFile does the rest identically
// for both.
struct CodeKind {
    std::size_t keyBytes;  // 3 or 4
    std::size_t minDigits, maxDigits;
    // Greatest size in bytes of the records in one block. It has to leave keyBytes free in the
    // block for the end mark.
    std::size_t recordLimit;
    std::uint8_t endByte;  // first byte of the end marks
    const char* what;
};

// Three key bytes hold six digits, so a five-digit key gets a leading zero. The end mark FF FF FF
// is above the highest key, 99 99 99.
constexpr CodeKind kPrefixKind{3, 5, 6, kPrefixRecordLimit, 0xFF, "prefix"};
// Four key bytes hold eight digits and a postal code has seven, so the first nibble is 0. The end
// mark 1F FF FF FF is therefore above the highest key, 09 99 99 99.
constexpr CodeKind kPostalKind{4, 7, 7, kPostalRecordLimit, 0x1F, "postal code"};

// Closes both the table of first keys and each data block. It is as long as a key, so it can be
// read in a key's place.
void putEndMark(ByteWriter& w, const CodeKind& kind) {
    w.u8(kind.endByte);
    w.fill(kind.keyBytes - 1, 0xFF);
}

// Works in three passes: turn each entry into a finished record, sort the records and reject
// duplicates, then pack them into blocks while noting each block's first key for the table at the
// front.
Bytes codeIndexFile(std::vector<CodeListEntry> entries, const CodeIndexOptions& options,
                    const CodeKind& kind) {
    // The numeric value is kept beside the bytes for sorting and for finding duplicates. Its order
    // equals the order of the padded keys in the file.
    struct Rec {
        std::uint32_t value;
        Bytes bytes;
    };
    std::vector<Rec> recs;
    for (const auto& e : entries) {
        if (e.key.size() < kind.minDigits || e.key.size() > kind.maxDigits || !allDigits(e.key))
            throw std::invalid_argument(std::string("malformed ") + kind.what + ": " + e.key);
        // Keys are compared as numbers, so "060000" and "60000" count as the same prefix. The
        // digit and length checks above keep stoul from failing or overflowing.
        const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(e.key));
        if (value == 0) throw std::invalid_argument(std::string(kind.what) + " of value 0");
        // The count is stored in 16 bits, hence the upper bound of 65,535 codes.
        if (e.codes.empty() || e.codes.size() > 0xFFFF)
            throw std::invalid_argument(std::string(kind.what) +
                                        " without codes or with too many: " + e.key);
        const std::string padded = std::to_string(value);
        ByteWriter w;
        // Pads to the full key width: postal code "0600001" has the value 600001, becomes
        // "00600001" and is stored as 00 60 00 01.
        putBcd(w, std::string(kind.keyBytes * 2 - padded.size(), '0') + padded);
        w.u16be(static_cast<std::uint32_t>(e.codes.size()));
        for (const auto& c : e.codes) {
            checkDigits(c, 8, "address code");
            putBcd(w, c);
        }
        // A record is never split across blocks, so one that exceeds the limit by itself cannot be
        // stored.
        if (w.size() > kind.recordLimit)
            throw std::invalid_argument(std::string(kind.what) +
                                        " record too large for a block: " + e.key);
        recs.push_back({value, w.take()});
    }
    // Sorting comes before the duplicate check, which compares neighbours only, and gives the
    // ascending order in which blocks and first keys are written.
    std::sort(recs.begin(), recs.end(),
              [](const Rec& a, const Rec& b) { return a.value < b.value; });
    for (std::size_t i = 1; i < recs.size(); ++i)
        if (recs[i].value == recs[i - 1].value)
            throw std::invalid_argument(std::string(kind.what) +
                                        " listed twice: " + std::to_string(recs[i].value));

    // Blocks: records up to the limit, the end mark, zeros.
    std::vector<Bytes> blocks;
    // One key per block, in block order, so that position i in the table names block i.
    std::vector<Bytes> firstKeys;
    ByteWriter cur;
    std::size_t inBlock = 0;
    // Finishes the current block and starts an empty one. Padding to the full size puts block i at
    // w1 + i * kCodeBlockBytes, so the table needs no offsets.
    auto close = [&] {
        putEndMark(cur, kind);
        cur.padTo(kCodeBlockBytes);
        blocks.push_back(cur.take());
        cur = ByteWriter();
        inBlock = 0;
    };
    for (const auto& r : recs) {
        // The inBlock > 0 test prevents an empty block from being closed, which would leave a
        // block without a first key. A maxRecordsPerBlock of 0 means no limit.
        if (inBlock > 0 &&
            (cur.size() + r.bytes.size() > kind.recordLimit ||
             (options.maxRecordsPerBlock != 0 && inBlock >= options.maxRecordsPerBlock)))
            close();
        if (inBlock == 0) firstKeys.emplace_back(r.bytes.begin(), r.bytes.begin() + kind.keyBytes);
        cur.raw(r.bytes);
        ++inBlock;
    }
    if (inBlock > 0) close();

    ByteWriter f;
    const std::size_t w0 = 8;
    // The table starts after the two header words and has one extra slot for its end mark. The
    // data then starts on a block boundary. With no entries, the file is just the header, the end
    // mark and padding.
    const std::size_t w1 = alignUp(w0 + (firstKeys.size() + 1) * kind.keyBytes, kCodeBlockBytes);
    f.u32be(toU32(w0)).u32be(toU32(w1));
    for (const auto& k : firstKeys) f.raw(k);
    putEndMark(f, kind);
    f.padTo(w1);
    for (const auto& b : blocks) f.raw(b);
    return f.take();
}

// Converts to CP932 and puts the field's name in front of the conversion error, so the message
// tells which text was refused.
std::string cp932(std::string_view utf8, const char* what) {
    try {
        return plat::Sjis(utf8);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(what) + ": " + e.what());
    }
}

// The name of a city as stored: double-byte characters only, 1..40 bytes.
std::string storedName(const LookupPlaceName& n) {
    checkDigits(n.city, 5, "city code");
    // Five '0' characters end the table of city keys in lookupMasterFile, so no real city may use
    // them.
    if (n.city == "00000") throw std::invalid_argument("city code 00000");
    const std::string s = cp932(n.nameUtf8, "place name");
    if (s.empty() || s.size() > kMasterNameMaxBytes)
        throw std::invalid_argument("place name empty or longer than 40 bytes: " + n.nameUtf8);
    // Steps through the text in pairs: each pair must begin with a lead byte, and an odd length
    // fails on the missing second byte. Names are stored without a length, so their end shows only
    // because a following digit or NUL is no lead byte.
    for (std::size_t i = 0; i < s.size(); i += 2)
        if (!plat::IsCp932LeadByte(static_cast<unsigned char>(s[i])) || i + 1 >= s.size())
            throw std::invalid_argument("place name with a single-byte character: " + n.nameUtf8);
    return s;
}

// The town text as the record shows it: ASCII digits full-width, "丁目" after a chome.
std::string shownTown(const std::string& stored, bool chome) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        // Double-byte characters are copied whole. Their second byte can itself lie in the
        // lead-byte range, so testing it as a character would put the scan out of step.
        if (plat::IsCp932LeadByte(c) && i + 1 < stored.size()) {
            out += stored.substr(i, 2);
            ++i;
        } else if (c >= '0' && c <= '9') {
            out += '\x82';
            out += static_cast<char>(0x4F + (c - '0'));  // "０" is 82 4F
        } else {
            out += static_cast<char>(c);
        }
    }
    if (chome) out += plat::Sjis("丁目");
    return out;
}

// The town text as stored (without its end) after checking the record.
std::string storedTown(const LookupMasterRecord& r) {
    checkDigits(r.code, 8, "address code");
    // In BCD this code is four zero bytes, which end the table of town keys in lookupMasterFile.
    if (r.code == "00000000") throw std::invalid_argument("address code 00000000");
    checkDigits(r.digits8, 8, "8-digit field");
    checkDigits(r.digits4a, 4, "4-digit field");
    checkDigits(r.digits4b, 4, "4-digit field");
    if (r.mark == '\0' || r.mark == ',' || r.mark == '-')
        throw std::invalid_argument("record character NUL, \",\" or \"-\": " + r.code);
    const std::string s = cp932(r.townUtf8, "town text");
    // Looks for the forbidden bytes among the single-byte characters, skipping both halves of
    // double-byte ones. A comma or hyphen ends the town text in the file, so one inside it would
    // cut the text short.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (plat::IsCp932LeadByte(c)) {
            ++i;
            continue;
        }
        if (c == ',' || c == '-' || c == 0)
            throw std::invalid_argument("town text with \",\", \"-\" or NUL: " + r.code);
    }
    // The limit applies to the expanded text, not the stored one. "北一条西2" is 9 bytes as stored,
    // but 14 as shown: 8 for the characters, 2 for the full-width digit and 4 for the added "丁目".
    if (shownTown(s, r.chome).size() > kLookupTownMaxBytes)
        throw std::invalid_argument("town text longer than 53 bytes as shown: " + r.code);
    return s;
}

// Blocks of 2,048 bytes: records (given as bytes) up to 2,047 bytes, then a NUL and zeros.
std::vector<Bytes> masterBlocks(const std::vector<Bytes>& records, std::size_t maxPerBlock,
                                std::vector<std::size_t>& firstOfBlock) {
    // Also appends to firstOfBlock the index of each block's first record. The vector is not
    // cleared, so it must come in empty; it then has one element per returned block.
    std::vector<Bytes> blocks;
    ByteWriter cur;
    std::size_t inBlock = 0;
    auto close = [&] {
        cur.padTo(kMasterBlockBytes);
        blocks.push_back(cur.take());
        cur = ByteWriter();
        inBlock = 0;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Bytes& r = records[i];
        // One byte less than the block, so that at least one NUL follows the last record.
        if (r.size() > kMasterBlockBytes - 1)
            throw std::invalid_argument("master record too large for a block");
        if (inBlock > 0 && (cur.size() + r.size() > kMasterBlockBytes - 1 ||
                            (maxPerBlock != 0 && inBlock >= maxPerBlock)))
            close();
        if (inBlock == 0) firstOfBlock.push_back(i);
        cur.raw(r);
        ++inBlock;
    }
    if (inBlock > 0) close();
    return blocks;
}

// Takes the unit by value because scrambling works in place. The key stream restarts for each
// unit, so the unit boundaries are part of the format: joining two units before scrambling would
// give different bytes.
void putScrambled(ByteWriter& f, Bytes unit, bool scramble) {
    if (scramble) scrambleLookupUnit(unit.data(), unit.size());
    f.raw(unit);
}

}  // namespace

// One step of the generator: a multiply and add that wraps at 32 bits, then an xor with the
// shifted state. The result is both the key stream word and the state for the next call. A zero
// state is replaced first.
std::uint32_t lookupScrambleNext(std::uint32_t state) {
    if (state == 0) state = kLookupScrambleZeroState;
    state = state * kLookupScrambleMultiplier + kLookupScrambleIncrement;
    return state ^ (state >> kLookupScrambleShift);
}

// XORs the data with the key stream, one state for four bytes, low byte first; a shorter tail uses
// only the low bytes it needs. As the state starts from the same seed on each call, a second call
// on the same unit restores it.
void scrambleLookupUnit(std::uint8_t* data, std::size_t n) {
    std::uint32_t state = kLookupScrambleSeed;
    for (std::size_t g = 0; g < n; g += 4) {
        state = lookupScrambleNext(state);
        for (std::size_t i = 0; i < 4 && g + i < n; ++i)
            data[g + i] ^= static_cast<std::uint8_t>(state >> (8 * i));
    }
}

Bytes scrambleLookupUnit(Bytes unit) {
    scrambleLookupUnit(unit.data(), unit.size());
    return unit;
}

// Reads the ASCII digits among the first 16 characters and ignores the rest, such as hyphens.
// Anything but 9 or 10 digits with a leading 0 gives nullopt, including an 11-digit number.
std::optional<std::uint32_t> telSignificantNumber(std::string_view text) {
    std::string d;
    for (char c : text.substr(0, 16))
        if (c >= '0' && c <= '9') d += c;
    if ((d.size() != 9 && d.size() != 10) || d[0] != '0') return std::nullopt;
    // A ten-digit number starting 066 loses one 6, so "06-6941-3044" and "06-941-3044" both give
    // 69413044. It then has nine digits and skips the next step; its leading 0 disappears in the
    // conversion to a number.
    if (d.size() == 10 && d[1] == '6' && d[2] == '6') d.erase(2, 1);
    if (d.size() == 10) d.erase(0, 1);
    return static_cast<std::uint32_t>(std::stoul(d));
}

// An entry is a number part and a code part, each closed by an escape. Without a predecessor both
// are written in full; otherwise they hold just the difference. From 332114112 with code 13101004
// to 332115020 with 13101005, the symbols are 9 0 8, escape, 5, escape: 20 bits.
std::vector<int> telEntrySymbols(const TelEntry& entry, const TelEntry* previous) {
    checkTelEntry(entry);
    std::vector<int> s;
    std::string a, b;
    if (previous == nullptr) {
        a = nineDigits(entry.number);
        b = entry.code;
    } else {
        checkTelEntry(*previous);
        // Differences are unsigned and must be at least 1, so callers pass the entries sorted and
        // without duplicates.
        if (entry.number <= previous->number)
            throw std::invalid_argument("telephone numbers do not ascend: " +
                                        std::to_string(entry.number));
        const std::uint32_t diff = entry.number - previous->number;
        // A step of 1 is left out, so the next number in sequence with the same code takes just
        // two escapes, 4 bits.
        if (diff != 1) a = std::to_string(diff);
        std::size_t common = 0;
        while (common < 8 && entry.code[common] == previous->code[common]) ++common;
        // Keeps the part of the code after the common prefix; it is empty when both codes are
        // equal.
        b = entry.code.substr(common);
    }
    for (char c : a) s.push_back(c - '0');
    s.push_back(kTelEscape);
    for (char c : b) s.push_back(c - '0');
    s.push_back(kTelEscape);
    if (s.size() > kTelEntryMaxSymbols)
        throw std::invalid_argument("telephone entry of more than 20 symbols: " +
                                    std::to_string(entry.number));
    return s;
}

// Writes one block, with the first entry in full and the others relative to the one before. No
// entries give a block of zeros.
Bytes telDataBlock(const std::vector<TelEntry>& entries) {
    BitWriter bw(kTelBlockBytes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto symbols = telEntrySymbols(entries[i], i == 0 ? nullptr : &entries[i - 1]);
        // After the last entry four zero bits must remain. They cannot pass for a further entry,
        // because a difference is written without leading zeros and so never begins with the digit
        // 0.
        if (bw.pos() + symbolBits(symbols) + (i + 1 < entries.size() ? 0 : 4) > kTelBlockBytes * 8)
            throw std::invalid_argument("telephone entries do not fit one data block");
        for (int sym : symbols) {
            if (sym == kTelEscape)
                bw.put(3, 2);
            else
                bw.put(static_cast<std::uint32_t>(sym), 4);
        }
    }
    return bw.take();
}

// Builds a three-level index: a top table with the first number of each second-level block, the
// second-level blocks with the first number of each data block, and the data blocks. Sorting comes
// first, since the splitting and the difference coding both depend on it.
Bytes telIndexFile(std::vector<TelEntry> entries, const TelIndexOptions& options) {
    std::sort(entries.begin(), entries.end(),
              [](const TelEntry& a, const TelEntry& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].number == entries[i - 1].number)
            throw std::invalid_argument("telephone number listed twice: " +
                                        std::to_string(entries[i].number));
    for (const auto& e : entries) checkTelEntry(e);
    const auto blocks = splitTelBlocks(entries, options.maxEntriesPerBlock);
    // Rounds up, so a partly used second-level block still gets its place; no entries give 0.
    const std::size_t level2 = (blocks.size() + kTelLevel2Keys - 1) / kTelLevel2Keys;

    const std::size_t w0 = 12;
    const std::size_t w1 = alignUp(w0 + (level2 + 1) * 4, kTelBlockBytes);
    // Relies on kTelLevel2Keys four-byte words filling exactly one block of kTelBlockBytes; the
    // two constants must change together, or the data blocks would not start at w2.
    const std::size_t w2 = w1 + level2 * kTelBlockBytes;
    ByteWriter f;
    f.u32be(toU32(w0)).u32be(toU32(w1)).u32be(toU32(w2));
    for (std::size_t j = 0; j < level2; ++j) f.u32be(blocks[j * kTelLevel2Keys].front().number);
    f.u32be(0);
    f.padTo(w1);
    for (std::size_t j = 0; j < level2; ++j)
        for (std::size_t k = 0; k < kTelLevel2Keys; ++k) {
            const std::size_t b = j * kTelLevel2Keys + k;
            // Slots past the last data block are zero, so that each second-level block has its
            // full size.
            f.u32be(b < blocks.size() ? blocks[b].front().number : 0);
        }
    for (const auto& b : blocks) f.raw(telDataBlock(b));
    return f.take();
}

Bytes prefixIndexFile(std::vector<CodeListEntry> entries, const CodeIndexOptions& options) {
    return codeIndexFile(std::move(entries), options, kPrefixKind);
}

Bytes postalIndexFile(std::vector<CodeListEntry> entries, const CodeIndexOptions& options) {
    return codeIndexFile(std::move(entries), options, kPostalKind);
}

// The two kinds of record are checked, sorted and packed separately, then written behind a header
// of four offsets. The key tables come first, names before towns, followed by the name blocks and
// the town blocks in the same order.
Bytes lookupMasterFile(const LookupMaster& master, const MasterFileOptions& options) {
    // Name records in city order.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& n : master.names) names.emplace_back(n.city, storedName(n));
    std::sort(names.begin(), names.end());
    std::vector<Bytes> nameRecs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && names[i].first == names[i - 1].first)
            throw std::invalid_argument("place name listed twice: " + names[i].first);
        ByteWriter w;
        // The city code is stored as five ASCII digits, unlike the BCD codes of the town records.
        w.raw(names[i].first).raw(names[i].second);
        nameRecs.push_back(w.take());
    }
    // Town records in code order.
    std::vector<const LookupMasterRecord*> recs;
    // The pointers refer into master.records, which stays unchanged during the call; sorting them
    // avoids copying the records.
    for (const auto& r : master.records) recs.push_back(&r);
    std::sort(recs.begin(), recs.end(), [](auto* a, auto* b) { return a->code < b->code; });
    std::vector<Bytes> townRecs;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const auto& r = *recs[i];
        // Runs before the bytes are written, because it also checks that the fields given to
        // putBcd below are digits of the right length.
        const std::string town = storedTown(r);
        if (i > 0 && r.code == recs[i - 1]->code)
            throw std::invalid_argument("address code listed twice: " + r.code);
        ByteWriter w;
        putBcd(w, r.code);
        putBcd(w, r.digits8);
        putBcd(w, r.digits4a);
        putBcd(w, r.digits4b);
        w.u8(static_cast<unsigned char>(r.mark));
        // The byte that ends the town text also carries the chome flag: a hyphen for a chome, a
        // comma otherwise.
        w.raw(town).raw(r.chome ? "-" : ",");
        townRecs.push_back(w.take());
    }
    std::vector<std::size_t> nameFirst, townFirst;
    const auto nameBlocks = masterBlocks(nameRecs, options.maxNamesPerBlock, nameFirst);
    const auto townBlocks = masterBlocks(townRecs, options.maxRecordsPerBlock, townFirst);

    const std::size_t w0 = 16;
    // The town table directly follows the name table, so w2 is worked out before w1. Each table
    // has one slot more than it has blocks, for its end mark; name keys take 5 bytes and town keys
    // 4.
    const std::size_t w2 = w0 + (nameBlocks.size() + 1) * 5;
    const std::size_t w1 = alignUp(w2 + (townBlocks.size() + 1) * 4, kMasterBlockBytes);
    const std::size_t w3 = w1 + nameBlocks.size() * kMasterBlockBytes;
    ByteWriter f;
    // Each header word is a scrambled unit of its own, as is each table key and each block below.
    for (std::size_t w : {w0, w1, w2, w3}) {
        ByteWriter word;
        word.u32be(toU32(w));
        putScrambled(f, word.take(), options.scramble);
    }
    for (std::size_t i : nameFirst)
        putScrambled(f, Bytes(nameRecs[i].begin(), nameRecs[i].begin() + 5), options.scramble);
    // End of the name table, in ASCII '0' characters like its keys.
    putScrambled(f, Bytes(5, '0'), options.scramble);
    for (std::size_t i : townFirst)
        putScrambled(f, Bytes(townRecs[i].begin(), townRecs[i].begin() + 4), options.scramble);
    putScrambled(f, Bytes(4, 0), options.scramble);
    // The padding belongs to no unit and is written unscrambled, whereas the zeros inside the
    // blocks are scrambled with them.
    f.padTo(w1);
    for (const auto& b : nameBlocks) putScrambled(f, b, options.scramble);
    for (const auto& b : townBlocks) putScrambled(f, b, options.scramble);
    return f.take();
}

// Builds the record for one code straight from the source data, without going through the file. An
// unknown code gives all zeros, but a known code whose city has no name throws.
Bytes lookupRecordOf(const LookupMaster& master, std::string_view code) {
    Bytes out(kLookupRecordBytes, 0);
    const LookupMasterRecord* rec = nullptr;
    // The search does not stop at a match, so if a code occurs twice, the last record is used.
    for (const auto& r : master.records)
        if (r.code == code) rec = &r;
    if (rec == nullptr) return out;
    const LookupPlaceName* name = nullptr;
    for (const auto& n : master.names)
        if (n.city == code.substr(0, 5)) name = &n;
    if (name == nullptr)
        throw std::invalid_argument("no place name for the city of " + std::string(code));
    // Copies without a terminator or a length check. The limits of 40 and 53 bytes keep the name
    // within bytes 26 to 65 and the town within 68 to 120, with zero bytes after each.
    auto put = [&](std::size_t at, std::string_view s) {
        std::copy(s.begin(), s.end(), out.begin() + at);
    };
    put(0, rec->digits8);
    put(10, rec->digits4a + "00");
    put(18, rec->digits4b + "00");
    put(26, storedName(*name));
    put(68, shownTown(storedTown(*rec), rec->chome));
    out[122] = static_cast<std::uint8_t>(rec->mark);
    return out;
}

// --- The sample -------------------------------------------------------------------------------

namespace {

struct SampleCity {
    const char* city;
    const char* name;
    const char* areaCode;  // without the leading 0
};

// Each town in kTowns needs its city here, since makeSample looks up the area code by the first
// five digits and throws when it is absent.
const SampleCity kCities[] = {
    {"01101", "北海道札幌市中央区", "11"}, {"13101", "東京都千代田区", "3"},
    {"13102", "東京都中央区", "3"},        {"13104", "東京都新宿区", "3"},
    {"13201", "東京都八王子市", "42"},     {"13202", "東京都立川市", "42"},
    {"14103", "神奈川県横浜市西区", "45"}, {"14104", "神奈川県横浜市中区", "45"},
    {"27128", "大阪府大阪市中央区", "6"},  {"47201", "沖縄県那覇市", "98"},
};

struct SampleTown {
    const char* code;
    const char* town;  // ASCII digits for chome numbers
    bool chome;
    const char* postal;
    double latitude, longitude;
};

// Real postal codes; positions near the real places.
const SampleTown kTowns[] = {
    {"01101001", "北一条西2", true, "0600001", 43.0621, 141.3544},  // Sapporo city hall
    {"01101002", "北一条西3", true, "0600001", 43.0627, 141.3520},
    {"13101001", "千代田", false, "1000001", 35.6852, 139.7528},  // the Imperial Palace
    {"13101002", "大手町1", true, "1000004", 35.6875, 139.7640},
    {"13101003", "大手町2", true, "1000004", 35.6860, 139.7680},
    {"13101004", "丸の内1", true, "1000005", 35.6815, 139.7665},  // Tokyo station
    {"13101005", "丸の内2", true, "1000005", 35.6797, 139.7640},
    {"13101006", "丸の内3", true, "1000005", 35.6765, 139.7632},
    {"13101007", "霞が関1", true, "1000013", 35.6745, 139.7530},
    {"13101008", "霞が関2", true, "1000013", 35.6737, 139.7500},
    {"13101009", "霞が関3", true, "1000013", 35.6730, 139.7485},
    {"13101010", "永田町1", true, "1000014", 35.6759, 139.7450},  // the Diet building
    {"13101011", "永田町2", true, "1000014", 35.6735, 139.7414},
    {"13102001", "銀座4", true, "1040061", 35.6717, 139.7650},
    {"13104001", "西新宿2", true, "1600023", 35.6895, 139.6917},    // Tokyo metropolitan government
    {"13201001", "元本郷町3", true, "1920051", 35.6664, 139.3160},  // Hachioji city hall
    {"13202001", "泉町", false, "1900015", 35.7139, 139.4077},      // Tachikawa city hall
    {"14103001", "みなとみらい2", true, "2200012", 35.4547, 139.6315},
    {"14104001", "日本大通", false, "2310021", 35.4478, 139.6425},  // Kanagawa prefectural office
    {"14104002", "本町6", true, "2310005", 35.4513, 139.6330},      // Yokohama city hall
    {"27128001", "大阪城", false, "5400002", 34.6873, 135.5262},    // Osaka castle
    {"47201001", "泉崎1", true, "9000021", 26.2124, 127.6809},      // Okinawa prefectural office
};

struct SampleNumber {
    const char* text;
    const char* code;
};

// Public offices and businesses of the towns, with real area codes and exchanges.
const SampleNumber kNumbers[] = {
    {"011-211-2111", "01101001"}, {"011-231-4111", "01101002"}, {"03-3211-4111", "13101004"},
    {"03-3211-4112", "13101004"}, {"03-3211-5020", "13101005"}, {"03-3211-7001", "13101002"},
    {"03-3213-1111", "13101005"}, {"03-3213-2001", "13101006"}, {"03-3231-0101", "13101002"},
    {"03-3231-0555", "13101003"}, {"03-3213-1234", "13101001"}, {"03-3580-4111", "13101007"},
    {"03-3581-3111", "13101008"}, {"03-3581-5111", "13101010"}, {"03-3592-1234", "13101009"},
    {"03-3508-2111", "13101011"}, {"03-3561-0001", "13102001"}, {"03-5321-1111", "13104001"},
    {"042-626-3111", "13201001"}, {"042-523-2111", "13202001"}, {"045-210-1111", "14104001"},
    {"045-671-2121", "14104002"}, {"045-221-0001", "14103001"}, {"06-6941-3044", "27128001"},
    {"098-866-2333", "47201001"},
};

// JIS X 0410: the third-level mesh code of a position, and its first-level part.
std::string meshCode3(double latitude, double longitude) {
    // First-level cells are 2/3 degree high and 1 degree wide; they are split by 8 and then by 10
    // each way. For 35.6852, 139.7528, y is 53.5278 and x is 39.7528, which gives 53 and 39, then
    // 4 and 6, then 2 and 0: "53394620".
    const double y = latitude * 1.5, x = longitude - 100.0;
    const int p = static_cast<int>(std::floor(y)), u = static_cast<int>(std::floor(x));
    const int q = static_cast<int>(std::floor((y - p) * 8)),
              v = static_cast<int>(std::floor((x - u) * 8));
    const int r = static_cast<int>(std::floor(((y - p) * 8 - q) * 10));
    const int w = static_cast<int>(std::floor(((x - u) * 8 - v) * 10));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%d%d%d%d", p, u, q, v, r, w);
    return buf;
}

LookupSample makeSample() {
    LookupSample s;
    std::map<std::string, std::string> areaOf;
    for (const auto& c : kCities) {
        s.master.names.push_back({c.city, c.name});
        areaOf[c.city] = c.areaCode;
    }
    std::map<std::string, std::vector<std::string>> postal;
    for (const auto& t : kTowns) {
        LookupMasterRecord r;
        r.code = t.code;
        r.digits8 = meshCode3(t.latitude, t.longitude);
        // The first four digits are the first-level cell, such as "5339".
        r.digits4a = r.digits8.substr(0, 4);
        const std::string area = areaOf.at(r.code.substr(0, 5));
        // Pads the area code to the four digits that storedTown demands: "3" becomes "0003".
        r.digits4b = std::string(4 - area.size(), '0') + area;
        r.mark = t.chome ? '1' : '0';
        r.townUtf8 = t.town;
        r.chome = t.chome;
        s.master.records.push_back(r);
        postal[t.postal].push_back(t.code);
    }
    // The map has gathered the towns that share a postal code, so each key is listed once, as
    // codeIndexFile requires.
    for (auto& [key, codes] : postal) s.postal.push_back({key, codes});

    std::map<std::string, std::vector<std::string>> prefixes;
    for (const auto& n : kNumbers) {
        s.telTexts.push_back(n.text);
        // Dereferenced without a test, which holds because each text in kNumbers has ten digits
        // and starts with 0. A new number must do the same.
        s.tel.push_back({*telSignificantNumber(n.text), n.code});
        std::string digits;
        for (const char* p = n.text; *p; ++p)
            if (*p != '-') digits += *p;
        // The prefix is the first six digits as dialled, with the leading 0 and without the
        // shortening of 066 numbers: "03-3211-4111" goes under "033211".
        auto& codes = prefixes[digits.substr(0, 6)];
        if (std::find(codes.begin(), codes.end(), n.code) == codes.end()) codes.push_back(n.code);
    }
    for (auto& [key, codes] : prefixes) {
        // The numbers are not listed in code order: prefix 033211 collects 13101004, 13101005 and
        // 13101002, which are put in ascending order here.
        std::sort(codes.begin(), codes.end());
        s.prefixes.push_back({key, codes});
    }
    return s;
}

}  // namespace

const LookupSample& sampleLookupData() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const LookupSample sample = makeSample();
    return sample;
}

std::vector<std::string> buildLookupFolder(const std::string& folder, const LookupSample& sample,
                                           const LookupFolderOptions& options) {
    std::filesystem::create_directories(folder);
    const std::string dir = folder.ends_with('/') ? folder : folder + "/";
    // All four files are built in memory before the first is written, so invalid sample data
    // throws without leaving some of the files replaced. The returned paths follow this order.
    const std::pair<std::string_view, Bytes> files[] = {
        {kLookupTelFile, telIndexFile(sample.tel, options.tel)},
        {kLookupPrefixFile, prefixIndexFile(sample.prefixes, options.codes)},
        {kLookupPostalFile, postalIndexFile(sample.postal, options.codes)},
        {kLookupMasterFile, lookupMasterFile(sample.master, options.master)},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        paths.push_back(dir + std::string(name));
        writeFile(paths.back(), bytes);
    }
    return paths;
}

}  // namespace datakit
