// The find mark: icon 276 centred on the marked place, drawn with the map while
// FindPositionMarkVisible is set.
#include <gtest/gtest.h>

#include <string>

#include "../qmv20_fixture.h"
#include "platform/dispatch.h"
#include "platform/testcontainer.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr std::uint32_t kRed = 0xFF0000;

class QMV20FindMarkTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20FindMarkTest() : QMV20Fixture("qmv20findmark") {}
};

TEST_F(QMV20FindMarkTest, IconCentredOnTheMarkWhileVisible) {
    CQMV20Ctrl* ctrl = ShowOnSampleData(kLon, kLat, 11);
    const char* markLon = "E139.4555";
    const char* markLat = "N35.4058";
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(ctrl->BearingToWin(markLon, markLat, &x, &y));
    // The icon's corner lies 16 dots left of and above the point, so its dot (15, 15), the
    // middle of the ring and of the cross hairs, lies on (x - 1, y - 1).
    auto at = [&](const Dib& d, int dx, int dy) { return d.Row(y - 1 + dy)[x - 1 + dx] & 0xFFFFFF; };
    const Dib plain = c.Snapshot();
    ctrl->SetFindMark(true, markLon, markLat);
    c.Repaint();
    const Dib marked = c.Snapshot();
    for (auto [dx, dy] : {std::pair{9, 0}, {-9, 0}, {0, 9}, {0, -9}, {0, -6}, {6, 0}, {0, 11}}) {
        EXPECT_EQ(at(marked, dx, dy), kRed) << dx << "," << dy;
    }
    EXPECT_EQ(at(marked, 0, 0), at(plain, 0, 0));  // the middle is left open
    EXPECT_NE(at(plain, 9, 0), kRed);
    // Not drawn while FindPositionMarkVisible is FALSE, drawn again when it is set.
    c.Put("FindPositionMarkVisible", Variant::Bool(false));
    c.Repaint();
    const Dib hidden = c.Snapshot();
    EXPECT_EQ(at(hidden, 9, 0), at(plain, 9, 0));
    EXPECT_EQ(at(hidden, 0, -6), at(plain, 0, -6));
    c.Put("FindPositionMarkVisible", Variant::I4(-1));
    c.Repaint();
    EXPECT_EQ(at(c.Snapshot(), 9, 0), kRed);
    // Cleared, it is gone.
    ctrl->SetFindMark(false, "", "");
    c.Repaint();
    EXPECT_EQ(at(c.Snapshot(), 9, 0), at(plain, 9, 0));
}

}  // namespace
