// Place readings of a search data folder, per prefecture PP (the ID's first two digits):
//   "kanaIndex<PP>" (no extension, scrambled): 13-byte records, the place's 11-character
//                   `PlaceID` and CR LF, in the order of the places in the dictionary.
//   "kanaData<PP>"  (scrambled): one line per index record, in the same order: the place's
//                   full reading in half-width katakana (CP932 single bytes), the readings of
//                   its levels separated by one blank ("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ﾏﾙﾉｳﾁ"); a block's
//                   reading is its district's followed by the block number in ASCII digits
//                   ("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ﾏﾙﾉｳﾁ1"). Lines end with CR LF (or a line end given).
// Both are scrambled from offset 0.
//
// The half-width katakana helper turns the sample's full-width katakana (UTF-8) into CP932
// half-width katakana: voiced and semi-voiced kana become the base kana and "ﾞ" / "ﾟ", "ー"
// becomes "ｰ"; optionally the small kana are written large, as reading queries are folded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::size_t kKanaIndexRecordBytes = 13;

// "kanaIndex13", "kanaData13" for prefecture "13". Throws std::invalid_argument unless `pp` is
// two decimal digits.
std::string kanaIndexFileName(std::string_view pp);
std::string kanaDataFileName(std::string_view pp);

struct KanaRecord {
    std::string placeId;  // 11 characters
    std::string reading;  // CP932 half-width katakana (blanks, digits and hyphens allowed)
};

// The plain index: per record the ID and CR LF. Throws std::invalid_argument for an ID that is
// not 11 characters.
Bytes kanaIndexBytes(const std::vector<KanaRecord>& records);
// The plain data: per record its reading and `lineEnd`. Throws std::invalid_argument for a
// reading holding CR or LF.
Bytes kanaDataBytes(const std::vector<KanaRecord>& records, std::string_view lineEnd = "\r\n");

// Writes kanaIndex<PP> and kanaData<PP>, scrambled, into `folder` (ending with "/").
void writeKanaFiles(const std::string& folder, std::string_view pp,
                    const std::vector<KanaRecord>& records);

// The CP932 half-width katakana of a UTF-8 text of full-width katakana, hiragana, "ー", ASCII
// digits, "-" and blanks (the others are refused); the full-width blank becomes " ". With
// `largeSmallKana` the small kana (ァィゥェォッャュョ and their hiragana) are written as their
// large forms ("ｯ" -> "ﾂ"); "ヮ", "ヵ", "ヶ" have no small half-width form and are always
// "ﾜ", "ｶ", "ｹ".
// Throws std::invalid_argument for any other character.
std::string halfWidthKatakana(std::string_view utf8, bool largeSmallKana = false);

}  // namespace datakit
