// What the figure file tests share: a fresh folder, whole-file reads and writes, a little-endian
// byte builder for laying files out by hand, the message boxes shown during a call, and the
// properties of a figure as a script reads them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../qmfig_fixture.h"
#include "platform/modal.h"

namespace qmfig_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "qmfig-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

private:
    fs::path path_;
};

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Little-endian fields appended in order.
struct Builder {
    Bytes b;
    Builder& U8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Builder& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Builder& I32(std::int64_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return U16(u & 0xFFFF).U16(u >> 16);
    }
    Builder& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A fixed field of n bytes, NUL-padded.
    Builder& Fixed(const std::string& s, std::size_t n) {
        Raw(s.substr(0, n));
        b.insert(b.end(), n - std::min(n, s.size()), 0);
        return *this;
    }
};

// Records the message boxes (UTF-8 texts) shown while it lives; each answered OK.
struct Boxes {
    std::vector<std::string> texts;
    Boxes() {
        SetModalHook([this](ModalRequest& r) {
            texts.push_back(Cp932ToUtf8(r.text).value_or("?"));
            return IDOK;
        });
    }
    ~Boxes() { SetModalHook({}); }
};

inline Variant FileArg(const std::string& path) { return Variant::Text(path.c_str()); }

// Coordinates of the extension library's pair: 1,310,720 units per degree of longitude,
// 1,966,080 per degree of latitude counted from 90 degrees south. Three minutes of longitude and
// one minute of latitude are whole numbers of units, so these texts are exact.
inline std::int32_t AbsX(int deg, int min3) { return deg * 1310720 + min3 * 65536; }
inline std::int32_t AbsY(int deg, int min) { return (deg + 90) * 1966080 + min * 32768; }

// The figure's properties as a script reads them, in one line.
inline std::string Describe(IDispatch* f) {
    std::string s;
    auto add = [&](const char* name) { s += std::string(name) + "=" + Get(f, name) + " "; };
    for (const char* n : {"FigureType", "FigureVisible", "BrushColor", "BrushHatch", "Detail", "DetailVisible",
                          "xDetailOffset", "yDetailOffset", "CommentLineVisible", "PenColor", "PenWidth",
                          "PenStyle", "ShowScale", "SelectFlag", "Tag"})
        add(n);
    const std::string kind = Get(f, "FigureType");
    if (kind == "2") add("Radius"), add("CenterVisible");
    if (kind == "6") add("IconID"), add("IconColor");
    if (kind == "5") add("FrameColor"), add("FrameVisible");
    if (kind == "3") add("CommentConnectPosition"), add("MouseHitcheckWidth");
    if (kind == "7") add("AreaWidth");
    if (kind == "8") {
        for (const char* n : {"ArrowType", "ArrowAngle", "ArrowUnitType", "ArrowLength", "ArrowDir"}) add(n);
    }
    qmfig::C_Fig* fig = qmfig::C_Fig::FromDispatch(f);
    if (auto* r = dynamic_cast<qmfig::C_FigRect*>(fig)) {
        BearingPoint lo{}, hi{};
        r->GetCorners(&lo, &hi);
        s += "Rect=" + std::string(lo.x) + "," + lo.y + "," + hi.x + "," + hi.y + " ";
    }
    if (auto* g = dynamic_cast<qmfig::CSomePosGrp*>(fig)) {
        s += "Points=";
        for (const BearingPoint& p : g->Points()) s += std::string(p.x) + "/" + p.y + ";";
        s += " ";
    }
    s += "Pos=" + std::string(fig->Position().x) + "/" + fig->Position().y;
    return s;
}
// The figure at a list index of the control.
inline ComPtr<IDispatch> FigAt(IDispatch* ctrl, int index) {
    const Variant v = DispatchDriver::Borrowing(ctrl).Get(25, {Variant::I4(index)});
    return ComPtr<IDispatch>(v.dispatch());
}

}  // namespace qmfig_test
