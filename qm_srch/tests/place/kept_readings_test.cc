// The readings the address text search's check compares, kept between searches: a search
// compares the readings its files hold when it runs, after they were replaced, whether they had
// settled when they were read (their readings kept between searches) or not.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../list/list_fixture.h"
#include "datakit/search_scramble.h"
#include "kept_readings.h"

namespace {

datakit::Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return datakit::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces every `from` in the plain text of a reading data file by `to` (of the same length).
void ReplaceReading(const std::string& path, const std::string& from, const std::string& to) {
    datakit::Bytes plain = datakit::descrambleBytes(ReadBytes(path));
    std::string text(plain.begin(), plain.end());
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    datakit::writeScrambledFile(path, datakit::Bytes(text.begin(), text.end()));
}

TEST(KeptReadings, ASearchComparesTheReadingsTheFilesHoldWhenItRuns) {
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "files settled when read" : "files just written");
        SampleListFolder folder;
        // Settled: a clock far after the files' times, so their readings are kept between
        // searches. Otherwise the wall clock: the files were written just now.
        const KeptReadingsClockScope clock(settled);
        const std::string house = "東京都千代田区丸の内１丁目９番地１号";
        const std::string text = Sj("ﾏﾙﾉｳﾁ 1-9-1");
        ASSERT_EQ(CreateStrSearchAddrList(text.c_str()), 1);
        EXPECT_EQ(StrNames(), std::vector<std::string>{house});
        // The district's reading replaced: the text no longer names the house by its reading.
        const std::string data = folder.dir() + "kanaData13";
        ReplaceReading(data, Sj("ﾏﾙﾉｳﾁ"), Sj("ｿﾄﾎﾞﾘ"));
        CreateStrSearchAddrList(text.c_str());
        for (const std::string& name : StrNames()) EXPECT_NE(name, house);
        // And back.
        ReplaceReading(data, Sj("ｿﾄﾎﾞﾘ"), Sj("ﾏﾙﾉｳﾁ"));
        ASSERT_EQ(CreateStrSearchAddrList(text.c_str()), 1);
        EXPECT_EQ(StrNames(), std::vector<std::string>{house});
    }
}

// Each prefecture's files are looked at by the first search that compares one of its readings:
// searches of another prefecture in between do not hide a change.
TEST(KeptReadings, AChangeIsSeenAfterSearchesOfAnotherPrefecture) {
    SampleListFolder folder;
    const KeptReadingsClockScope clock;
    const std::string minato = "神奈川県横浜市西区みなとみらい２丁目２番地１号";
    const std::string maru = "東京都千代田区丸の内１丁目９番地１号";
    const std::string minatoText = Sj("ﾐﾅﾄﾐﾗｲ 2-2-1"), maruText = Sj("ﾏﾙﾉｳﾁ 1-9-1");
    ASSERT_EQ(CreateStrSearchAddrList(minatoText.c_str()), 1);
    EXPECT_EQ(StrNames(), std::vector<std::string>{minato});
    ASSERT_EQ(CreateStrSearchAddrList(maruText.c_str()), 1);
    EXPECT_EQ(StrNames(), std::vector<std::string>{maru});
    const std::string data = folder.dir() + "kanaData14";
    ReplaceReading(data, Sj("ﾐﾅﾄﾐﾗｲ"), Sj("ｿﾄﾎﾞﾘｶ"));
    ASSERT_EQ(CreateStrSearchAddrList(maruText.c_str()), 1);
    EXPECT_EQ(StrNames(), std::vector<std::string>{maru});
    CreateStrSearchAddrList(minatoText.c_str());
    for (const std::string& name : StrNames()) EXPECT_NE(name, minato);
    ReplaceReading(data, Sj("ｿﾄﾎﾞﾘｶ"), Sj("ﾐﾅﾄﾐﾗｲ"));
    ASSERT_EQ(CreateStrSearchAddrList(maruText.c_str()), 1);
    ASSERT_EQ(CreateStrSearchAddrList(minatoText.c_str()), 1);
    EXPECT_EQ(StrNames(), std::vector<std::string>{minato});
}

}  // namespace
