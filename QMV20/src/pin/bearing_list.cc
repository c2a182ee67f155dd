// The BearingList automation object and its registration data.
#include "qmv20/bearing_list.h"

#include <cstring>
#include <optional>

#include "platform/text.h"
#include "qmexv20.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// Both texts of a point pass the extension library's checks; they are then copied whole (the
// checks accept at most 15 characters).
void CopyText(char (&field)[32], const Bstr& text) {
    // The field is cleared first, so a text that cannot be converted to CP932 leaves an empty
    // string, and the bytes behind a short text are zero.
    std::memset(field, 0, sizeof field);
    const std::optional<std::string> cp932 = Utf16ToCp932(std::u16string_view(text.c_str()));
    if (cp932) Cp932Copy(field, sizeof field, *cp932);
}

Bstr TextOf(const char (&field)[32]) {
    // strnlen stops at the end of the 32-byte field, so the read stays inside it even without a
    // terminator. A text that does not convert back answers an empty Bstr.
    const std::string s(field, strnlen(field, sizeof field));
    std::optional<std::u16string> w = Cp932ToUtf16(s);
    return w ? Bstr(w->c_str()) : Bstr();
}

}  // namespace

IUnknown* C_BearingList::CreateInstance() { return static_cast<IDispatch*>(new C_BearingList); }

ComPtr<C_BearingList> C_BearingList::Create() {
    return ComPtr<C_BearingList>::Adopt(new C_BearingList);
}

// Null answers both a null pointer and an object of another class, so HitCheckUnitByPolygon needs
// a single test.
C_BearingList* C_BearingList::FromDispatch(IDispatch* d) {
    return d ? dynamic_cast<C_BearingList*>(d) : nullptr;
}

std::int32_t C_BearingList::GetPointCount() { return static_cast<std::int32_t>(entries_.size()); }

void C_BearingList::AddPoint(const Bstr& x, const Bstr& y) {
    // Both texts are checked before the list is touched: a good x with a bad y throws and adds no
    // half point.
    if (ExCheckBearingX(x.c_str()) == 0 || ExCheckBearingY(y.c_str()) == 0)
        ThrowAutomationError(kScBadPointText);
    BearingListEntry e{};
    CopyText(e.x, x);
    CopyText(e.y, y);
    entries_.push_back(e);
}

const BearingListEntry& C_BearingList::At(std::int32_t index) const {
    // With three points the indices 0 to 2 pass, while -1 and 3 throw; on an empty list every
    // index throws.
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        ThrowAutomationError(DISP_E_BADINDEX);
    return entries_[static_cast<std::size_t>(index)];
}

void C_BearingList::RemovePoint(std::int32_t index) {
    // Called only for its throw, since erase must not see an index outside the list. The points
    // behind the removed one move down: after removing 1 of 0, 1, 2, the old point 2 has index 1.
    At(index);
    entries_.erase(entries_.begin() + index);
}

void C_BearingList::ClearPoint() {
    entries_.clear();
    // clear() keeps the vector's capacity; this asks for the memory to be given back too.
    entries_.shrink_to_fit();
}

Bstr C_BearingList::GetxPoint(std::int16_t index) { return TextOf(At(index).x); }
Bstr C_BearingList::GetyPoint(std::int16_t index) { return TextOf(At(index).y); }

void C_BearingList::SetxPoint(std::int16_t index, const Bstr& x) {
    // The index is judged before the text, so when both are bad the caller gets the index error.
    // It also guards the unchecked subscript below. A refused text leaves the old one in place.
    At(index);
    if (ExCheckBearingX(x.c_str()) == 0) ThrowAutomationError(kScInvalidPropertyValue);
    CopyText(entries_[static_cast<std::size_t>(index)].x, x);
}

void C_BearingList::SetyPoint(std::int16_t index, const Bstr& y) {
    At(index);
    if (ExCheckBearingY(y.c_str()) == 0) ThrowAutomationError(kScInvalidPropertyValue);
    CopyText(entries_[static_cast<std::size_t>(index)].y, y);
}

std::vector<std::uint32_t> C_BearingList::PolygonBlock() const {
    // Layout of the block: a 4-byte count, 32 bytes per point (x at 0, y at 16) and 32 spare bytes
    // that stay zero. HitCheckUnitByPolygon hands it to the engine as a BearingPolygon, so the
    // layout must not change on its own.
    constexpr std::size_t kHeader = 4, kPoint = 32, kSpare = 32;
    const std::size_t n = entries_.size();
    const std::size_t bytes = kHeader + kPoint * n + kSpare;
    // Rounded up to whole 32-bit words, which also aligns the count. Two points need 4 + 64 + 32 =
    // 100 bytes, so 25 words; the second point starts at byte 36 and its y at byte 52.
    std::vector<std::uint32_t> block((bytes + 3) / 4, 0);
    auto* b = reinterpret_cast<unsigned char*>(block.data());
    block[0] = static_cast<std::uint32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char* p = b + kHeader + kPoint * i;
        // Each text in its 16-byte field, terminated (the checked texts fit).
        Cp932Copy(reinterpret_cast<char*>(p), 16,
                  std::string_view(entries_[i].x, strnlen(entries_[i].x, 32)));
        Cp932Copy(reinterpret_cast<char*>(p + 16), 16,
                  std::string_view(entries_[i].y, strnlen(entries_[i].y, 32)));
    }
    return block;
}

const DispatchTable& C_BearingList::DispTable() const { return Table(); }

const DispatchTable& C_BearingList::Table() {
    using B = C_BearingList;
    // Built on the first call and kept until the process ends, so the addresses of its Info()
    // given out below stay valid.
    static const DispatchTable table("I_BearingList", kIidIBearingList, {
        PropertyGet<&B::GetPointCount>("PointCount", 1),
        Method<&B::AddPoint>("AddPoint", 2, {"x", "y"}),
        Method<&B::RemovePoint>("RemovePoint", 3, {"nIndex"}),
        Method<&B::ClearPoint>("ClearPoint", 4),
        Property<&B::GetxPoint, &B::SetxPoint>("xPoint", 5, {"nIndex"}),
        Property<&B::GetyPoint, &B::SetyPoint>("yPoint", 6, {"nIndex"}),
    }, "BearingList");
    return table;
}

namespace {

const TypeInfo& CoClassInfo() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.kind = TypeKind::CoClass;
        t.guid = kClsidBearingList;
        t.name = "BearingList";
        t.help = "BearingList";
        // Calling Table() here completes the table before this object, so the pointer is valid
        // from the start and the table is destroyed after it.
        t.defaultInterface = &C_BearingList::Table().Info();
        return t;
    }();
    return info;
}

}  // namespace

ClassDef BearingListClass() {
    ClassDef c;
    c.clsid = kClsidBearingList;
    c.progId = kBearingListProgId;
    c.typeName = "BearingList";
    c.create = &C_BearingList::CreateInstance;
    return c;
}

std::vector<const TypeInfo*> BearingListTypes() {
    // Both pointers lead to function-local statics; the caller must not delete them.
    return {&C_BearingList::Table().Info(), &CoClassInfo()};
}

}  // namespace qmv20
