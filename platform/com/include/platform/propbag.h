// Property bags and property exchange.
//
// A container keeps a control's persisted properties in a property bag: named, typed values in
// the order they were written. The bag's text form is ours, one value per line (LF or CR LF):
//
//   OVPROPS 1
//   # a comment
//   L _Version 131072
//   B ToolboxVisible 0
//   S MapDir "C:\\ORVANDEL\\DATA"
//   F PinFont "ＭＳ ゴシック" 90000 400 1 0 0 0
//   P ControlPicture0 Qk0+AAAAAAAAAD4AAAAoAAAA...
//   P ControlPicture1 -
//
// The first line names the format and its version. Every other line is a type letter, a key and
// a value, separated by one or more blanks:
//   B  boolean: a decimal integer, nonzero is true (written 1 or 0)
//   L  32-bit signed decimal integer
//   S  CP932 text in double quotes; the bytes \ and " and every byte below 0x20 or 0x7F are
//      escaped as \\, \", \r, \n, \t or \xHH (HH two hex digits, not 00)
//   F  font: the face as an S value, the size in ten-thousandths of a point, the weight
//      (0-1000), the character set (0-255), italic, underline, strikethrough (0 or 1)
//   P  picture: the bytes of its file in base64, or "-" for an entry without a picture
// Keys are 1 to 255 bytes from 0x21 to 0x7E and are compared exactly (case matters). Blank lines
// and lines starting with # are ignored.
//
// Bags are read from files and documents, so their text is untrusted: a line that does not
// follow this form (unknown type, bad key, value out of range, bad escape, text that is not
// CP932, a repeated key) is skipped and counted, and the lines around it still count; a text
// without the header, of a newer format version, or larger than the limits below gives an
// empty bag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com.h"

namespace PLAT_VISIBLE plat {

// A font's description, as a font object holds it. Texts are CP932.
struct FontDesc {
    std::string face;
    std::int64_t sizeCy = 0;  // size in ten-thousandths of a point (9 pt = 90000)
    std::int16_t weight = 400;
    std::int16_t charset = 1;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// The bytes of a picture's file (BMP, ICO or CUR); empty for "no picture".
struct PictureData {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const PictureData&, const PictureData&) = default;
};

using PropValue = std::variant<bool, std::int32_t, std::string, FontDesc, PictureData>;

struct PropEntry {
    std::string key;
    PropValue value;
};

struct BagReadReport {
    enum class Status { Ok, NotABag, NewerFormat, TooLarge };
    Status status = Status::Ok;
    std::size_t skippedLines = 0;  // damaged lines that were skipped
    std::size_t firstSkippedLine = 0;  // 1-based line number of the first, 0 when none
};

class PropertyBag {
public:
    static constexpr int kFormatVersion = 1;
    static constexpr std::size_t kMaxText = 64u << 20;     // whole text
    static constexpr std::size_t kMaxString = 1u << 20;    // one S value or font face
    static constexpr std::size_t kMaxPicture = 16u << 20;  // one decoded picture
    static constexpr std::size_t kMaxEntries = 100000;
    static constexpr std::size_t kMaxKey = 255;

    // Reads the text form; never throws on damaged text.
    static PropertyBag Parse(std::string_view text, BagReadReport* report = nullptr);
    // The text form, entries in their order.
    std::string Serialize() const;

    // Adds the value or replaces the value of an existing key (keeping its place). False when
    // the key is not usable or the value is outside what the text form can hold (a string or
    // font face longer than kMaxString or holding a NUL byte, a picture larger than
    // kMaxPicture, a font size, weight or character set out of range).
    bool Set(std::string_view key, PropValue value);
    bool Remove(std::string_view key);
    const PropValue* Find(std::string_view key) const;
    const std::vector<PropEntry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

    static bool ValidKey(std::string_view key);
    // True when an S value (or a font face) of this text can be kept: at most kMaxString bytes,
    // no NUL byte.
    static bool CanHoldText(std::string_view text);

private:
    std::vector<PropEntry> entries_;
};

// What a secret (a password) exchange writes when saving.
enum class SecretSave {
    Omit,        // nothing: the key is not written at all
    EmptyValue,  // the key with an empty text, so that older readers find it
};

// The exchange of a control's persisted properties with a bag: one routine, run for loading and
// for saving, names each value with its key and default. Loading takes the stored value
// (converted when it was stored with another type: B, L and S convert among themselves as
// automation values do; a font or picture stored under a key asked as something else, or the
// other way round, counts as missing) or, for a missing key, the default. Saving writes the
// value.
class PropExchange {
public:
    enum class Mode { Load, Save };
    PropExchange(PropertyBag& bag, Mode mode) : bag_(bag), mode_(mode) {}

    bool IsLoading() const { return mode_ == Mode::Load; }
    PropertyBag& bag() const { return bag_; }
    // Saving: false once a value could not be written (a key or value the bag cannot hold), so
    // that the save as a whole fails.
    bool AllSaved() const { return allSaved_; }

    // Each returns true when loading found the key with a usable value, and when saving wrote
    // it.
    bool Bool(std::string_view key, bool& value, bool def);
    bool Long(std::string_view key, std::int32_t& value, std::int32_t def);
    bool String(std::string_view key, std::string& value, std::string_view def);
    bool Font(std::string_view key, FontDesc& value, const FontDesc& def);
    // Loading: the stored picture, or none (empty) when missing.
    bool Picture(std::string_view key, PictureData& value);
    // A secret: loading reads it when present and gives an empty text when missing; saving never
    // writes its value (see SecretSave).
    bool Secret(std::string_view key, std::string& value, SecretSave save = SecretSave::Omit);
    // The version of the property set ("_Version"): loading gives the stored version, or
    // `current` when the set has none; saving writes `current`.
    bool Version(std::uint32_t& loaded, std::uint32_t current);

private:
    bool Saved(bool written) {
        allSaved_ = allSaved_ && written;
        return written;
    }

    PropertyBag& bag_;
    Mode mode_;
    bool allSaved_ = true;
};

}  // namespace plat
