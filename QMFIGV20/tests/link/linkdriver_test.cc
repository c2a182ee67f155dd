// The calls into one linked map view: nothing before the map view gives its layer, the layer
// first in every call, and a member the map view lacks or an error it raises ending as false
// while the figure control carries on.
#include <gtest/gtest.h>

#include "../qmfig_fixture.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

inline const IID kIidOddMap = Guid("{3E8D1C43-9B7A-4F21-8C55-6A0D2E4B7F31}");

// A map view that knows only some members, and raises in one of them.
class OddMap : public DispatchObject {
public:
    static ComPtr<OddMap> Make() { return ComPtr<OddMap>::Adopt(new OddMap); }
    bool DeleteFigdata(std::int32_t, std::int32_t id, bool) {
        log.push_back("Del" + std::to_string(id));
        return true;
    }
    bool Redraw() { ThrowAutomationError(static_cast<SCODE>(0x800A2712), "broken"); }
    std::vector<std::string> log;

protected:
    const DispatchTable& DispTable() const override {
        static const DispatchTable t("_DOddMap", kIidOddMap, {
            Method<&OddMap::DeleteFigdata>("DeleteFigdata", 1),
            Method<&OddMap::Redraw>("Redraw", 2),
        });
        return t;
    }
};

TEST(QMFIGLinkDriverTest, NothingBeforeTheLayerThenEveryCallWithIt) {
    auto map = MapRecorder::Make();
    map->showLayer = true;
    CLinkMapDriver d(map.get());
    qmv20::FigArrowPoints heads{};
    qmv20::FigDataBlock block{};
    EXPECT_FALSE(d.AddFigdata(1, 2, &block, qmv20::FigDataBlockSize(2), true));
    EXPECT_FALSE(d.Redraw());
    EXPECT_FALSE(d.GetFigArrowCrd(1, &heads));
    EXPECT_EQ(map->Take(), "");
    d.SetLayerId(12);
    EXPECT_TRUE(d.SetFigdata(-1, 3, 2, &block, qmv20::FigDataBlockSize(2)));
    EXPECT_TRUE(d.DeleteFigdata(3, false));
    EXPECT_TRUE(d.SetFigInMapVisible(true));
    EXPECT_TRUE(d.SetFigInMapActionEnabled(false));
    EXPECT_TRUE(d.MoveFigdata(3, 4));
    EXPECT_TRUE(d.MoveFigdataTop(3));
    EXPECT_TRUE(d.MoveFigdataBottom(3));
    EXPECT_TRUE(d.GetFigArrowCrd(3, &heads));
    EXPECT_TRUE(d.Redraw());
    EXPECT_EQ(map->Take(),
              "Set[12](-1,3) Del[12](3,0) Vis[12](1) Act[12](0) Move[12](3,4) Top[12](3) Bottom[12](3) "
              "Arrow[12](3) Redraw");
    EXPECT_STREQ(heads.first[0].x, "E139.1");  // written into the caller's buffer
}

TEST(QMFIGLinkDriverTest, AMissingMemberOrARaisingMapEndsAsFalseAndTheControlCarriesOn) {
    auto odd = OddMap::Make();
    auto good = MapRecorder::Make();
    auto ctrl = NewCtrl();
    Put(ctrl.get(), "LinkMap", Variant::Dispatch(odd.get()));
    Put(ctrl.get(), "LinkMap", Variant::Dispatch(good.get()));
    // The odd map has no AddFigdata and raises in Redraw: the handshake still answers true.
    EXPECT_EQ(Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(odd.get()), Variant::I4(3)}), "True");
    EXPECT_EQ(Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(good.get()), Variant::I4(4)}), "True");
    good->Take();
    auto f = Make<C_FigCircle>();
    EXPECT_EQ(Call(ctrl.get(), "AddFigure", {Variant::Dispatch(f.get())}), "0");
    EXPECT_EQ(Put(f.get(), "Radius", Variant::I4(4)), "");
    Call(ctrl.get(), "ClearFigure");
    EXPECT_EQ(good->Take(), "Add(1,2,1) Set(0,1) Del(1,0) Redraw");
    EXPECT_EQ(odd->log, std::vector<std::string>{"Del1"});
}

}  // namespace
