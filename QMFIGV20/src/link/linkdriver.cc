// The calls of the figure control into a linked map view.
#include "qmfigv20/linkdriver.h"


namespace qmfig {

using namespace plat;

namespace {
// Sends figure operations to one linked map view as calls by member name. The methods pack their
// arguments into Variants and go through Call, which holds everything back while the layer is 0 or
// no map is set. The layer leads each argument list except that of Redraw, and the caller learns
// of success through a bool.
Variant Layer(std::int32_t l) { return Variant::I4(l); }
}  // namespace

bool CLinkMapDriver::Call(std::string_view member, std::initializer_list<Variant> args) {
    if (layer_ == 0 || !map_) return false;
    try {
        // An exception, an empty result and an answer that does not convert to a bool all come
        // back as false, so a failed call looks the same as a refused one.
        const std::optional<Variant> r = DispatchDriver::Borrowing(map_.get()).CallByName(member, args);
        return r && r->ToBool().value_or(false);
    } catch (...) {
        return false;
    }
}

bool CLinkMapDriver::AddFigdata(std::int32_t figId, std::int32_t kind, const qmv20::FigDataBlock* block,
                                std::size_t size, bool redraw) {
    Variant rec = Variant::Record(qmv20::kFigDataBlockType, const_cast<qmv20::FigDataBlock*>(block), size);
    // RefVariant is given the address of the local rec, which therefore has to live until Call
    // returns.
    return Call("AddFigdata", {Layer(layer_), Variant::I4(figId), Variant::I4(kind), Variant::RefVariant(&rec),
                               Variant::Bool(redraw)});
}

bool CLinkMapDriver::SetFigdata(std::int32_t mode, std::int32_t figId, std::int32_t kind,
                                const qmv20::FigDataBlock* block, std::size_t size) {
    Variant rec = Variant::Record(qmv20::kFigDataBlockType, const_cast<qmv20::FigDataBlock*>(block), size);
    return Call("SetFigdata", {Layer(layer_), Variant::I4(mode), Variant::I4(figId), Variant::I4(kind),
                               Variant::RefVariant(&rec)});
}

bool CLinkMapDriver::DeleteFigdata(std::int32_t figId, bool redraw) {
    return Call("DeleteFigdata", {Layer(layer_), Variant::I4(figId), Variant::Bool(redraw)});
}

bool CLinkMapDriver::SetFigInMapVisible(bool visible) {
    return Call("SetFigInMapVisible", {Layer(layer_), Variant::Bool(visible)});
}

bool CLinkMapDriver::SetFigInMapActionEnabled(bool enabled) {
    return Call("SetFigInMapActionEnabled", {Layer(layer_), Variant::Bool(enabled)});
}

// prevFigId is the figure that figId ends up directly below: with 1 2 3 4 from bottom to top,
// moving 3 to the bottom sends (3, 1).
bool CLinkMapDriver::MoveFigdata(std::int32_t figId, std::int32_t prevFigId) {
    return Call("MoveFigdata", {Layer(layer_), Variant::I4(figId), Variant::I4(prevFigId)});
}

bool CLinkMapDriver::MoveFigdataTop(std::int32_t figId) { return Call("MoveFigdataTop", {Layer(layer_), Variant::I4(figId)}); }

bool CLinkMapDriver::MoveFigdataBottom(std::int32_t figId) {
    return Call("MoveFigdataBottom", {Layer(layer_), Variant::I4(figId)});
}

bool CLinkMapDriver::GetFigArrowCrd(std::int32_t figId, qmv20::FigArrowPoints* buffer) {
    if (!buffer) return false;
    Variant rec = Variant::Record(qmv20::kFigArrowPointsType, buffer, sizeof *buffer);
    // C_FigPolylineArrow::GetShapes reads the buffer only after a true answer.
    return Call("GetFigArrowCrd", {Layer(layer_), Variant::I4(figId), Variant::RefVariant(&rec)});
}

bool CLinkMapDriver::Redraw() { return Call("Redraw", {}); }

}  // namespace qmfig
