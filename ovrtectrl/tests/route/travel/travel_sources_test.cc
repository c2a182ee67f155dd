// The travel-time sources: the mesh index and row ranges, the statistics of a day by its day
// type and month, the forecast segment named by the segment list with its time, and what a
// missing setting or damaged file gives.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "datakit/vics_forecast.h"
#include "travel/travel_sources.h"
#include "travel_fixture.h"

namespace {

using travelfix::At;

class TravelSources : public travelfix::TravelData {
protected:
    // Statistics rows whose first slot tells the files apart.
    static std::vector<std::vector<std::uint16_t>> Marked(std::uint16_t mark, std::size_t rows = 1) {
        std::vector<std::vector<std::uint16_t>> out(rows, std::vector<std::uint16_t>(datakit::kStatisticsSlots, 7));
        out[0][0] = mark;
        return out;
    }
    static std::uint16_t First(const rte::TravelTimeSource* s) {
        return static_cast<std::uint16_t>(s->data[0] | s->data[1] << 8);
    }
    static datakit::TravelIndex Index() {
        return datakit::assignTravelRows({{0x0102, {2, 0, 3, 0}}, {0x0305, {0, 1, 0, 4}}});
    }
};

TEST_F(TravelSources, MeshIndexAndRowRangesAreTheirFilesWholeWithoutSeparatorTrouble) {
    const datakit::TravelIndex index = Index();
    datakit::writeMeshIndex(Folder(), index);
    datakit::writeRowRanges(Folder(), index);
    const datakit::Bytes meshes = datakit::buildMeshIndexFile(index);
    const datakit::Bytes ranges = datakit::buildRowRangeFile(index);
    // The engine's setting ends in "\"; a setting ending in "/" or in nothing names the same files.
    for (const std::string& folder : {Folder(), Folder() + "/", Folder() + "\\"}) {
        rte::RteSetEnvTable(folder.c_str());
        for (std::uint32_t kind : {rte::kTtMeshIndex, rte::kTtMeshRanges}) {
            rte::TravelTimeSource* s = rte::tt_source_open(kind, At(year_, 3, 1));
            ASSERT_NE(s, nullptr) << folder << " " << kind;
            const datakit::Bytes& want = kind == rte::kTtMeshIndex ? meshes : ranges;
            EXPECT_EQ(s->kind, kind);
            EXPECT_EQ(s->time, 0);
            EXPECT_NE(s->descriptor, -1);
            ASSERT_EQ(s->size, want.size());
            EXPECT_EQ(std::memcmp(s->data, want.data(), want.size()), 0);
            rte::tt_source_close(s);
        }
    }
    EXPECT_EQ(ranges.size(), 2 * rte::kMeshRangeBytes);
}

TEST_F(TravelSources, EveryOpenHasItsOwnCopyAndEveryCloseGivesItsMappingBack) {
    datakit::writeMeshIndex(Folder(), Index());
    rte::TravelTimeSource* a = rte::tt_source_open(rte::kTtMeshIndex, 0);
    rte::TravelTimeSource* b = rte::tt_source_open(rte::kTtMeshIndex, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->descriptor, b->descriptor);
    EXPECT_NE(a->data, b->data);
    EXPECT_EQ(std::memcmp(a->data, b->data, a->size), 0);
    rte::tt_source_close(a);
    rte::tt_source_close(b);
    rte::tt_source_close(nullptr);
    // Far more opens than the mapping table has slots: each close frees its slot.
    for (int i = 0; i < 3 * rte::kMapSlots; ++i) {
        rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtMeshIndex, 0);
        ASSERT_NE(s, nullptr) << i;
        rte::tt_source_close(s);
    }
}

TEST_F(TravelSources, StatisticsAreChosenByTheDayTypeAndMonthOfTheDay) {
    // A Saturday in March, a weekday of the same week, and a public holiday on a Monday.
    int saturday = 1;
    while (travelfix::WeekDay(year_, 3, saturday) != 6) ++saturday;
    const int wednesday = saturday - 3 > 0 ? saturday - 3 : saturday + 4;
    ASSERT_FALSE(travelfix::IsHoliday(year_, 3, wednesday));
    datakit::MonthDay monday{};
    for (const datakit::MonthDay& h : datakit::japaneseHolidays(year_))
        if (travelfix::WeekDay(year_, h.month, h.day) == 1) {
            monday = h;
            break;
        }
    ASSERT_NE(monday.month, 0);

    datakit::writeStatistics(Folder(), year_, 3, 0, Marked(100));
    datakit::writeStatistics(Folder(), year_, 3, 1, Marked(101, 2));
    datakit::writeStatistics(Folder(), year_, 3, 2, Marked(102));
    datakit::writeStatistics(Folder(), year_, monday.month, 0, Marked(200));
    datakit::writeStatistics(Folder(), year_, monday.month, 2, Marked(202));
    struct Case {
        std::int64_t time, midnight;
        std::uint16_t mark;
        std::uint32_t size;
    };
    const Case cases[] = {
        {At(year_, 3, wednesday, 13, 30), At(year_, 3, wednesday), 100, 576},
        {At(year_, 3, saturday, 0, 0, 0), At(year_, 3, saturday), 101, 1152},
        {At(year_, 3, saturday, 23, 59, 59), At(year_, 3, saturday), 101, 1152},
        {At(year_, monday.month, monday.day, 8), At(year_, monday.month, monday.day), 202, 576},
    };
    for (const Case& c : cases) {
        rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtStatistics, c.time);
        ASSERT_NE(s, nullptr) << c.mark;
        EXPECT_EQ(s->kind, rte::kTtStatistics);
        EXPECT_EQ(s->time, c.midnight);
        EXPECT_EQ(s->size, c.size);
        EXPECT_EQ(First(s), c.mark);
        EXPECT_NE(s->descriptor, -1);
        rte::tt_source_close(s);
    }
    // Without the ".vst" file the Saturday's ".bak" file serves; without both, nothing does.
    Remove(datakit::statisticsFileName(year_, 3, 1));
    EXPECT_EQ(rte::tt_source_open(rte::kTtStatistics, At(year_, 3, saturday, 9)), nullptr);
    datakit::writeStatistics(Folder(), year_, 3, 1, Marked(111), true);
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtStatistics, At(year_, 3, saturday, 9));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(First(s), 111);
    rte::tt_source_close(s);
    // Another month has files of its own.
    EXPECT_EQ(rte::tt_source_open(rte::kTtStatistics, At(year_, 4, 8, 9)), nullptr);
}

TEST_F(TravelSources, StatisticsOfAYearWithoutCalendarOrOfADamagedFileAreNotOpened) {
    // Three years ahead no calendar is loaded: the day has no type.
    const int later = year_ + 3;
    for (int dayType = 0; dayType < 3; ++dayType) datakit::writeStatistics(Folder(), later, 5, dayType, Marked(1));
    EXPECT_EQ(rte::tt_source_open(rte::kTtStatistics, At(later, 5, 13, 9)), nullptr);
    // An empty statistics file is no statistics.
    WriteBytes(datakit::statisticsFileName(year_, 5, 0), {});
    int day = 11;
    while (travelfix::WeekDay(year_, 5, day) == 0 || travelfix::WeekDay(year_, 5, day) == 6) ++day;
    EXPECT_EQ(rte::tt_source_open(rte::kTtStatistics, At(year_, 5, day, 9)), nullptr);
    // No calendars at all (VICSLIB names a folder without them).
    datakit::writeStatistics(Folder(), year_, 5, 0, Marked(1));
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtStatistics, At(year_, 5, day, 9));
    ASSERT_NE(s, nullptr);
    rte::tt_source_close(s);
    std::filesystem::remove_all(std::filesystem::path(Folder()) / "CAL");
    EXPECT_EQ(rte::tt_source_open(rte::kTtStatistics, At(year_, 5, day, 9)), nullptr);
}

TEST_F(TravelSources, TheForecastIsTheSegmentOfIdTwoWithTheTimeOfItsTimeFile) {
    const std::vector<std::vector<std::uint16_t>> rows = {std::vector<std::uint16_t>(36, 90),
                                                          std::vector<std::uint16_t>(36, 0xFFFE)};
    const datakit::Bytes segment = datakit::buildForecastSegment(rows);
    FillSegment(0x2002, segment.size(), segment);
    datakit::writeSegmentList(Folder(), {{1, 0x2001, 720}, {2, 0x2002, static_cast<long>(segment.size())},
                                         {2, 0x2009, 100}});
    datakit::writeForecastTime(Folder(), 1700000123);
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtForecast, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, rte::kTtForecast);
    EXPECT_EQ(s->descriptor, -1);
    EXPECT_EQ(s->time, 1700000123);
    ASSERT_EQ(s->size, segment.size());
    EXPECT_EQ(std::memcmp(s->data, segment.data(), segment.size()), 0);
    EXPECT_EQ(s->data, rte::shm_attach(rte::shm_get(0x2002, 0)));
    rte::tt_source_close(s);
    // The segment stays after the close (segments go when the calculation ends).
    EXPECT_GE(rte::shm_get(0x2002, 0), 0);
}

TEST_F(TravelSources, ForecastTimeIsNowWhenTheTimeFileSaysNothing) {
    datakit::writeSegmentList(Folder(), {{2, 0x2002, 720}});
    // A damaged file's number beyond the times the source holds counts as none.
    const std::vector<std::string> texts = {"0\n", "", "not a number\n", "9223372036854775800\n",
                                            "99999999999999999999\n", "-9223372036854775800\n", "-1\n",
                                            "4294967296\n"};
    for (const std::string& text : texts) {
        datakit::writeForecastTimeText(Folder(), text);
        const std::int64_t before = std::time(nullptr);
        rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtForecast, 0);
        const std::int64_t after = std::time(nullptr);
        ASSERT_NE(s, nullptr) << text;
        EXPECT_GE(s->time, before) << text;
        EXPECT_LE(s->time, after) << text;
        rte::tt_source_close(s);
    }
    Remove("tmp/tanki_time.txt");
    const std::int64_t before = std::time(nullptr);
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtForecast, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->time, before);
    // A segment that did not exist yet is made zero-filled.
    ASSERT_EQ(s->size, 720u);
    for (std::uint32_t i = 0; i < s->size; ++i) ASSERT_EQ(s->data[i], 0) << i;
    rte::tt_source_close(s);
}

TEST_F(TravelSources, ForecastFailsWithoutALineOfIdTwoOrWithAListThatNamesNoSegment) {
    datakit::writeForecastTime(Folder(), 1700000123);
    EXPECT_EQ(rte::tt_source_open(rte::kTtForecast, 0), nullptr);  // no list
    datakit::writeSegmentList(Folder(), {{1, 0x2001, 720}, {3, 0x2003, 720}});
    EXPECT_EQ(rte::tt_source_open(rte::kTtForecast, 0), nullptr);
    // Lines that name no usable segment: key 0, size 0, a negative size, a size beyond any
    // segment; the first line of id 2 decides.
    const char* lists[] = {"2 0 720\n", "2 8194 0\n", "2 8194 -5\n", "2 8194 99999999999\n",
                           "2 0 720\n2 8194 720\n", "garbage\n"};
    for (const char* text : lists) {
        WriteText("tmp/shm_id.lst", text);
        EXPECT_EQ(rte::tt_source_open(rte::kTtForecast, 0), nullptr) << text;
    }
    // Lines that are not "%d %d %ld" are passed over.
    WriteText("tmp/shm_id.lst", "# sources\n1 8193 720\r\n2 8194 720\r\n");
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtForecast, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 720u);
    rte::tt_source_close(s);
}

TEST_F(TravelSources, AForecastSegmentSmallerThanItsListSaysIsReadForWhatItHolds) {
    FillSegment(0x2002, 72, datakit::buildForecastSegment({std::vector<std::uint16_t>(36, 5)}));
    datakit::writeSegmentList(Folder(), {{2, 0x2002, 72 * 100}});
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtForecast, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 72u);
    rte::tt_source_close(s);
}

TEST_F(TravelSources, KindsAboveThreeAndAMissingOrTooLongFolderGiveNothing) {
    datakit::writeMeshIndex(Folder(), Index());
    datakit::writeSegmentList(Folder(), {{2, 0x2002, 720}});
    EXPECT_EQ(rte::tt_source_open(4, 0), nullptr);
    EXPECT_EQ(rte::tt_source_open(0xFFFFFFFF, 0), nullptr);
    // A data path too long for the setting leaves FOREDIR empty: a missing setting.
    const std::string longPath(300, 'x');
    rte::RteSetEnvTable(longPath.c_str());
    ASSERT_STREQ(rte::RteGetEnv("FOREDIR"), "");
    for (std::uint32_t kind = 0; kind < 4; ++kind) EXPECT_EQ(rte::tt_source_open(kind, At(year_, 3, 2)), nullptr);
    // A folder whose tmp names pass 255 characters: the forecast is not looked up.
    std::string deep = Folder();
    while (deep.size() + std::strlen("/tmp/shm_id.lst") <= 255) deep += "/d";
    std::filesystem::create_directories(deep + "/tmp");
    std::filesystem::copy_file(Folder() + "/tmp/shm_id.lst", deep + "/tmp/shm_id.lst");
    rte::RteSetEnvTable(deep.c_str());
    EXPECT_EQ(rte::tt_source_open(rte::kTtForecast, 0), nullptr);
    // One level up the same list is read.
    rte::RteSetEnvTable(deep.substr(0, deep.size() - 2).c_str());
    std::filesystem::create_directories(deep.substr(0, deep.size() - 2) + "/tmp");
    std::filesystem::copy_file(Folder() + "/tmp/shm_id.lst", deep.substr(0, deep.size() - 2) + "/tmp/shm_id.lst");
    rte::TravelTimeSource* s = rte::tt_source_open(rte::kTtForecast, 0);
    ASSERT_NE(s, nullptr);
    rte::tt_source_close(s);
}

TEST_F(TravelSources, DamagedOrMissingIndexFilesAreNotOpened) {
    EXPECT_EQ(rte::tt_source_open(rte::kTtMeshIndex, 0), nullptr);
    EXPECT_EQ(rte::tt_source_open(rte::kTtMeshRanges, 0), nullptr);
    WriteBytes("stt/DJF001", {});
    EXPECT_EQ(rte::tt_source_open(rte::kTtMeshIndex, 0), nullptr);
    // A folder in place of the file.
    std::filesystem::create_directories(std::filesystem::path(Folder()) / "stt/DJF003");
    EXPECT_EQ(rte::tt_source_open(rte::kTtMeshRanges, 0), nullptr);
}

}  // namespace
