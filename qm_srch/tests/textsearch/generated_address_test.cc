// The address text search on texts built by a small grammar from every house, chome and
// district of the sample (address_grammar.h): through every entry point that answers a typed
// address, each entry is the place the text was built from or a place above it, never another;
// a text that names the place alone answers it alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../list/list_fixture.h"
#include "address_grammar.h"
#include "kept_readings.h"

namespace {

TEST(AddressTextSearch, GeneratedTextsAnswerThePlaceTheyWereBuiltFromOrAPlaceAboveIt) {
    SampleListFolder folder;
    // The folder was written just now and is not changed again: its readings may be kept
    // between searches as those of a folder written long before.
    const KeptReadingsClockScope clock;
    const std::vector<address_grammar::GeneratedText> texts =
        address_grammar::GenerateTexts(datakit::sampleSearchData(), 86, 6, 20);
    ASSERT_GT(texts.size(), 1800u);
    int wrong = 0;
    for (const address_grammar::GeneratedText& g : texts) {
        SCOPED_TRACE(g.text + " (built from " + g.target + ")");
        auto allowed = [&](const std::string& name) {
            return name == g.target ||
                   std::find(g.uppers.begin(), g.uppers.end(), name) != g.uppers.end();
        };
        const std::string text = Sj(g.text.c_str());
        std::vector<std::vector<std::string>> lists;
        std::vector<int> counts;
        counts.push_back(CreateStrSearchAddrList(text.c_str()));
        lists.push_back(StrNames());
        counts.push_back(CreateBarStrSearchAddrList(text.c_str()));
        lists.push_back(StrNames(true));
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        counts.push_back(SearchPlaceName(buffer) >= 1 ? GetPlaceNameListCount() : 0);
        lists.emplace_back();
        for (int i = 0; i < GetPlaceNameListCount(); ++i) {
            char name[1024];
            lists.back().push_back(GetPlaceNameList(i, name) == 1 ? Utf8(name) : "<none>");
        }
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        const int justify = JustifyPlaceName(buffer);
        const std::string justified = Utf8(buffer);
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        const int ok = IsPlaceNameOK(buffer);
        const std::string okName = Utf8(buffer);
        bool fine = true;
        for (const auto& names : lists)
            for (const std::string& name : names)
                if (!allowed(name)) {
                    ADD_FAILURE() << "answers " << name;
                    fine = false;
                }
        if (justify == 1 && !allowed(justified)) {
            ADD_FAILURE() << "JustifyPlaceName answers " << justified;
            fine = false;
        }
        if (ok == 1 && !allowed(okName)) {
            ADD_FAILURE() << "IsPlaceNameOK answers " << okName;
            fine = false;
        }
        if (g.whole) {
            const std::vector<std::string> one{g.target};
            for (std::size_t k = 0; k < lists.size(); ++k) {
                EXPECT_EQ(counts[k], 1) << "entry point " << k;
                EXPECT_EQ(lists[k], one) << "entry point " << k;
                fine = fine && counts[k] == 1 && lists[k] == one;
            }
            EXPECT_EQ(justify, 1);
            EXPECT_EQ(justified, g.target);
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(okName, g.target);
            fine = fine && justify == 1 && justified == g.target && ok == 1 && okName == g.target;
        }
        if (!fine && ++wrong >= 25) FAIL() << "more texts fail; stopped after 25";
    }
}

}  // namespace
