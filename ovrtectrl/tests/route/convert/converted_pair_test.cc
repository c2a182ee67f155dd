// The two converted files of each kind as the route engine binds them: a converter stopped
// between putting a pair's first and second file in place leaves a pair the engine refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "jam_acc_fixture.h"
#include "platform/testhooks.h"
#include "traffic/traffic_cache.h"

namespace {

class ConvertedPair : public jamaccfix::FileMode {
protected:
    void TearDown() override {
        rte::ifm_lib_unbind();
        jamaccfix::FileMode::TearDown();
    }
    // Writes the inputs: a congestion file of one mesh with `degree` and no regulations.
    void Inputs(unsigned degree) {
        datakit::JamLink link;
        link.degree = degree;
        datakit::writeJamFile(
            datakit::JamFile{{datakit::JamMesh{jamaccfix::kRef, {datakit::JamBlock{{datakit::JamRun{0, 5, {link}}}}}}}},
            Path("t_JAM.dat"));
        datakit::writeAccFile(datakit::AccFile{}, Path("t_ACC.dat"));
    }
    std::int32_t ConvertInputs() { return Convert(Path("t_JAM.dat"), Path("t_ACC.dat")); }
    // Binds the four converted files as the engine does: its answer.
    std::int32_t Bind() {
        const std::int32_t rc = rte::ifm_lib_bind_files(Path("t_JAM.rte2").c_str(), Path("t_JAM.rte3").c_str(),
                                                        Path("t_ACC.rte2").c_str(), Path("t_ACC.rte3").c_str());
        rte::ifm_lib_unbind();
        return rc;
    }
};

TEST_F(ConvertedPair, AStopBetweenTheTwoRenamesLeavesAPairTheEngineRefuses) {
    Build();
    Inputs(1);
    ASSERT_EQ(ConvertInputs(), 0);
    ASSERT_EQ(Bind(), 0);  // the pairs of one conversion
    for (const std::string stem : {"t_JAM.", "t_ACC."}) {
        SCOPED_TRACE(stem);
        const datakit::Bytes old2 = Out(stem + "rte2"), old3 = Out(stem + "rte3");
        Inputs(3);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The process ends where it would put the pair's second file in place.
            plat::testhooks::SetBeforeReplaceHook([&](const std::string&, const std::string& target) {
                if (std::filesystem::path(target).filename() == stem + "rte3") ::_exit(0);
                return true;
            });
            int rc = 2;
            try {
                ConvertInputs();
                rc = 1;
            } catch (...) {
            }
            ::_exit(rc);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);  // stopped between the renames
        EXPECT_NE(Out(stem + "rte2"), old2);
        EXPECT_EQ(Out(stem + "rte3"), old3);
        EXPECT_EQ(Bind(), -1);

        // The next conversion puts a whole pair in place and leaves nothing of the stopped one.
        ASSERT_EQ(ConvertInputs(), 0);
        EXPECT_EQ(Bind(), 0);
        const std::vector<std::string> names = {"t_ACC.dat", "t_ACC.rte2", "t_ACC.rte3", "t_JAM.dat",
                                                "t_JAM.rte2", "t_JAM.rte3"};
        EXPECT_EQ(Leftovers(), names);
    }
}

}  // namespace
