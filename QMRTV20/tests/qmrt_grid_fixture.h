// A route control's tests on the synthetic grid data set, written as the route engine's tests
// write it: a temporary registry that names the data set as the installed one, route points set
// at frame positions through the points' members, and the calculation methods called by name.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "datakit/route_synth.h"
#include "platform/registry.h"
#include "qmrt_fixture.h"
#include "route_point_text.h"

namespace qmrt_test {

namespace fs = std::filesystem;

class GridRouteTest : public ::testing::Test {
protected:
    static constexpr int kVolumeRouteDataNo = 11;

    void TearDown() override {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // Writes the 3 x 2 mesh grid of `spec` and registers it as the installed data set. In the
    // volume form (toll bodies are volumes) the route data has number 11: the number a control
    // with UseDataKind 1 and UseDataDetail 1 asks for (Ready sets them).
    void Build(datakit::GridSpec spec, datakit::RouteDataForm form = datakit::RouteDataForm::Directory) {
        std::string tmpl = (fs::temp_directory_path() / "qmrt-grid-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (root_ / "registry").c_str(), 1);
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_, form);
        if (form == datakit::RouteDataForm::Volumes) data_.set.routeDataNo = kVolumeRouteDataNo;
        dataDir_ = (root_ / "QMDATA").string();
        fs::create_directories(dataDir_);
        datakit::writeSyntheticRouteData(data_, dataDir_);
        // The installed data folder that the route data path check accepts.
        fs::create_directories(root_ / "QMDATA/00030000");
        fs::create_directories(root_ / "QMDATA/00040000");
        plat::HKEY key = nullptr;
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, nullptr,
                                       plat::REG_OPTION_NON_VOLATILE, plat::KEY_WRITE, nullptr, &key, nullptr),
                  0);
        ASSERT_EQ(plat::RegSetValueEx(key, "InstallData", 0, plat::REG_SZ,
                                      reinterpret_cast<const plat::BYTE*>(dataDir_.c_str()),
                                      static_cast<plat::DWORD>(dataDir_.size() + 1)),
                  0);
        plat::RegCloseKey(key);
        ASSERT_EQ(OVRteCheckPath(dataDir_.c_str()), 1);
    }

    // Sets route point `slot` to frame position (x, y) and enables it, as a script does.
    void SetPoint(RunningCtrl& c, int slot, int x, int y) const {
        RteCalcRequest scratch{};
        routefix::SetRoutePoint(data_, scratch, slot, x, y);
        auto p = RoutePointOf(c.d(), slot);
        ASSERT_EQ(Put(p.get(), "X", Text(scratch.points[slot].x)), "") << scratch.points[slot].x;
        ASSERT_EQ(Put(p.get(), "Y", Text(scratch.points[slot].y)), "") << scratch.points[slot].y;
        ASSERT_EQ(Put(p.get(), "Enabled", Variant::Bool(true)), "");
    }
    void Ready(RunningCtrl& c) const {
        ASSERT_EQ(Put(c.d(), "RouteDataDir", Text(dataDir_)), "");
        if (data_.set.form == datakit::RouteDataForm::Volumes) {
            ASSERT_EQ(Put(c.d(), "UseDataKind", Variant::I4(1)), "");
            ASSERT_EQ(Put(c.d(), "UseDataDetail", Variant::I4(1)), "");
        }
    }

    // A calculation method without highway figures called by name: its result code.
    static std::int32_t Calc(IDispatch* d, const char* method) {
        std::int32_t time = 0, distance = 0, sections = 0;
        const std::optional<Variant> r = DispatchDriver::Borrowing(d).CallByName(
            method, {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&sections)});
        return r ? r->i4() : 99;
    }

    fs::path root_;
    std::string dataDir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

}  // namespace qmrt_test
