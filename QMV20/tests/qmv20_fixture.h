// The fixture of the control's tests: a temporary folder holding the registry store and the
// folder of drive C:, a drive table with that one fixed drive (and the sample data set on a
// CD-ROM drive for the tests that draw), a modal hook that records every
// message box and dialog instead of showing it, and a test container. The libraries the control
// loads are met as a host that has just loaded them, and left so; the environment and the
// current folder a test changes come back as they were.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20_test {

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error
};

// The container program in a process of its own, with these arguments (the first the ProgID of
// the control it places).
inline ProgramRun RunContainerProgram(const std::string& args) {
    const std::string cmd = std::string(OV_CONTAINER_TOOL) + " " + args + " 2>&1";
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The container program on the map view control's ProgID.
inline ProgramRun RunContainer(const std::string& args) {
    return RunContainerProgram("QMV20.QMV20Ctrl.1 " + args);
}

// The text of a string variant (CP932).
inline std::string Str(const plat::Variant& v) { return v.bstr().ToCp932().value_or("<bad>"); }

// How many pixels of two pictures differ in colour; -1 when their sizes differ.
inline int DifferingPixels(const plat::Dib& a, const plat::Dib& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += (a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF);
    return n;
}

// A control's view as a host finds it after a paint: the window, the centre, scale and
// direction properties, and the corners of the view.
struct ShownView {
    plat::Dib pixels;
    std::string centerX, centerY, rect;
    std::int32_t scale = 0, scaleEx = 0, dir = 0, dirEx = 0;
};

inline ShownView ReadShownView(plat::TestContainer& t, qmv20::CQMV20Ctrl* ctrl) {
    t.Repaint();
    ShownView v;
    v.pixels = t.Snapshot();
    v.centerX = Str(t.Get("CenterX"));
    v.centerY = Str(t.Get("CenterY"));
    v.scale = t.Get("MapScale").i4();
    v.scaleEx = t.Get("MapScaleEx").i4();
    v.dir = t.Get("Dir").i4();
    v.dirEx = t.Get("DirEx").i4();
    std::string x1, y1, x2, y2;
    ctrl->GetViewRect(&x1, &y1, &x2, &y2);
    v.rect = x1 + " " + y1 + " " + x2 + " " + y2;
    return v;
}

// The libraries under the control keep process-wide state: the engine its data path, data kind
// and maps, the find library its directory, the server clients their memory caches (which a
// new server address does not empty). Each is unloaded and loaded afresh through its reload
// for tests.
inline void ReloadLibraries() {
    for (const char* name : {"OVMapTestReload", "OVMapSrvrTestReload", "OVTrfSrvrTestReload"}) {
        auto reload = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, name));
        ASSERT_TRUE(reload) << name;
        EXPECT_EQ(reload(), 1) << name;
    }
    auto reset = reinterpret_cast<void (*)()>(::dlsym(RTLD_DEFAULT, "OVFndTestReset"));
    ASSERT_TRUE(reset);
    reset();
}

class QMV20Fixture : public ::testing::Test {
protected:
    // The temporary folder is named "<folderPrefix>-XXXXXX".
    explicit QMV20Fixture(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

    void SetUp() override {
        for (const char* name : kEnvironment) {
            const char* v = std::getenv(name);
            environment_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        currentFolder_ = std::filesystem::current_path();
        ReloadLibraries();
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (folderPrefix_ + "-XXXXXX")).string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        std::filesystem::create_directories(dir / "c");
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        UseDrives("C=" + (dir / "c").string() + ":fixed");
        plat::SetModalHook([this](plat::ModalRequest& r) {
            modal.push_back(r);
            titles.push_back(r.dialog ? r.dialog->Title() : r.caption);
            return plat::IDOK;
        });
    }
    void TearDown() override {
        c.Close();
        plat::SetModalHook({});
        ReloadLibraries();
        std::error_code ec;
        std::filesystem::current_path(currentFolder_, ec);
        std::filesystem::remove_all(dir, ec);
        for (std::size_t i = 0; i < environment_.size(); ++i) {
            if (environment_[i]) {
                ::setenv(kEnvironment[i], environment_[i]->c_str(), 1);
            } else {
                ::unsetenv(kEnvironment[i]);
            }
        }
    }
    void UseDrives(const std::string& table) { ::setenv("ORVANDEL_DRIVES", table.c_str(), 1); }
    // Writes the sample data set into the folder "data" and puts it in the CD-ROM drive Q:.
    void UseSampleData() {
        datakit::writeDataSet(datakit::sampleDataSet(), (dir / "data").string());
        UseDrives("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "data").string() + ":cdrom");
    }

    // Loads the control library as the registry's loader would and registers it; its handle,
    // for the unregistration (null, with a failure, when either fails).
    static void* RegisterLibrary() {
        void* lib = ::dlopen(QMV20_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_TRUE(lib) << ::dlerror();
        auto reg = lib ? reinterpret_cast<plat::DllSimpleFn>(::dlsym(lib, "DllRegisterServer")) : nullptr;
        EXPECT_TRUE(reg);
        if (!reg || reg() != plat::S_OK) {
            ADD_FAILURE() << "the library does not register";
            return nullptr;
        }
        return lib;
    }
    static plat::HRESULT UnregisterLibrary(void* lib) {
        auto unreg = reinterpret_cast<plat::DllSimpleFn>(::dlsym(lib, "DllUnregisterServer"));
        return unreg ? unreg() : plat::E_FAIL;
    }

#ifdef MKSAMPLE_EXE
    // Builds mksample's sample data set into the folder "sample" and registers its CD image
    // ("sample/image") as the installed data set.
    void UseMksampleData() {
        const std::string make =
            std::string(MKSAMPLE_EXE) + " --register image " + (dir / "sample").string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
#endif

    // A control object of the core, placed in the container and not yet initialised.
    qmv20::CQMV20Ctrl* Place() {
        auto* ctrl = new qmv20::CQMV20Ctrl;
        plat::IUnknown* u = ctrl->Unknown();
        EXPECT_EQ(c.Attach(u), plat::S_OK);
        u->Release();
        return ctrl;
    }

    // A control over the sample data, shown 400 x 300 with its map centred at (lon, lat) at
    // the scale step and painted; events and modal records cleared.
    qmv20::CQMV20Ctrl* ShowOnSampleData(const char* lon, const char* lat, std::int32_t scale) {
        UseSampleData();
        qmv20::CQMV20Ctrl* ctrl = Place();
        EXPECT_EQ(c.InitNew(), plat::S_OK);
        EXPECT_EQ(c.Show(400, 300), plat::S_OK);
        c.Put("CenterX", plat::Variant::Text(lon));
        c.Put("CenterY", plat::Variant::Text(lat));
        c.Put("MapScale", plat::Variant::I4(scale));
        c.Repaint();
        c.ClearEvents();
        modal.clear();
        titles.clear();
        return ctrl;
    }

    std::filesystem::path dir;
    plat::TestContainer c;
    std::vector<plat::ModalRequest> modal;
    std::vector<std::string> titles;  // of each box or dialog in `modal`

private:
    // The machine's settings that the tests change: they come back as they were, and so does
    // the current folder.
    static constexpr const char* kEnvironment[] = {"ORVANDEL_REGISTRY", "ORVANDEL_DRIVES", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::optional<std::string>> environment_;
    std::filesystem::path currentFolder_;
    std::string folderPrefix_;
};

}  // namespace qmv20_test
