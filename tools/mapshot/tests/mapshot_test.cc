// mapshot end to end: a picture of the sample, and a clear failure without a picture when nothing
// of the map can be read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <utility>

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

// Sets an environment variable for the programs a test runs, and puts back what the process had.
struct EnvFor {
    EnvFor(const char* name, const std::string& value) : name(name) {
        if (const char* v = std::getenv(name)) old = v, had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvFor() {
        if (had)
            ::setenv(name, old.c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::string old;
    bool had = false;
};

// TMPDIR, where mapshot keeps its own registry store.
struct TmpdirFor : EnvFor {
    explicit TmpdirFor(const fs::path& p) : EnvFor("TMPDIR", p.string()) {}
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
    TmpdirFor tmpdir(dir.path);  // its registry goes there too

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

    // The sample's volumes replaced by pipes: its list opens, but no volume can be read.
    datakit::DataSet sample = datakit::sampleDataSet();
    datakit::writeDataSet(sample, (dir.path / "pipes").string());
    for (const auto& v : sample.volumes) {
        if (!v.listed) continue;
        fs::remove(dir.path / "pipes" / v.fileName);
        ASSERT_EQ(::mkfifo((dir.path / "pipes" / v.fileName).c_str(), 0600), 0);
    }
    EXPECT_EQ(RunMapshot(dir.path / "pipes", dir.path / "pipes.png", dir.path / "err3"), 1);
    EXPECT_FALSE(fs::exists(dir.path / "pipes.png"));
    EXPECT_NE(Slurp(dir.path / "err3").find("could not be read"), std::string::npos)
        << Slurp(dir.path / "err3");
}

// In a folder named in Japanese, its temporary folder there too, mapshot draws the data set and
// writes the picture as in an ASCII folder. The data folder is reached through the drive table,
// which names folders of this machine as they are, so even one that CP932 cannot write draws; a
// picture path that CP932 cannot write is refused, with no picture written.
TEST(Mapshot, DrawsInAFolderNamedInJapanese) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path folder = dir.path / "地図";
    fs::create_directories(folder / "tmp");
    TmpdirFor tmpdir(folder / "tmp");
    datakit::writeDataSet(datakit::sampleDataSet(), (folder / "東京").string());
    EXPECT_EQ(RunMapshot(folder / "東京", folder / "東京駅.png", folder / "err1"), 0) << Slurp(folder / "err1");
    // The same picture as in an ASCII folder.
    datakit::writeDataSet(datakit::sampleDataSet(), (dir.path / "ascii").string());
    ASSERT_EQ(RunMapshot(dir.path / "ascii", dir.path / "ascii.png", folder / "err0"), 0) << Slurp(folder / "err0");
    EXPECT_EQ(Slurp(folder / "東京駅.png"), Slurp(dir.path / "ascii.png"));

    const fs::path noCp932 = dir.path / "\U00020BB7";  // 𠮷
    datakit::writeDataSet(datakit::sampleDataSet(), (noCp932 / "sample").string());
    EXPECT_EQ(RunMapshot(noCp932 / "sample", folder / "sample.png", folder / "err2"), 0) << Slurp(folder / "err2");
    EXPECT_TRUE(fs::exists(folder / "sample.png"));
    EXPECT_EQ(RunMapshot(folder / "東京", noCp932 / "out.png", folder / "err3"), 1);
    EXPECT_FALSE(fs::exists(noCp932 / "out.png"));
    EXPECT_NE(Slurp(folder / "err3").find("mapshot: cannot write " + (noCp932 / "out.png").string() +
                                          ": its path cannot be written as itself in CP932"),
              std::string::npos)
        << Slurp(folder / "err3");
    // Picture names and folders that CP932 would write as another (ms〜.png as ms～.png): refused,
    // naming the character, and nothing written under either name; a relative picture path in a
    // current folder of such a name is written there, as the kit is given only the relative path.
    struct Folded {
        const char* name;
        const char* folded;
        const char* code;
    } folded[] = {{"ms〜", "ms～", "U+301C"}, {"A−B", "A－B", "U+2212"}, {"a—b", "a―b", "U+2014"},
                  {"a‖b", "a∥b", "U+2016"},  {"¢", "￠", "U+00A2"},     {"円¥", "円\\", "U+00A5"}};
    for (const Folded& f : folded) {
        SCOPED_TRACE(f.name);
        std::string twin = f.folded;  // the name the kit would use ("\\" is its separator)
        if (twin.back() == '\\') twin.back() = '/';
        const fs::path png = folder / (std::string(f.name) + ".png");
        EXPECT_EQ(RunMapshot(folder / "東京", png, folder / "err4"), 1);
        EXPECT_NE(Slurp(folder / "err4").find(f.code), std::string::npos) << Slurp(folder / "err4");
        EXPECT_FALSE(fs::exists(png));
        EXPECT_FALSE(fs::exists(folder / (twin + ".png")));
        fs::create_directories(folder / f.name);
        fs::create_directories(folder / twin);
        EXPECT_EQ(RunMapshot(folder / "東京", folder / f.name / "out.png", folder / "err5"), 1);
        EXPECT_FALSE(fs::exists(folder / f.name / "out.png"));
        EXPECT_FALSE(fs::exists(folder / twin / "out.png"));
        const std::string cmd = "cd '" + (folder / f.name).string() + "' && '" + MAPSHOT_EXE + "' --size 320 240 '" +
                                (folder / "東京").string() + "' relative.png >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(Slurp(folder / f.name / "relative.png"), Slurp(dir.path / "ascii.png"));
    }
    for (const char* name : {"ms～", "一覧表", "ソ"}) {
        SCOPED_TRACE(name);
        const fs::path png = folder / (std::string(name) + ".png");
        EXPECT_EQ(RunMapshot(folder / "東京", png, folder / "err6"), 0) << Slurp(folder / "err6");
        EXPECT_EQ(Slurp(png), Slurp(dir.path / "ascii.png"));
    }
    EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "left behind in the temporary folder";
}

// The data folder reaches the engine through a drive table. One whose name holds ";" (which
// separates the entries of ORVANDEL_DRIVES) draws as the same data set in an ASCII folder does,
// whatever drive table and registry store the caller's environment names (neither is read or
// written); one that the drive table can hold in neither form (";" with a character CP932 cannot
// write as itself) is refused with that reason, and no picture is written.
TEST(Mapshot, DrawsAFolderWhoseNameHoldsASemicolon) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    fs::create_directories(dir.path / "tmp");
    TmpdirFor tmpdir(dir.path / "tmp");
    const fs::path callerRegistry = dir.path / "caller" / "registry";
    EnvFor registry("ORVANDEL_REGISTRY", callerRegistry.string());
    EnvFor drives("ORVANDEL_DRIVES", "Q=" + (dir.path / "elsewhere").string() + ":cdrom");
    datakit::writeDataSet(datakit::sampleDataSet(), (dir.path / "ascii").string());
    ASSERT_EQ(RunMapshot(dir.path / "ascii", dir.path / "ascii.png", dir.path / "err0"), 0) << Slurp(dir.path / "err0");

    for (const char* name : {"a;b", ";", "地図;一覧表", "x;y/sample;", "Q=;z:cdrom"}) {
        SCOPED_TRACE(name);
        const fs::path data = dir.path / name;
        datakit::writeDataSet(datakit::sampleDataSet(), data.string());
        const fs::path png = dir.path / "out.png";
        EXPECT_EQ(RunMapshot(data, png, dir.path / "err1"), 0) << Slurp(dir.path / "err1");
        EXPECT_EQ(Slurp(png), Slurp(dir.path / "ascii.png"));
        fs::remove(png);
    }
    for (const auto& [name, code] : {std::pair{"資料〜2024;x", "U+301C"}, std::pair{"\U00020BB7;x", "U+20BB7"}}) {
        SCOPED_TRACE(code);
        const fs::path data = dir.path / name;
        datakit::writeDataSet(datakit::sampleDataSet(), data.string());
        const fs::path png = dir.path / "refused.png";
        EXPECT_EQ(RunMapshot(data, png, dir.path / "err2"), 1);
        const std::string err = Slurp(dir.path / "err2");
        EXPECT_NE(err.find("mapshot: cannot reach the data folder " + data.string() + ": the drive table cannot hold "
                           "it, as its name holds \";\""),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(code), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(png));
    }
    EXPECT_FALSE(fs::exists(callerRegistry));
    EXPECT_TRUE(fs::is_empty(dir.path / "tmp")) << "left behind in the temporary folder";
}

}  // namespace

// The command line: numbers are whole and in range, --help explains every option on standard
// output, and a run leaves no folder behind outside the ones it is given.
TEST(Mapshot, RefusesBadNumbersAndLeavesNoFolderBehind) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    TempFolder tmp;  // the program's temporary folder
    ASSERT_FALSE(tmp.path.empty());
    TmpdirFor tmpdir(tmp.path);
    datakit::writeDataSet(datakit::sampleDataSet(), (dir.path / "sample").string());
    const auto run = [&](const std::string& options) {
        const std::string cmd = std::string("'") + MAPSHOT_EXE + "' " + options + " '" +
                                (dir.path / "sample").string() + "' '" + (dir.path / "out.png").string() +
                                "' >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const char* bad : {"--scale x", "--scale 17", "--scale 7x", "--size 320 abc", "--size 0 240",
                            "--size 99999 240", "--dir -1", "--road-type 2", "--scale"}) {
        EXPECT_EQ(run(bad), 2) << bad;
        EXPECT_FALSE(fs::exists(dir.path / "out.png")) << bad;
    }
    EXPECT_EQ(run("--size 160 120 --scale 11"), 0);
    EXPECT_TRUE(fs::exists(dir.path / "out.png"));
    EXPECT_TRUE(fs::is_empty(tmp.path)) << "left behind in the temporary folder";

    const std::string cmd = std::string("'") + MAPSHOT_EXE + "' --help 2>/dev/null";
    FILE* f = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(f);
    std::string help;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) help += buf;
    EXPECT_EQ(::pclose(f), 0);
    for (const char* option : {"--sample", "--size", "--centre", "--scale", "--dir", "--road-map-type",
                               "--block-type", "--road-type", "--widgets"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
