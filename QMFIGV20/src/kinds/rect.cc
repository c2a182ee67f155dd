// The rectangle figure: two corner texts, its position the centre between them.
#include <cstring>

#include "platform/text.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

// Keeps a rectangle as four position texts, the low and high x and y, and derives the figure's
// position as the centre between them. SetRectangle checks, stores, recomputes the centre and then
// calls Push, and puts the old texts back if the centre fails. SetStoredCorners is the plain way
// in for the file readers and does none of this.
IUnknown* C_FigRect::CreateInstance() { return static_cast<IDispatch*>(new C_FigRect); }

// Both corners start at the same point, so a new rectangle has no extent until it is given
// corners.
C_FigRect::C_FigRect() : C_Fig(FK_RECTANGLE) {
    std::strcpy(minX_, "E139.4535129");
    std::strcpy(minY_, "N35.4045044");
    std::strcpy(maxX_, "E139.4535129");
    std::strcpy(maxY_, "N35.4045044");
}

std::unique_ptr<FigBlock> C_FigRect::MakeFigData() const {
    auto b = NewBlock();
    // The corners go round the outline: low-low, low-high, high-high, high-low. Neighbours share
    // one coordinate, so joining them in this order does not cross the middle.
    std::vector<BearingPoint> corners(4);
    auto set = [&](std::size_t i, const BearingText& x, const BearingText& y) {
        std::memcpy(corners[i].x, x, sizeof x);
        std::memcpy(corners[i].y, y, sizeof y);
    };
    set(0, minX_, minY_);
    set(1, minX_, maxY_);
    set(2, maxX_, maxY_);
    set(3, maxX_, minY_);
    b->SetPoints(std::move(corners));
    return b;
}

void C_FigRect::UpdatePosition() {
    // Both corners are converted before position_ is touched, so a throw leaves the old centre.
    // Example: x of 100 and 205 gives 305 / 2 = 152.
    AbsolutePoint a{}, c{};
    if (!FigBearingToAbs(minX_, minY_, &a) || !FigBearingToAbs(maxX_, maxY_, &c))
        ThrowAutomationError(kScFigConvert, Sjis(kTextConvert));
    // The sum of two coordinates may pass 32 bits: add wide, halve toward zero.
    const AbsolutePoint centre{
        static_cast<std::int32_t>((static_cast<std::int64_t>(a.x) + c.x) / 2),
        static_cast<std::int32_t>((static_cast<std::int64_t>(a.y) + c.y) / 2)};
    FigAbsToBearing(centre, &position_);
}

void C_FigRect::GetRectangle(Bstr* minX, Bstr* minY, Bstr* maxX, Bstr* maxY) {
    *minX = BearingTextOf(minX_);
    *minY = BearingTextOf(minY_);
    *maxX = BearingTextOf(maxX_);
    *maxY = BearingTextOf(maxY_);
}

void C_FigRect::SetRectangle(const Bstr& minX, const Bstr& minY, const Bstr& maxX, const Bstr& maxY) {
    CheckLongitude(minX);
    CheckLongitude(maxX);
    CheckLatitude(minY);
    CheckLatitude(maxY);
    // UpdatePosition works on the members, so the new texts must be stored before it can judge
    // them; these copies make that reversible.
    BearingText old[4];
    std::memcpy(old[0], minX_, 16);
    std::memcpy(old[1], minY_, 16);
    std::memcpy(old[2], maxX_, 16);
    std::memcpy(old[3], maxY_, 16);
    StoreBearingText(minX_, minX);
    StoreBearingText(minY_, minY);
    StoreBearingText(maxX_, maxX);
    StoreBearingText(maxY_, maxY);
    try {
        UpdatePosition();
    } catch (...) {
        // Nothing is kept when the centre cannot be found.
        std::memcpy(minX_, old[0], 16);
        std::memcpy(minY_, old[1], 16);
        std::memcpy(maxX_, old[2], 16);
        std::memcpy(maxY_, old[3], 16);
        // Passes the error on to the caller and skips the Push below.
        throw;
    }
    Push(0);
}

void C_FigRect::GetRectangleVbs(Variant* minX, Variant* minY, Variant* maxX, Variant* maxY) {
    *minX = Variant::Str(BearingTextOf(minX_));
    *minY = Variant::Str(BearingTextOf(minY_));
    *maxX = Variant::Str(BearingTextOf(maxX_));
    *maxY = Variant::Str(BearingTextOf(maxY_));
}

void C_FigRect::GetCorners(BearingPoint* min, BearingPoint* max) const {
    std::memcpy(min->x, minX_, sizeof minX_);
    std::memcpy(min->y, minY_, sizeof minY_);
    std::memcpy(max->x, maxX_, sizeof maxX_);
    std::memcpy(max->y, maxY_, sizeof maxY_);
}

// position_ is not updated: the caller either sets a stored position, as the archive reader does,
// or calls UpdatePosition afterwards, as the legacy reader does.
void C_FigRect::SetStoredCorners(const BearingPoint& min, const BearingPoint& max) {
    std::memcpy(minX_, min.x, sizeof minX_);
    std::memcpy(minY_, min.y, sizeof minY_);
    std::memcpy(maxX_, max.x, sizeof maxX_);
    std::memcpy(maxY_, max.y, sizeof maxY_);
}

}  // namespace qmfig
