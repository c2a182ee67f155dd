// The division export by place name, on the hand-written fixture dictionary.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../dict/dict_fixture.h"
#include "datakit/search_address_file.h"
#include "qm_srch/address.h"

TEST(AddressFileDivide, ByPlaceName) {
    DictFolder dict;
    datakit::AddressSearchFile file;
    for (const char* city : {"13101000000", "13102000000", "14201000000"}) {
        datakit::AshCity c;
        c.key = datakit::cityKeyOf(datakit::addressCodeFromPlaceId(city));
        datakit::AshBlock b;
        b.key =
            datakit::blockKeyOf(datakit::addressCodeFromPlaceId(std::string(city, 5) + "001001"));
        b.banchi.push_back({1, {{1, {}}}});
        c.blocks.push_back(b);
        file.cities.push_back(c);
    }
    dict.Write(file);
    AshFolder out;
    char path[260];
    std::snprintf(path, sizeof path, "%s", out.dir().c_str());
    ASSERT_EQ(GetAddressFileDivide("BB", path), 0);
    EXPECT_EQ(std::string(path), out.path("Addrs13101.ASH"));
    EXPECT_TRUE(out.Exists("Addrs13101.ASH"));
    // A prefecture name: every city of the prefecture.
    std::snprintf(path, sizeof path, "%s", out.dir().c_str());
    ASSERT_EQ(GetAddressFileDivide("XX", path), 0);
    EXPECT_EQ(std::string(path), out.path("Addrs14000.ASH"));
    // A place of the dictionary whose city is not in the file: 1 and the bare name.
    std::snprintf(path, sizeof path, "%s", out.dir().c_str());
    EXPECT_EQ(GetAddressFileDivide("WW", path), 1);
    EXPECT_STREQ(path, "Addrs14202.ASH");
    // A name that is not in the dictionary: -1 and an empty path.
    std::snprintf(path, sizeof path, "%s", out.dir().c_str());
    EXPECT_EQ(GetAddressFileDivide("NOWHERE", path), -1);
    EXPECT_STREQ(path, "");
}
