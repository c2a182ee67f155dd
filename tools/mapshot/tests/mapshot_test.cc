// mapshot end to end: a picture of the sample, and a clear failure without a picture when nothing
// of the map can be read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "mapshot-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Runs mapshot on a data folder; its exit code, with its error output in `err`.
int RunMapshot(const fs::path& data, const fs::path& png, const fs::path& err) {
    const std::string cmd = std::string("'") + MAPSHOT_EXE + "' --size 320 240 '" + data.string() +
                            "' '" + png.string() + "' 2>'" + err.string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& p) {
    std::string text;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

TEST(Mapshot, DrawsTheSampleAndFailsWhenNothingCanBeRead) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    ::setenv("TMPDIR", dir.path.c_str(), 1);  // its registry goes there too

    datakit::writeDataSet(datakit::sampleDataSet(), (dir.path / "sample").string());
    EXPECT_EQ(RunMapshot(dir.path / "sample", dir.path / "sample.png", dir.path / "err1"), 0)
        << Slurp(dir.path / "err1");
    EXPECT_TRUE(fs::exists(dir.path / "sample.png"));

    // Only the data the engine cannot use at the default scale: a volume list and a volume that
    // hold no mesh of the view, so that every attempt finds its data missing.
    datakit::DataSet empty;
    datakit::Volume vol;
    vol.fileName = "EMPTY.DAT";
    empty.volumes = {vol};
    empty.volumeList = true;
    datakit::writeDataSet(empty, (dir.path / "empty").string());
    EXPECT_EQ(RunMapshot(dir.path / "empty", dir.path / "empty.png", dir.path / "err2"), 1);
    EXPECT_FALSE(fs::exists(dir.path / "empty.png"));
    EXPECT_NE(Slurp(dir.path / "err2").find("nothing of the map could be read"), std::string::npos)
        << Slurp(dir.path / "err2");
}

}  // namespace
