// What the figure control's tests share: a recording map view (the members a figure control
// calls on a linked map view, each call written to a log with a copy of every figure block it
// was handed), figure objects of each kind, and calls by name as a script makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/scriptcalls.h"
#include "platform/text.h"
#include "qmfigv20/qmfigctrl.h"
#include "qmv20/figdata.h"

namespace qmfig_test {

using namespace plat;
using qmfig::CQMFIGCtrl;

inline const IID kIidMapRecorder = Guid("{3E8D1C42-9B7A-4F21-8C55-6A0D2E4B7F31}");

// A figure block as a map view received it: the bytes of its kind's size, its points copied.
struct ReceivedBlock {
    std::int32_t kind = 0;
    std::size_t size = 0;  // of the record as handed over
    qmv20::FigDataBlock block{};
    std::vector<BearingPoint> points;
};

class MapRecorder : public DispatchObject {
public:
    static ComPtr<MapRecorder> Make() { return ComPtr<MapRecorder>::Adopt(new MapRecorder); }

    bool AddFigdata(std::int32_t layer, std::int32_t id, std::int32_t kind, Variant* block, bool redraw) {
        Log("Add", layer, std::to_string(id) + "," + std::to_string(kind) + "," + (redraw ? "1" : "0"));
        Keep(id, kind, block);
        return true;
    }
    bool SetFigdata(std::int32_t layer, std::int32_t mode, std::int32_t id, std::int32_t kind, Variant* block) {
        Log("Set", layer, std::to_string(mode) + "," + std::to_string(id));
        Keep(id, kind, block);
        return true;
    }
    bool DeleteFigdata(std::int32_t layer, std::int32_t id, bool redraw) {
        Log("Del", layer, std::to_string(id) + "," + (redraw ? "1" : "0"));
        return true;
    }
    bool SetFigInMapVisible(std::int32_t layer, bool v) { return Log("Vis", layer, v ? "1" : "0"); }
    bool SetFigInMapActionEnabled(std::int32_t layer, bool v) { return Log("Act", layer, v ? "1" : "0"); }
    bool MoveFigdata(std::int32_t layer, std::int32_t id, std::int32_t prev) {
        return Log("Move", layer, std::to_string(id) + "," + std::to_string(prev));
    }
    bool MoveFigdataTop(std::int32_t layer, std::int32_t id) { return Log("Top", layer, std::to_string(id)); }
    bool MoveFigdataBottom(std::int32_t layer, std::int32_t id) { return Log("Bottom", layer, std::to_string(id)); }
    bool GetFigArrowCrd(std::int32_t layer, std::int32_t id, Variant* buffer) {
        Log("Arrow", layer, std::to_string(id));
        auto* b = static_cast<qmv20::FigArrowPoints*>(
            buffer->RecordData(qmv20::kFigArrowPointsType, sizeof(qmv20::FigArrowPoints)));
        if (!b) return false;
        std::strcpy(b->first[0].x, "E139.1");
        return true;
    }
    bool Redraw() { return Log("Redraw", -1, ""); }

    // The calls since the last Take(), joined by blanks: "Add(7:1,2,1) Redraw".
    std::string Take() {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

    bool showLayer = false;  // write the layer id into each entry
    std::vector<std::string> log;
    std::map<std::int32_t, ReceivedBlock> blocks;  // the last block of each figure id

protected:
    ~MapRecorder() override = default;
    const DispatchTable& DispTable() const override {
        using M = MapRecorder;
        static const DispatchTable t("_DMapRecorder", kIidMapRecorder, {
            Method<&M::AddFigdata>("AddFigdata", 1),
            Method<&M::SetFigdata>("SetFigdata", 2),
            Method<&M::DeleteFigdata>("DeleteFigdata", 3),
            Method<&M::SetFigInMapVisible>("SetFigInMapVisible", 4),
            Method<&M::SetFigInMapActionEnabled>("SetFigInMapActionEnabled", 5),
            Method<&M::MoveFigdata>("MoveFigdata", 6),
            Method<&M::MoveFigdataTop>("MoveFigdataTop", 7),
            Method<&M::MoveFigdataBottom>("MoveFigdataBottom", 8),
            Method<&M::GetFigArrowCrd>("GetFigArrowCrd", 9),
            Method<&M::Redraw>("Redraw", 10),
        });
        return t;
    }

private:
    MapRecorder() = default;
    bool Log(const char* name, std::int32_t layer, const std::string& args) {
        std::string e = name;
        if (showLayer && layer >= 0) e += "[" + std::to_string(layer) + "]";
        if (!args.empty()) e += "(" + args + ")";
        log.push_back(e);
        return true;
    }
    void Keep(std::int32_t id, std::int32_t kind, Variant* v) {
        ReceivedBlock r;
        r.kind = kind;
        const std::size_t size = qmv20::FigDataBlockSize(kind);
        const void* data = v ? v->RecordData(qmv20::kFigDataBlockType, size) : nullptr;
        if (!data) {
            ADD_FAILURE() << "no block of kind " << kind;
            return;
        }
        r.size = v->Value().record().size;
        std::memcpy(&r.block, data, size);
        if (r.block.PointCount > 0) r.points.assign(r.block.Points, r.block.Points + r.block.PointCount);
        r.block.Points = nullptr;
        blocks[id] = r;
    }
};

// A new figure object of a kind (its one reference the caller's).
template <class T>
ComPtr<T> Make() {
    return ComPtr<T>::Adopt(static_cast<T*>(static_cast<IDispatch*>(T::CreateInstance())));
}

inline ComPtr<CQMFIGCtrl> NewCtrl() { return ComPtr<CQMFIGCtrl>::Adopt(new CQMFIGCtrl); }

// Calls by name as a script would (platform/scriptcalls.h).
using plat::script::Call;
using plat::script::ErrorOf;
using plat::script::Get;
using plat::script::Put;
using plat::script::TextOf;
inline Variant Text(const char* ascii) { return Variant::Text(ascii); }

// A control linked to a recording map view that gave it layer 7, the log cleared.
struct LinkedCtrl {
    ComPtr<CQMFIGCtrl> ctrl = NewCtrl();
    ComPtr<MapRecorder> map = MapRecorder::Make();
    LinkedCtrl() {
        Put(ctrl.get(), "LinkMap", Variant::Dispatch(map.get()));
        Call(ctrl.get(), "SetLayerID", {Variant::Dispatch(map.get()), Variant::I4(7)});
        map->Take();
    }
    std::int32_t Add(IDispatch* fig) {
        return Variant(DispatchDriver::Borrowing(ctrl.get()).CallByName("AddFigure", {Variant::Dispatch(fig)}).value())
            .i4();
    }
};

}  // namespace qmfig_test
