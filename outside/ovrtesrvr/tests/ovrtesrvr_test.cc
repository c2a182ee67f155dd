/*
 * Checks the library's C exports by return code and output values, with no server needed and no
 * state shared between tests.
 */
#include "ovrtesrvr.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RouteServerLibrary, CalculationReportsNoServerWithAnEmptyResult) {
    std::vector<unsigned char> request(4192, 0);
    void* buffer = &request;  // must be overwritten
    // Nonzero starting values, so the zeros expected below prove that the call wrote them.
    std::uint32_t size = 77, sections = 5;
    EXPECT_EQ(OVRteSrvCalculation(request.data(), &buffer, &size, &sections), kOVRteSrvNoServer);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(sections, 0u);
    OVRteSrvFreeResult(buffer);
}

TEST(RouteServerLibrary, NullArgumentsAreRefused) {
    std::vector<unsigned char> request(4192, 0);
    void* buffer = nullptr;
    std::uint32_t size = 0;
    // Each call nulls one required argument; the null section pointer is optional and is not what
    // causes the refusal.
    EXPECT_EQ(OVRteSrvCalculation(nullptr, &buffer, &size, nullptr), kOVRteSrvBadArgument);
    EXPECT_EQ(OVRteSrvCalculation(request.data(), nullptr, &size, nullptr), kOVRteSrvBadArgument);
    EXPECT_EQ(OVRteSrvCalculation(request.data(), &buffer, nullptr, nullptr), kOVRteSrvBadArgument);
    EXPECT_EQ(OVRteSrvSetUserID(nullptr), kOVRteSrvBadArgument);
    EXPECT_EQ(OVRteSrvSetPassword(nullptr), kOVRteSrvBadArgument);
}

TEST(RouteServerLibrary, CredentialsAreAccepted) {
    // Only the null check decides the answer, so any non-null text gives 0.
    EXPECT_EQ(OVRteSrvSetUserID("user"), kOVRteSrvOk);
    EXPECT_EQ(OVRteSrvSetPassword("secret"), kOVRteSrvOk);
}
