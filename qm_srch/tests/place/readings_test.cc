// Place readings from small hand-written reading files: one reading with the district rule,
// the line ends of the data file, and the readings of row lists.
#include "readings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../address/ash_fixture.h"
#include "datakit/search_scramble.h"
#include "qm_srch/place.h"

namespace {

// Index records of prefecture 13 and their readings (ASCII stands for half-width kana).
const std::vector<std::pair<std::string, std::string>> kRecords = {
    {"13000000000", "TOKYO TO"},
    {"13101000000", "TOKYO CHIYODA"},
    {"13101001001", "TOKYO CHIYODA MARU1"},  // district 13101001000 has no record of its own
    {"13101001002", "TOKYO CHIYODA MARU2"},
    {"13101002000", "TOKYO CHIYODA KASUMI"},
    {"13101002001", "TOKYO CHIYODA KASUMI1-2"},
    {"13101003001", "123"},
};

class ReadingFolder : public AshFolder {
public:
    // The data file's lines end with `ends[k % ends.size()]`.
    explicit ReadingFolder(std::vector<std::string> ends = {"\r\n"}) {
        std::string index, data;
        for (std::size_t k = 0; k < kRecords.size(); ++k) {
            index += kRecords[k].first + "\r\n";
            data += kRecords[k].second + ends[k % ends.size()];
        }
        datakit::writeScrambledFile(path("kanaIndex13"), index);
        datakit::writeScrambledFile(path("kanaData13"), data);
        Use();
    }
};

std::string Kana(const char* id, int expect = 0) {
    char out[1000] = "untouched";
    EXPECT_EQ(VandelPlaceID2PlaceKana(id, out), expect) << id;
    return out;
}

struct Rows {
    std::vector<PlaceIdRow> rows;
    explicit Rows(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            PlaceIdRow r{};
            std::memcpy(r.id, id, 11);
            rows.push_back(r);
        }
        rows.push_back(PlaceIdRow{});
    }
    std::string id(std::size_t i) const { return std::string(rows[i].id, 11); }
};

std::string Info(Rows& rows, int expect = 0) {
    PlaceIdRow* p = rows.rows.data();
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(VandelPlaceID2Info(&p, &text), expect);
    if (!text) return "(null)";
    std::string s = text;
    EXPECT_EQ(VandelCharFree(text), 0);
    return s;
}

}  // namespace

TEST(PlaceReadings, OneReading) {
    ReadingFolder folder;
    EXPECT_EQ(Kana("13000000000"), "TOKYOTO");  // record 0: the first line, whole, no blanks
    EXPECT_EQ(Kana("13101001002"), "TOKYOCHIYODAMARU2");
    // District ids: the district's first record, without a trailing block number.
    EXPECT_EQ(Kana("13101001000"), "TOKYOCHIYODAMARU");
    EXPECT_EQ(Kana("13101002000"), "TOKYOCHIYODAKASUMI");
    EXPECT_EQ(Kana("13101003000"), "1");  // a reading of digits keeps its first byte
    // Not in the index; no files for the prefecture; not a place id.
    EXPECT_EQ(Kana("13101009000", 1), "untouched");
    EXPECT_EQ(Kana("14101001000", -1), "untouched");
    EXPECT_EQ(Kana("1x101001000", -1), "untouched");
    EXPECT_EQ(Kana("1310100100", -1), "untouched");
}

TEST(PlaceReadings, DataLinesEndWithCrLfOrEither) {
    for (const auto& ends :
         std::vector<std::vector<std::string>>{{"\n"}, {"\r"}, {"\r\n", "\n", "\r"}}) {
        ReadingFolder folder(ends);
        EXPECT_EQ(Kana("13101002000"), "TOKYOCHIYODAKASUMI");
        EXPECT_EQ(Kana("13101003001"), "123");
        EXPECT_EQ(Kana("13000000000"), "TOKYOTO");
    }
}

TEST(PlaceReadings, DropBlockNumber) {
    for (const auto& [in, out] :
         std::vector<std::pair<std::string, std::string>>{{"MARU1-2", "MARU"},
                                                          {"MARU-12", "MARU"},
                                                          {"123", "1"},
                                                          {"-", "-"},
                                                          {"MARU", "MARU"},
                                                          {"", ""}}) {
        std::string s = in;
        qmsrch::DropBlockNumber(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(PlaceReadings, RowLists) {
    ReadingFolder folder;
    Rows rows{"13101000000", "13101001001", "13101002001"};
    EXPECT_EQ(Info(rows), "TOKYO CHIYODA\r\nTOKYO CHIYODA MARU1\r\nTOKYO CHIYODA KASUMI1-2\r\n");
    EXPECT_EQ(rows.rows[0].line, 1u);
    EXPECT_EQ(rows.rows[1].line, 2u);
    EXPECT_EQ(rows.rows[2].line, 5u);

    // A row that is not in the index ends the matching.
    Rows missing{"13000000000", "13101009001", "13101002001"};
    EXPECT_EQ(Info(missing), "TOKYO TO\r\n");
    EXPECT_EQ(missing.rows[2].line, 0u);

    // No row found: no text; no index: -1.
    Rows none{"13999000000"};
    EXPECT_EQ(Info(none), "(null)");
    Rows other{"14101000000"};
    EXPECT_EQ(Info(other, -1), "(null)");
}

TEST(PlaceReadings, RowListsInDistrictMode) {
    ReadingFolder folder;
    // The first row is a district id: its first record stands for it, with the block number
    // blanked and the block group of the row set back to "000".
    Rows rows{"13101001000", "13101002000"};
    EXPECT_EQ(Info(rows), "TOKYO CHIYODA MARU \r\nTOKYO CHIYODA KASUMI\r\n");
    EXPECT_EQ(rows.id(0), "13101001000");
    EXPECT_EQ(rows.rows[0].line, 2u);
    EXPECT_EQ(rows.id(1), "13101002000");
    EXPECT_EQ(rows.rows[1].line, 4u);

    // A second row of the same district is not matched by the next record of that district.
    Rows twice{"13101001000", "13101001000"};
    EXPECT_EQ(Info(twice), "TOKYO CHIYODA MARU \r\n");
}
