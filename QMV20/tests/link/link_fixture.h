// The fixture of the link tests: a map view over the sample data, shown 400 x 300 and painted,
// with its pixels before anything is linked; a linked stand-in of type T, let go and counted
// as freed at the end of each test.
#pragma once

#include <string>
#include <vector>

#include "../qmv20_fixture.h"
#include "platform/dib.h"

namespace linktest {

template <class T>
class LinkFixture : public qmv20_test::QMV20Fixture {
protected:
    explicit LinkFixture(std::string prefix) : QMV20Fixture(std::move(prefix)) {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData("E139.4600", "N35.4052", 11);
        id = ctrl->MapId();
        before = c.Snapshot();
    }
    void TearDown() override {
        c.Close();
        standIn.reset();
        QMV20Fixture::TearDown();
        EXPECT_EQ(T::alive, 0);
    }
    // The window after a paint.
    plat::Dib Shot() {
        c.Repaint();
        return c.Snapshot();
    }
    // Calls a member with one dispatch argument and expects it to raise that error.
    void ExpectRaised(const char* member, plat::IDispatch* d, plat::SCODE sc,
                      const std::string& description) {
        try {
            c.Call(member, {plat::Variant::Dispatch(d)});
            ADD_FAILURE() << member << ": no error";
        } catch (const plat::AutomationError& e) {
            EXPECT_EQ(e.scode(), sc) << member;
            EXPECT_EQ(e.description(), description) << member;
        }
    }
    static std::string Joined(const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& e : v) s += (s.empty() ? "" : " ") + e;
        return s;
    }

    qmv20::CQMV20Ctrl* ctrl = nullptr;
    int id = 0;
    plat::Dib before;
    plat::ComPtr<T> standIn;
};

}  // namespace linktest
