// The figure control's handle on one linked map view: the map view's figure members called by
// name, each with the layer id that the map view gave. No call raises; a layer id of 0 (not
// given yet), a member the map view lacks or an error it raised all answer false.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/dispatch.h"
#include "qmv20/figdata.h"

namespace qmfig {

class CLinkMapDriver {
public:
    // Takes a reference of its own on map.
    explicit CLinkMapDriver(plat::IDispatch* map) : map_(map) {}

    plat::IDispatch* Map() const { return map_.get(); }
    std::int32_t LayerId() const { return layer_; }
    void SetLayerId(std::int32_t layer) { layer_ = layer; }

    // The block travels as a record pointer in a by-reference variant.
    bool AddFigdata(std::int32_t figId, std::int32_t kind, const qmv20::FigDataBlock* block,
                    std::size_t size, bool redraw);
    bool SetFigdata(std::int32_t mode, std::int32_t figId, std::int32_t kind,
                    const qmv20::FigDataBlock* block, std::size_t size);
    bool DeleteFigdata(std::int32_t figId, bool redraw);
    bool SetFigInMapVisible(bool visible);
    bool SetFigInMapActionEnabled(bool enabled);
    bool MoveFigdata(std::int32_t figId, std::int32_t prevFigId);
    bool MoveFigdataTop(std::int32_t figId);
    bool MoveFigdataBottom(std::int32_t figId);
    // Fills the caller's buffer with the arrow heads of figure figId.
    bool GetFigArrowCrd(std::int32_t figId, qmv20::FigArrowPoints* buffer);
    bool Redraw();

private:
    bool Call(std::string_view member, std::initializer_list<plat::Variant> args);

    plat::ComPtr<plat::IDispatch> map_;
    std::int32_t layer_ = 0;
};

}  // namespace qmfig
