// Telephone, prefix and postal-code lookups on lookup folders written by the fixture kit: every
// record of a sample of real places, neighbouring numbers, malformed and missing keys, missing
// and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Dlovndel/Dlovndel.h"
#include "datakit/lookup_files.h"
#include "platform/text.h"

namespace {

// Exercises Ovtel, Ovprfx and Ovpos against real files on disk: a test has the fixture kit build a
// folder from the sample or a changed copy of it, makes the calls, and compares status, count and
// raw record bytes with what the kit computes from the same data. Output memory is often filled
// with 0x55 beforehand, so that bytes written, cleared and left alone can be told apart. The
// temporary directory belongs to the folder object and goes with it, so lookups must run while
// that object is in scope.
class LookupFolder {
public:
    LookupFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dlovndel_XXXXXX").string();
        // mkdtemp replaces the six X of the pattern in place, so after the call the string holds
        // the name of the new directory. A null return leaves dir_ empty.
        dir_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // Removes the whole tree, including subfolders a test has made under it.
    ~LookupFolder() { std::filesystem::remove_all(dir_); }
    // A copy would share the directory, and the first destructor to run would delete it under the
    // other object.
    LookupFolder(const LookupFolder&) = delete;
    LookupFolder& operator=(const LookupFolder&) = delete;

    // The pointer belongs to dir_ and is valid as long as this object. The name carries no
    // trailing separator, so tests that pass it as it stands cover that form.
    const char* dir() const { return dir_.c_str(); }
    std::string path(std::string_view name) const { return dir_ + "/" + std::string(name); }
    // Opening for output truncates, so shorter bytes leave a shorter file. The unnamed stream is
    // closed at the end of the statement, so the data is on file before the next lookup opens it.
    void Write(std::string_view name, const datakit::Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened gives an empty vector, not an error, so callers check the size
    // before they index into the result.
    datakit::Bytes Read(std::string_view name) const {
        std::ifstream in(path(name), std::ios::binary);
        return datakit::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Remove(std::string_view name) const { std::filesystem::remove(path(name)); }

private:
    std::string dir_;
};

// The sample is shared and const. Tests that need other entries change a copy and build their
// folder from that.
const datakit::LookupSample& Sample() { return datakit::sampleLookupData(); }

// The record the fixture kit says the library gives for a code.
std::string Expected(std::string_view code, const datakit::LookupMaster& master = Sample().master) {
    // The result is right only for a folder built from the same master. Tests that replace just
    // the telephone list can keep the default argument.
    const datakit::Bytes b = datakit::lookupRecordOf(master, code);
    return std::string(b.begin(), b.end());
}

// Takes the whole struct, including the bytes behind a text's NUL, so two records compare equal
// only if the lookup has set those bytes as well.
std::string Bytes(const LookupRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Filled('\0') stands for a record the lookup cleared, Filled(0x55) for one it did not touch.
std::string Filled(char c) { return std::string(sizeof(LookupRecord), c); }

// "1234567" as "123-4567".
std::string PostalText(const std::string& key) { return key.substr(0, 3) + "-" + key.substr(3); }

// The other tests compare sizeof(LookupRecord) bytes with the kit's record, which is meaningful
// only while both have the same length.
TEST(LookupRecordLayout, MatchesTheFixtureKit) {
    EXPECT_EQ(sizeof(LookupRecord), datakit::kLookupRecordBytes);
}

// The second round caps the entries per block, so the same data needs more blocks: ten numbers at
// three per block take at least four. The answers must not depend on that split.
TEST(Telephone, EveryDirectoryNumberFindsItsRecord) {
    datakit::LookupFolderOptions many;
    many.tel.maxEntriesPerBlock = 3;
    many.master.maxNamesPerBlock = 2;
    many.master.maxRecordsPerBlock = 3;
    for (const auto& options : {datakit::LookupFolderOptions{}, many}) {
        LookupFolder folder;
        datakit::buildLookupFolder(folder.dir(), Sample(), options);
        // The two lists run in parallel: text i is the dialled form of entry i. The loop indexes
        // both, hence the size check before it.
        ASSERT_EQ(Sample().telTexts.size(), Sample().tel.size());
        ASSERT_FALSE(Sample().tel.empty());
        for (std::size_t i = 0; i < Sample().tel.size(); ++i) {
            LookupRecord r;
            // A byte the lookup forgets to set stays 0x55 and fails the comparison with the
            // expected record.
            std::memset(&r, 0x55, sizeof r);
            EXPECT_EQ(Ovtel(Sample().telTexts[i].c_str(), &r, folder.dir()), kLookupOk)
                << Sample().telTexts[i];
            EXPECT_EQ(Bytes(r), Expected(Sample().tel[i].code)) << Sample().telTexts[i];
        }
    }
}

// A lookup folder whose name ends in a character with second byte 0x5C, given without a
// separator and with either one: the files inside it are read.
TEST(Telephone, FolderEndingInASecondByte0x5C) {
    // In code page 932 the three names are 95 5C, 83 5C and 97 5C, and 5C alone is the backslash.
    // A check of just the last byte would see a separator that is not there and join the file name
    // straight to the folder name.
    LookupFolder root;
    for (const std::string name : {"表", "ソ", "予"}) {
        SCOPED_TRACE(name);
        const std::string folder = root.path(name);
        // The directory is created under its UTF-8 name while the calls get code page 932 bytes,
        // so the files are found only if the lookup converts the name.
        std::filesystem::create_directories(folder);
        datakit::buildLookupFolder(folder, Sample());
        const std::string cp932 = std::string(root.dir()) + "/" + plat::Utf8ToCp932(name).value();
        // The bare name needs a separator added; the other two already end in one.
        for (const std::string& given : {cp932, cp932 + "\\", cp932 + "/"}) {
            SCOPED_TRACE(given);
            LookupRecord r;
            ASSERT_EQ(Ovtel(Sample().telTexts[0].c_str(), &r, given.c_str()), kLookupOk);
            EXPECT_EQ(Bytes(r), Expected(Sample().tel[0].code));
        }
    }
}

// A small directory of three numbers in two areas, with records of the sample's master.
class Neighbours : public ::testing::TestWithParam<std::size_t> {
protected:
    // Runs again for each test and block size. A fatal failure here makes GoogleTest skip the test
    // body, so the bodies can index codes without a check.
    void SetUp() override {
        const auto& records = Sample().master.records;
        ASSERT_GE(records.size(), 3u);
        codes = {records[0].code, records[1].code, records[2].code};
        datakit::LookupFolderOptions options;
        // With a limit of 1 the neighbour of a number lies in another block, so the search has to
        // cross block borders; with 2, three entries still need two blocks or more.
        options.tel.maxEntriesPerBlock = GetParam();
        datakit::LookupSample sample = Sample();
        // Entries are the numbers without their leading 0, in ascending order: 03-1234-5678 is
        // 312345678. The master stays that of the sample, so Expected works without a second
        // argument.
        sample.tel = {{312345678, codes[0]}, {312345690, codes[1]}, {612340000, codes[2]}};
        datakit::buildLookupFolder(folder.dir(), sample, options);
    }

    // Returns status and bytes together so that one comparison covers both. Because of the 0x55
    // fill, a not-found result passes only if the lookup really cleared the record.
    std::pair<int, std::string> Lookup(const char* number) {
        LookupRecord r;
        std::memset(&r, 0x55, sizeof r);
        const int status = Ovtel(number, &r, folder.dir());
        return {status, Bytes(r)};
    }

    LookupFolder folder;
    std::vector<std::string> codes;
};

// The next greater entry is preferred over the closer one: 312345680 is 2 above the first entry
// and 10 below the second, yet gives the second. For 312349999 the next entry is 612340000 in
// another area, so the search falls back to 312345690. With no entry of the area on either side,
// as for 412340000, nothing is found.
TEST_P(Neighbours, ANumberBetweenEntriesOfItsAreaGivesANeighbour) {
    struct Case {
        const char* number;
        int status;
        int code;  // -1: the record stays empty
    } const cases[] = {
        {"03-1234-5678", kLookupOk, 0},
        {"03-1234-5680", kLookupApproximate, 1},  // the next entry is of the same area
        {"03-1234-9999", kLookupApproximate, 1},  // the next is not, the previous is
        {"03-1234-0000", kLookupApproximate, 0},  // below every entry, the first of its area
        {"02-1234-0000", kLookupNotFound, -1},    // below every entry, another area
        {"04-1234-0000", kLookupNotFound, -1},    // between two areas
        {"06-1234-0000", kLookupOk, 2},
        {"06-1234-9999", kLookupApproximate, 2},  // above every entry
        {"07-0000-0000", kLookupNotFound, -1},
    };
    for (const Case& c : cases) {
        const auto [status, record] = Lookup(c.number);
        EXPECT_EQ(status, c.status) << c.number;
        // Index -1 must not reach codes, so the conversion to size_t happens only on the other
        // branch.
        EXPECT_EQ(record,
                  c.code < 0 ? Filled('\0') : Expected(codes[static_cast<std::size_t>(c.code)]))
            << c.number;
    }
}

// The calls share one folder and process, so a result kept from the previous lookup would show.
// The order goes from approximate to exact in the same area, then to not found, then to another
// area.
TEST_P(Neighbours, TwoLookupsInARow) {
    EXPECT_EQ(Lookup("03-1234-9999"), std::make_pair(kLookupApproximate, Expected(codes[1])));
    EXPECT_EQ(Lookup("03-1234-5678"), std::make_pair(kLookupOk, Expected(codes[0])));
    EXPECT_EQ(Lookup("04-1234-0000"), std::make_pair(kLookupNotFound, Filled('\0')));
    EXPECT_EQ(Lookup("06-1234-0000"), std::make_pair(kLookupOk, Expected(codes[2])));
}

// Runs both tests above once per entry limit, six runs in all.
INSTANTIATE_TEST_SUITE_P(EntriesPerBlock, Neighbours, ::testing::Values(0u, 1u, 2u));

TEST(Telephone, NumberTexts) {
    const auto& records = Sample().master.records;
    LookupFolder folder;
    datakit::LookupSample sample = Sample();
    // The kit supplies the entry's number because this form is shortened: 06-6123-4567 and
    // 06-123-4567 both come down to 61234567, so one entry answers both texts.
    const auto osaka = datakit::telSignificantNumber("06-6123-4567");
    ASSERT_TRUE(osaka.has_value());
    sample.tel = {{312345678, records[0].code}, {*osaka, records[1].code}};
    datakit::buildLookupFolder(folder.dir(), sample);
    // Two cases sit on the 16-character limit. "03-1234-5678 ext" is exactly 16 long and keeps its
    // ten digits, while the first 16 characters of the spaced text hold just 031234.
    struct Case {
        const char* number;
        int status;
    } const cases[] = {
        {"0312345678", kLookupOk},
        {"03-1234-5678", kLookupOk},
        {"(03) 1234-5678", kLookupOk},
        {"03-1234-5678 ext", kLookupOk},
        {"3-1234-5678", kLookupNotFound},    // no leading 0
        {"312345678", kLookupNotFound},      // no leading 0
        {"03-1234-56789", kLookupNotFound},  // 11 digits
        {"03-1234-567", kLookupNotFound},    // 9 digits: all nine are the number
        {"", kLookupNotFound},
        {"06-6123-4567", kLookupOk},  // 0, 6, 6 loses its second 6
        {"06-123-4567", kLookupOk},
        // Only the first 16 characters count: the last digit lies beyond them.
        {"0 3 - 1 2 3 4 - 5 6 7 8", kLookupNotFound},
    };
    for (const Case& c : cases) {
        LookupRecord r;
        EXPECT_EQ(Ovtel(c.number, &r, folder.dir()), c.status) << c.number;
    }
    LookupRecord r;
    // A null number or a null record gives the ordinary not-found status, even though the folder
    // and its files are in order.
    EXPECT_EQ(Ovtel(nullptr, &r, folder.dir()), kLookupNotFound);
    EXPECT_EQ(Ovtel("03-1234-5678", nullptr, folder.dir()), kLookupNotFound);
}

// Ovprfx and Ovpos over the sample's keys.
struct CodeCase {
    const char* name;
    // Both exports share this signature: key text, count that goes in as capacity and comes back
    // as total, output records, folder.
    int (*call)(const char*, int*, LookupRecord*, const char*);
    // A function instead of the list itself, so the sample is fetched when a test body asks for it
    // and not while the cases are being set up.
    const std::vector<datakit::CodeListEntry>& (*entries)();
    // Turns a stored key into the text handed to the call.
    std::string (*text)(const std::string&);
};

const std::vector<datakit::CodeListEntry>& Prefixes() { return Sample().prefixes; }
const std::vector<datakit::CodeListEntry>& Postal() { return Sample().postal; }
std::string Same(const std::string& key) { return key; }

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CodeCase. Without it, messages would show the struct's raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class CodeLookup : public ::testing::TestWithParam<CodeCase> {};

// Follows the two-step use of the calls: ask for the total first, then allocate and fetch. Blocks
// limited to two records must give the same result as the default size.
TEST_P(CodeLookup, EveryKeyGivesTheRecordsOfItsCodes) {
    const CodeCase& c = GetParam();
    datakit::LookupFolderOptions small;
    small.codes.maxRecordsPerBlock = 2;
    for (const auto& options : {datakit::LookupFolderOptions{}, small}) {
        LookupFolder folder;
        datakit::buildLookupFolder(folder.dir(), Sample(), options);
        ASSERT_FALSE(c.entries().empty());
        for (const auto& e : c.entries()) {
            const std::string text = c.text(e.key);
            int count = 0;
            // With a count of 0 and no output array the call reports just how many records the key
            // has.
            ASSERT_EQ(c.call(text.c_str(), &count, nullptr, folder.dir()), kLookupOk) << text;
            ASSERT_EQ(count, static_cast<int>(e.codes.size())) << text;
            // One record more than the key needs. The spare keeps its 0x55 bytes unless the call
            // writes past the capacity it was given.
            std::vector<LookupRecord> out(e.codes.size() + 1);
            std::memset(out.data(), 0x55, out.size() * sizeof(LookupRecord));
            count = static_cast<int>(e.codes.size());
            ASSERT_EQ(c.call(text.c_str(), &count, out.data(), folder.dir()), kLookupOk) << text;
            EXPECT_EQ(count, static_cast<int>(e.codes.size()));
            // Records come in the order of the codes in the key's entry, so they are compared
            // position by position.
            for (std::size_t i = 0; i < e.codes.size(); ++i)
                EXPECT_EQ(Bytes(out[i]), Expected(e.codes[i])) << text;
            EXPECT_EQ(Bytes(out.back()), Filled(0x55)) << text;
        }
    }
}

// For a key of three codes and a capacity of 1, the call fills out[0], leaves out[1] alone and
// sets count to 3. A caller can thus tell that its array was too small.
TEST_P(CodeLookup, TheCountIsTheCapacityAndTheTotalIsReported) {
    const CodeCase& c = GetParam();
    LookupFolder folder;
    datakit::buildLookupFolder(folder.dir(), Sample());
    // Points into the sample's own list, which outlives the loop. If several keys qualify, the
    // last one is used.
    const datakit::CodeListEntry* several = nullptr;
    for (const auto& e : c.entries())
        if (e.codes.size() >= 2) several = &e;
    ASSERT_NE(several, nullptr) << "the sample needs a key of two codes or more";
    LookupRecord out[2];
    std::memset(out, 0x55, sizeof out);
    int count = 1;
    ASSERT_EQ(c.call(c.text(several->key).c_str(), &count, out, folder.dir()), kLookupOk);
    EXPECT_EQ(count, static_cast<int>(several->codes.size()));
    EXPECT_EQ(Bytes(out[0]), Expected(several->codes[0]));
    EXPECT_EQ(Bytes(out[1]), Filled(0x55));
    // A negative count asks for the number only.
    count = -4;
    ASSERT_EQ(c.call(c.text(several->key).c_str(), &count, out, folder.dir()), kLookupOk);
    EXPECT_EQ(count, static_cast<int>(several->codes.size()));
    // Without a count there is neither a capacity nor a place for the total, so even a known key
    // is refused.
    EXPECT_EQ(c.call(c.text(several->key).c_str(), nullptr, out, folder.dir()), kLookupNotFound);
}

// The last argument names the runs after the case. GoogleTest requires such names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Indexes, CodeLookup,
                         ::testing::Values(CodeCase{"prefix", Ovprfx, Prefixes, Same},
                                           CodeCase{"postal", Ovpos, Postal, PostalText}),
                         [](const auto& info) { return std::string(info.param.name); });

// Town texts whose full-width digits and chome ending outgrow the record's field are cut at a
// character boundary. The fixture kit writes no such text, so one is patched into a record
// block of the master file (blocks start at multiples of 2,048 bytes and are scrambled each on
// its own).
TEST(MasterRecords, LongTownTextsAreCutAtACharacterBoundary) {
    datakit::LookupSample sample = Sample();
    ASSERT_FALSE(sample.master.records.empty());
    datakit::LookupMasterRecord r = sample.master.records.front();
    // Gives the copied record a code of its own: 13101001 would become 13101999.
    r.code = r.code.substr(0, 5) + "999";
    const std::string digits = "123456789012345678901234";  // 48 bytes once full-width
    r.townUtf8 = digits;
    r.chome = false;
    sample.master.records.push_back(r);
    // Replaces the whole prefix list, so this key leads to the new record and to nothing else.
    sample.prefixes = {{"099999", {r.code}}};
    datakit::LookupFolderOptions options;
    options.master.maxRecordsPerBlock = 1;  // the record ends its block: a NUL follows its ","
    LookupFolder folder, plainFolder;
    // The same data is written twice, scrambled for the lookup and plain for finding the text. An
    // offset in one file holds in the other because scrambling changes bytes but not positions.
    datakit::buildLookupFolder(folder.dir(), sample, options);
    options.master.scramble = false;
    datakit::buildLookupFolder(plainFolder.dir(), sample, options);

    const datakit::Bytes plain = plainFolder.Read(datakit::kLookupMasterFile);
    const std::string text(plain.begin(), plain.end());
    // The comma ties the match to the end of the town field, which is where the patch goes.
    const std::size_t at = text.find(digits + ",");
    ASSERT_NE(at, std::string::npos);
    datakit::Bytes master = folder.Read(datakit::kLookupMasterFile);
    ASSERT_EQ(master.size(), plain.size());
    // Integer division rounds down to the start of the block: offset 5,000 lies in block 2, which
    // starts at 4,096.
    const std::size_t unit = at / datakit::kMasterBlockBytes * datakit::kMasterBlockBytes;
    // The last block may be shorter than the rest, so the length is cut at the end of the file.
    const std::size_t unitBytes = std::min(datakit::kMasterBlockBytes, master.size() - unit);
    // Scrambling is its own inverse, so the same call restores the plain bytes; the comparison
    // with the plain file confirms that for this block before it is changed.
    datakit::scrambleLookupUnit(master.data() + unit, unitBytes);  // now plain
    ASSERT_TRUE(std::equal(master.begin() + static_cast<std::ptrdiff_t>(unit),
                           master.begin() + static_cast<std::ptrdiff_t>(unit + unitBytes),
                           plain.begin() + static_cast<std::ptrdiff_t>(unit)));
    // "...1234," NUL becomes "...12345-": 25 digits and a chome, 54 bytes to show.
    const std::size_t comma = at + digits.size();
    ASSERT_EQ(master[comma + 1], 0);
    // Two bytes are overwritten and none inserted, so the file keeps its length and everything
    // behind the patch keeps its place.
    master[comma] = '5';
    master[comma + 1] = '-';
    // The byte after the new "-" must still belong to this block, as blocks are scrambled
    // separately.
    ASSERT_LT(comma + 2, unit + unitBytes);
    // The lookup expects scrambled blocks, so the patched one is scrambled again before it is
    // written.
    datakit::scrambleLookupUnit(master.data() + unit, unitBytes);
    folder.Write(datakit::kLookupMasterFile, master);

    LookupRecord out;
    int count = 1;
    ASSERT_EQ(Ovprfx("099999", &count, &out, folder.dir()), kLookupOk);
    ASSERT_EQ(count, 1);
    // 25 full-width digits and "丁": "目" would need bytes 53 and 54.
    std::string expected;
    // Full-width digits in code page 932 run from 82 4F for 0 to 82 58 for 9, so '5' becomes 82
    // 54.
    for (char c : digits + "5") {
        expected += '\x82';
        expected += static_cast<char>(0x4F + (c - '0'));
    }
    expected += "\x92\x9A";  // 丁
    // Converting to a string stops at the first NUL, so the bytes behind the text need checks of
    // their own. The text takes 25 x 2 + 2 = 52 bytes, which makes index 52 the first one after
    // it.
    EXPECT_EQ(std::string(out.town), expected);
    EXPECT_EQ(out.town[52], '\0');
    EXPECT_EQ(out.town[53], '\0');
}

// The keys fail in two ways, by a wrong number of digits or by a well-formed value that is not in
// the index. Both give the same status and a count of 0.
TEST(CodeKeys, MalformedAndUnknownKeys) {
    LookupFolder folder;
    datakit::buildLookupFolder(folder.dir(), Sample());
    struct Case {
        int (*call)(const char*, int*, LookupRecord*, const char*);
        const char* key;
    } const cases[] = {
        {Ovprfx, "0312"},                                              // 4 digits
        {Ovprfx, "0312345"},                                           // 7 digits
        {Ovprfx, "00000"},                                             // value 0
        {Ovprfx, "00001"},                                             // below every key
        {Ovprfx, "999999"},                                            // above every key
        {Ovprfx, nullptr},   {Ovpos, "123456"},  {Ovpos, "12345678"},  // 8 digits
        {Ovpos, "0000000"},  {Ovpos, "0000001"}, {Ovpos, "9999999"},  {Ovpos, ""},
    };
    for (const Case& c : cases) {
        int count = 0;
        EXPECT_EQ(c.call(c.key, &count, nullptr, folder.dir()), kLookupNotFound)
            << (c.key ? c.key : "null");
        EXPECT_EQ(count, 0);
    }
}

// An index file matters only to its own call, while the master matters to all three. Comparing
// truth values checks both directions: without the prefix file Ovprfx must report it missing, and
// the other two must not.
TEST(Files, MissingFiles) {
    const std::string tel = Sample().telTexts.at(0);
    const std::string prefix = Sample().prefixes.at(0).key;
    const std::string postal = Sample().postal.at(0).key;
    for (std::string_view missing : {datakit::kLookupMasterFile, datakit::kLookupTelFile,
                                     datakit::kLookupPrefixFile, datakit::kLookupPostalFile}) {
        LookupFolder folder;
        datakit::buildLookupFolder(folder.dir(), Sample());
        folder.Remove(missing);
        const bool master = missing == datakit::kLookupMasterFile;
        LookupRecord r;
        int count = 0;
        EXPECT_EQ(Ovtel(tel.c_str(), &r, folder.dir()) == kLookupMissingFile,
                  master || missing == datakit::kLookupTelFile)
            << missing;
        // No records are requested here, yet a missing master is still reported.
        EXPECT_EQ(Ovprfx(prefix.c_str(), &count, nullptr, folder.dir()) == kLookupMissingFile,
                  master || missing == datakit::kLookupPrefixFile)
            << missing;
        EXPECT_EQ(Ovpos(postal.c_str(), &count, nullptr, folder.dir()) == kLookupMissingFile,
                  master || missing == datakit::kLookupPostalFile)
            << missing;
    }
    LookupRecord r;
    // A folder that does not exist gives the same status as a missing file.
    EXPECT_EQ(Ovtel(tel.c_str(), &r, "/nonexistent/folder"), kLookupMissingFile);
}

TEST(Files, FolderForms) {
    LookupFolder folder;
    datakit::buildLookupFolder(folder.dir(), Sample());
    const std::string tel = Sample().telTexts.at(0);
    const std::string expected = Expected(Sample().tel.at(0).code);
    // A backslash counts as a separator too, although the file system here does not treat it as
    // one.
    for (const std::string& dir :
         {std::string(folder.dir()) + "/", std::string(folder.dir()) + "\\"}) {
        LookupRecord r;
        EXPECT_EQ(Ovtel(tel.c_str(), &r, dir.c_str()), kLookupOk) << dir;
        EXPECT_EQ(Bytes(r), expected);
    }
    // No folder: the current one.
    const auto here = std::filesystem::current_path();
    // The current directory is shared by the whole process. It is restored before the results are
    // checked and before the folder is deleted, so later tests do not start in a removed
    // directory.
    std::filesystem::current_path(folder.dir());
    LookupRecord r1, r2;
    const int s1 = Ovtel(tel.c_str(), &r1, nullptr);
    const int s2 = Ovtel(tel.c_str(), &r2, "");
    std::filesystem::current_path(here);
    EXPECT_EQ(s1, kLookupOk);
    EXPECT_EQ(s2, kLookupOk);
    EXPECT_EQ(Bytes(r1), expected);
}

// A cut index file breaks just the call that reads it, with that file's own read error. A cut
// master breaks all three calls with one common status.
TEST(Files, CutFilesGiveReadErrors) {
    const std::string tel = Sample().telTexts.at(0);
    const std::string prefix = Sample().prefixes.at(0).key;
    const std::string postal = Sample().postal.at(0).key;
    struct Case {
        std::string_view file;
        std::size_t keep;
        int tel, prefix, postal;
    } const cases[] = {
        {datakit::kLookupTelFile, 11, kLookupTelRead, kLookupOk, kLookupOk},
        {datakit::kLookupPrefixFile, 7, kLookupOk, kLookupPrefixRead, kLookupOk},
        {datakit::kLookupPostalFile, 7, kLookupOk, kLookupOk, kLookupPostalRead},
        {datakit::kLookupMasterFile, 15, kLookupMasterRead, kLookupMasterRead, kLookupMasterRead},
    };
    for (const Case& c : cases) {
        LookupFolder folder;
        datakit::buildLookupFolder(folder.dir(), Sample());
        datakit::Bytes bytes = folder.Read(c.file);
        bytes.resize(c.keep);
        folder.Write(c.file, bytes);
        LookupRecord r;
        std::memset(&r, 0x55, sizeof r);
        EXPECT_EQ(Ovtel(tel.c_str(), &r, folder.dir()), c.tel) << c.file;
        // After a read error the record must be cleared, not left with the 0x55 fill or half a
        // result.
        if (c.tel != kLookupOk) {
            EXPECT_EQ(Bytes(r), Filled('\0')) << c.file;
        }
        // The array holds one record, so the capacity is 1 even if the key has more codes.
        int count = 1;
        LookupRecord out[1];
        EXPECT_EQ(Ovprfx(prefix.c_str(), &count, out, folder.dir()), c.prefix) << c.file;
        // The previous call may have replaced count with a total, so the capacity is set again.
        count = 1;
        // The postal key is passed without its hyphen here; the call accepts both forms.
        EXPECT_EQ(Ovpos(postal.c_str(), &count, out, folder.dir()), c.postal) << c.file;
    }
}

// The lookup undoes a scrambling that was not applied and so works on garbage. Whether it notices
// depends on the bytes, so two statuses are allowed, but the right record must not come out.
TEST(Files, AMasterFileThatIsNotScrambledFindsNoRecord) {
    LookupFolder folder;
    datakit::LookupFolderOptions plain;
    plain.master.scramble = false;
    datakit::buildLookupFolder(folder.dir(), Sample(), plain);
    LookupRecord r;
    const int status = Ovtel(Sample().telTexts.at(0).c_str(), &r, folder.dir());
    EXPECT_TRUE(status == kLookupOk || status == kLookupMasterRead) << status;
    EXPECT_NE(Bytes(r), Expected(Sample().tel.at(0).code));
}

// Damaged bytes anywhere in any file: every lookup ends with a status and reads nothing outside
// its files (the sanitizer builds check the second).
TEST(Files, DamagedFilesNeverBreakALookup) {
    LookupFolder clean;
    datakit::LookupFolderOptions options;
    options.tel.maxEntriesPerBlock = 4;
    datakit::buildLookupFolder(clean.dir(), Sample(), options);
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    for (std::string_view file : {datakit::kLookupTelFile, datakit::kLookupPrefixFile,
                                  datakit::kLookupPostalFile, datakit::kLookupMasterFile}) {
        const datakit::Bytes original = clean.Read(file);
        ASSERT_FALSE(original.empty());
        for (int round = 0; round < 60; ++round) {
            // A fresh folder per round keeps the damage from adding up; just the file under test
            // differs from the intact set.
            LookupFolder folder;
            datakit::buildLookupFolder(folder.dir(), Sample(), options);
            datakit::Bytes bytes = original;
            // Overwrites one to eight bytes: round 0 changes one, round 7 eight, round 8 one
            // again. Positions may repeat.
            for (int k = 0; k < 1 + round % 8; ++k)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
            folder.Write(file, bytes);
            for (std::size_t i = 0; i < Sample().tel.size(); i += 3) {
                LookupRecord r;
                const int s = Ovtel(Sample().telTexts[i].c_str(), &r, folder.dir());
                // Damage may change the answer, so the statuses a readable folder can lead to are
                // all accepted; a missing-file status is not.
                EXPECT_TRUE(s == kLookupOk || s == kLookupApproximate || s == kLookupNotFound ||
                            s == kLookupTelRead || s == kLookupMasterRead)
                    << s;
                // Both texts must stay terminated inside their fields, whatever the damaged bytes
                // contain.
                EXPECT_EQ(r.name[41], '\0');
                EXPECT_EQ(r.town[53], '\0');
            }
            for (const auto& e : Sample().prefixes) {
                std::vector<LookupRecord> out(e.codes.size());
                int count = static_cast<int>(out.size());
                Ovprfx(e.key.c_str(), &count, out.data(), folder.dir());
                // A damaged list may report a wrong total, but not more than 1,024.
                EXPECT_LE(count, 4096 / 4);
            }
            for (const auto& e : Sample().postal) {
                std::vector<LookupRecord> out(e.codes.size());
                int count = static_cast<int>(out.size());
                // The result is not checked. The array has exactly the capacity passed in, so a
                // write beyond it shows in the sanitizer builds.
                Ovpos(e.key.c_str(), &count, out.data(), folder.dir());
            }
        }
    }
}

}  // namespace
