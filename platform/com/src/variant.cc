// GUID text, BSTR text conversion and the Variant with its conversions.
#include "platform/variant.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/dispatch.h"
#include "platform/text.h"

namespace PLAT_VISIBLE plat {

// Text that does not parse gives nullopt, so a partly filled GUID never leaves this function.
std::optional<GUID> ParseGuid(std::string_view text) {
    GUID g;
    if (!detail::ParseGuidText(text, g)) return std::nullopt;
    return g;
}

std::string GuidToString(const GUID& g) {
    // The text is always 38 characters: 32 hex digits, 4 hyphens and 2 braces, 39 bytes with the
    // NUL. It is upper case, and registry key names are built from it.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// ---- Bstr ---------------------------------------------------------------------------------

std::optional<Bstr> Bstr::FromCp932(std::string_view cp932) {
    // Strict: one invalid byte makes the whole conversion fail. Callers that must have a text use
    // FromText.
    auto u = Cp932ToUtf16(cp932);
    if (!u) return std::nullopt;
    return Bstr(std::move(*u));
}

// Cannot fail on bad input, unlike FromCp932, at the price of losing characters when the text is
// not valid CP932.
Bstr Bstr::FromText(std::string_view cp932) {
    if (auto b = FromCp932(cp932)) return *b;
    // Not valid CP932 as a whole: keep the ASCII bytes and mark every other byte.
    std::u16string out;
    out.reserve(cp932.size());
    // Works byte by byte, not by character. In a damaged text the pair 0x83 0x5C becomes U+FFFD
    // and a backslash, as its second byte is in the ASCII range.
    for (unsigned char c : cp932) out.push_back(c < 0x80 ? char16_t(c) : u'\uFFFD');
    return Bstr(std::move(out));
}

std::optional<std::string> Bstr::ToCp932() const { return Utf16ToCp932(s_); }

namespace detail {
std::optional<std::string> Cp932OfBstr(const Bstr& b) { return b.ToCp932(); }
Bstr BstrOfCp932(std::string_view s) { return Bstr::FromText(s); }

// Returns the path in CP932 or throws AutomationError; there is no empty result to test for.
std::string Cp932PathOfBstr(const Bstr& b) {
    std::string why;
    std::optional<std::string> path = Utf16PathToCp932(b.view(), &why);
    if (path) return std::move(*path);
    // The message names the path as the host gave it; the CP932 form of the message (for the
    // kit's own callers) takes CP932's neighbours.
    std::optional<std::u16string> reason = Utf8ToUtf16(why);
    Bstr wide(u"Bad file name \"" + b.str() + u"\": " + reason.value_or(u"it has no CP932 form"));
    // If the message has no CP932 form either, the standard text of the error code takes its
    // place, so the narrow description is still filled.
    std::string narrow = wide.ToCp932().value_or(StandardErrorText(CTL_E_BADFILENAME));
    throw AutomationError(CTL_E_BADFILENAME, std::move(narrow), std::move(wide));
}
}  // namespace detail

// ---- Variant: life --------------------------------------------------------------------------

Variant::Variant(const Variant& o) { *this = o; }

// Ownership of the string, record or reference passes over without copying or AddRef. The source
// must become VT_EMPTY, or both would free the same payload.
Variant::Variant(Variant&& o) noexcept : vt_(o.vt_), u_(o.u_) {
    o.vt_ = VT_EMPTY;
    o.u_.ref_ = nullptr;
}

Variant& Variant::operator=(const Variant& o) {
    if (this == &o) return *this;
    // The copy is completed in a local before *this is touched. If an allocation throws, the old
    // value survives, and nothing is released while o is still being read.
    Variant copy;
    copy.vt_ = o.vt_;
    switch (o.vt_) {
        case VT_BSTR: copy.u_.bstr_ = new Bstr(*o.u_.bstr_); break;
        case VT_RECORD: copy.u_.rec_ = new RecordRef(*o.u_.rec_); break;
        case VT_DISPATCH:
            copy.u_.disp_ = o.u_.disp_;
            // A copied interface pointer needs a reference of its own, because each Variant
            // releases one in Clear.
            if (copy.u_.disp_) copy.u_.disp_->AddRef();
            break;
        case VT_UNKNOWN:
            copy.u_.unk_ = o.u_.unk_;
            if (copy.u_.unk_) copy.u_.unk_->AddRef();
            break;
        // Numbers are copied as bits, and so are the VT_BYREF forms: the copy refers to the same
        // caller's variable.
        default: copy.u_ = o.u_; break;
    }
    *this = std::move(copy);
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this == &o) return *this;
    // The old payload has to be released before the tag and union are overwritten, as they are the
    // only record of it.
    Clear();
    vt_ = o.vt_;
    u_ = o.u_;
    o.vt_ = VT_EMPTY;
    o.u_.ref_ = nullptr;
    return *this;
}

// Releases what the tag says is owned and leaves VT_EMPTY, so a second call does nothing.
// By-reference types fall to the default case: the variable belongs to the caller and is left
// alone.
void Variant::Clear() {
    switch (vt_) {
        case VT_BSTR: delete u_.bstr_; break;
        case VT_RECORD: delete u_.rec_; break;
        case VT_DISPATCH:
            if (u_.disp_) u_.disp_->Release();
            break;
        case VT_UNKNOWN:
            if (u_.unk_) u_.unk_->Release();
            break;
        default: break;
    }
    vt_ = VT_EMPTY;
    u_.ref_ = nullptr;
}

// ---- Variant: construction ----------------------------------------------------------------

Variant Variant::I2(std::int16_t v) {
    Variant r;
    r.vt_ = VT_I2;
    r.u_.i2_ = v;
    return r;
}
Variant Variant::I4(std::int32_t v) {
    Variant r;
    r.vt_ = VT_I4;
    r.u_.i4_ = v;
    return r;
}
Variant Variant::R8(double v) {
    Variant r;
    r.vt_ = VT_R8;
    r.u_.r8_ = v;
    return r;
}
// True is stored as VARIANT_TRUE, which is -1, so converting it to a number gives -1 and not 1.
Variant Variant::Bool(bool v) {
    Variant r;
    r.vt_ = VT_BOOL;
    r.u_.bool_ = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}
Variant Variant::Str(Bstr v) {
    Variant r;
    // The tag is set after the allocation. If new throws, r is still VT_EMPTY and owns nothing.
    r.u_.bstr_ = new Bstr(std::move(v));
    r.vt_ = VT_BSTR;
    return r;
}
Variant Variant::Text(std::string_view cp932) { return Str(Bstr::FromText(cp932)); }
// Adds a reference of its own, so the caller keeps and must still release its one. A null pointer
// is allowed and gives a VT_DISPATCH without an object.
Variant Variant::Dispatch(IDispatch* p) {
    Variant r;
    r.vt_ = VT_DISPATCH;
    r.u_.disp_ = p;
    if (p) p->AddRef();
    return r;
}
Variant Variant::Unknown(IUnknown* p) {
    Variant r;
    r.vt_ = VT_UNKNOWN;
    r.u_.unk_ = p;
    if (p) p->AddRef();
    return r;
}
// Stores the address, not the bytes: the record has to outlive this Variant and its copies. With
// null data the size is forced to 0.
Variant Variant::Record(std::string_view type, void* data, std::size_t size) {
    Variant r;
    r.u_.rec_ = new RecordRef{std::string(type), data, data ? size : 0};
    r.vt_ = VT_RECORD;
    return r;
}

// Makes a by-reference Variant around a caller's variable. The pointer is not owned, so the
// variable must live as long as the Variant or a copy of it is used.
#define PLAT_REF_FACTORY(Name, T, VT)    \
    Variant Variant::Name(T* p) {        \
        Variant r;                       \
        r.vt_ = VT_BYREF | (VT);         \
        r.u_.ref_ = p;                   \
        return r;                        \
    }
// The C++ type and the VT code must agree, as the ref accessors, Value and AssignThroughRef cast
// the void pointer back by the code alone.
PLAT_REF_FACTORY(RefI2, std::int16_t, VT_I2)
PLAT_REF_FACTORY(RefI4, std::int32_t, VT_I4)
PLAT_REF_FACTORY(RefR8, double, VT_R8)
PLAT_REF_FACTORY(RefBool, VARIANT_BOOL, VT_BOOL)
PLAT_REF_FACTORY(RefStr, Bstr, VT_BSTR)
PLAT_REF_FACTORY(RefDispatch, IDispatch*, VT_DISPATCH)
PLAT_REF_FACTORY(RefVariant, Variant, VT_VARIANT)
#undef PLAT_REF_FACTORY

// ---- Variant: access ----------------------------------------------------------------------

std::int16_t Variant::i2() const {
    // The accessors do not convert. The assert is gone in builds with NDEBUG, so callers check
    // vt() first or go through ToI4, ToBool and the like.
    assert(vt_ == VT_I2);
    return u_.i2_;
}
std::int32_t Variant::i4() const {
    assert(vt_ == VT_I4);
    return u_.i4_;
}
double Variant::r8() const {
    assert(vt_ == VT_R8);
    return u_.r8_;
}
VARIANT_BOOL Variant::boolVal() const {
    assert(vt_ == VT_BOOL);
    return u_.bool_;
}
const Bstr& Variant::bstr() const {
    // The reference is into this Variant's own string and ends with the next Clear or assignment.
    assert(vt_ == VT_BSTR);
    return *u_.bstr_;
}
IDispatch* Variant::dispatch() const {
    assert(vt_ == VT_DISPATCH);
    // Returned without AddRef: the pointer is borrowed and is good only while the Variant holds
    // it.
    return u_.disp_;
}
IUnknown* Variant::unknown() const {
    assert(vt_ == VT_UNKNOWN);
    return u_.unk_;
}
const RecordRef& Variant::record() const {
    assert(vt_ == VT_RECORD);
    return *u_.rec_;
}
std::int16_t* Variant::refI2() const {
    // The tag must match as a whole. A plain VT_I2 is refused here just as a by-reference value is
    // in i2().
    assert(vt_ == (VT_BYREF | VT_I2));
    return static_cast<std::int16_t*>(u_.ref_);
}
std::int32_t* Variant::refI4() const {
    assert(vt_ == (VT_BYREF | VT_I4));
    return static_cast<std::int32_t*>(u_.ref_);
}
double* Variant::refR8() const {
    assert(vt_ == (VT_BYREF | VT_R8));
    return static_cast<double*>(u_.ref_);
}
VARIANT_BOOL* Variant::refBool() const {
    assert(vt_ == (VT_BYREF | VT_BOOL));
    return static_cast<VARIANT_BOOL*>(u_.ref_);
}
Bstr* Variant::refStr() const {
    assert(vt_ == (VT_BYREF | VT_BSTR));
    return static_cast<Bstr*>(u_.ref_);
}
IDispatch** Variant::refDispatch() const {
    assert(vt_ == (VT_BYREF | VT_DISPATCH));
    return static_cast<IDispatch**>(u_.ref_);
}
Variant* Variant::refVariant() const {
    assert(vt_ == (VT_BYREF | VT_VARIANT));
    return static_cast<Variant*>(u_.ref_);
}

// Gives a value with no VT_BYREF left in it, copied from what the reference points to. Null
// references give VT_EMPTY.
Variant Variant::Value() const {
    const Variant* v = this;
    // Nested VT_BYREF|VT_VARIANT chains are followed a bounded number of times.
    for (int depth = 0; v->vt_ == (VT_BYREF | VT_VARIANT); ++depth) {
        // Sixteen links are followed and a seventeenth gives an empty Variant, so one that refers
        // to itself ends the loop too.
        if (depth == 16 || !v->u_.ref_) return Variant();
        v = static_cast<const Variant*>(v->u_.ref_);
    }
    if (!v->IsByRef()) return *v;
    if (!v->u_.ref_) return Variant();
    switch (v->vt_ & VT_TYPEMASK) {
        case VT_I2: return I2(*static_cast<std::int16_t*>(v->u_.ref_));
        case VT_I4: return I4(*static_cast<std::int32_t*>(v->u_.ref_));
        case VT_R8: return R8(*static_cast<double*>(v->u_.ref_));
        case VT_BOOL: {
            // Built by hand to keep the raw number: a caller's VARIANT_BOOL of 1 stays 1, where
            // Bool() would make it -1.
            Variant r;
            r.vt_ = VT_BOOL;
            r.u_.bool_ = *static_cast<VARIANT_BOOL*>(v->u_.ref_);
            return r;
        }
        case VT_BSTR: return Str(*static_cast<Bstr*>(v->u_.ref_));
        case VT_DISPATCH: return Dispatch(*static_cast<IDispatch**>(v->u_.ref_));
        default: return Variant();
    }
}

// ---- Conversions --------------------------------------------------------------------------

namespace {

// Rounds half to even, as automation converts doubles to integers.
bool RoundToInt(double d, double lo, double hi, long long* out) {
    // NaN has to go first: both range comparisons below are false for it, and casting it to an
    // integer is undefined.
    if (std::isnan(d)) return false;
    // 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    double r = std::nearbyint(d);  // default rounding mode: to nearest, ties to even
    // The range is tested after rounding: for VT_I2, 32767.4 becomes 32767 and fits, while 32767.5
    // becomes 32768 and is refused.
    if (r < lo || r > hi) return false;
    *out = static_cast<long long>(r);
    return true;
}

bool IsSpace16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Case-insensitive ASCII comparison of a UTF-16 text with an ASCII word.
bool EqualsAscii(std::u16string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t a = s[i];
        char b = word[i];
        if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != char16_t(b)) return false;
    }
    return true;
}

// A number in a text: optional blanks, sign, digits with an optional fraction and exponent,
// optional blanks. "True"/"False" read as -1 and 0.
std::optional<double> ParseNumber(std::u16string_view s) {
    while (!s.empty() && IsSpace16(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace16(s.back())) s.remove_suffix(1);
    // -1 is the number behind VARIANT_TRUE, so "True" and a true Bool convert to the same integer.
    if (EqualsAscii(s, "true")) return -1.0;
    if (EqualsAscii(s, "false")) return 0.0;
    // Blanks are already removed, so a text of blanks only is no number. It does not count as 0,
    // unlike VT_EMPTY in ChangeType.
    if (s.empty() || s.size() > 64) return std::nullopt;
    std::string a;
    for (char16_t c : s) {
        // Full-width digits and other characters outside ASCII are refused, not folded.
        if (c > 0x7F) return std::nullopt;
        a.push_back(static_cast<char>(c));
    }
    // Only the characters of a decimal number; strtod would also take hex, inf and nan.
    bool digit = false;
    for (char c : a) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    // Sign, point and exponent letters alone, such as "-" or "e", pass the loop but are no number.
    if (!digit) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    double d = std::strtod(a.c_str(), &end);
    // The whole text must be used up: in "1-2" strtod stops after the 1. A value out of range,
    // such as "1e999", is refused too.
    if (end != a.c_str() + a.size() || errno == ERANGE) return std::nullopt;
    return d;
}

Bstr NumberText(double d) {
    char buf[40];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3". Whole numbers
    // have no point, so 3.0 is "3", and 1e20 is "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return Bstr::FromText(buf);
}

}  // namespace

// Converts into *out, which is written only on success; after any failure it still holds what it
// held before.
HRESULT Variant::ChangeType(VARTYPE to, Variant* out) const {
    // Value() never returns a by-reference Variant, so this recurses once at most.
    if (IsByRef()) return Value().ChangeType(to, out);
    if (to == VT_VARIANT || to == vt_) {
        *out = *this;
        return S_OK;
    }
    switch (to) {
        case VT_EMPTY: out->Clear(); return S_OK;
        case VT_I2:
        case VT_I4:
        case VT_R8:
        case VT_BOOL: {
            double d;
            // All numeric conversions pass through a double, which holds every 16- and 32-bit
            // integer exactly.
            switch (vt_) {
                case VT_EMPTY: d = 0; break;
                case VT_I2: d = u_.i2_; break;
                case VT_I4: d = u_.i4_; break;
                case VT_R8: d = u_.r8_; break;
                case VT_BOOL: d = u_.bool_; break;
                case VT_BSTR: {
                    auto n = ParseNumber(u_.bstr_->view());
                    // Text that is no number is a type mismatch, while a number that does not fit
                    // the target is an overflow.
                    if (!n) return DISP_E_TYPEMISMATCH;
                    d = *n;
                    break;
                }
                default: return DISP_E_TYPEMISMATCH;
            }
            long long n = 0;
            if (to == VT_R8) {
                *out = R8(d);
            } else if (to == VT_BOOL) {
                // NaN != 0 is true, so without this test NaN would convert to True.
                if (std::isnan(d)) return DISP_E_TYPEMISMATCH;
                *out = Bool(d != 0);
            } else if (to == VT_I2) {
                if (!RoundToInt(d, -32768.0, 32767.0, &n)) return DISP_E_OVERFLOW;
                *out = I2(static_cast<std::int16_t>(n));
            } else {
                if (!RoundToInt(d, -2147483648.0, 2147483647.0, &n)) return DISP_E_OVERFLOW;
                *out = I4(static_cast<std::int32_t>(n));
            }
            return S_OK;
        }
        case VT_BSTR:
            switch (vt_) {
                case VT_EMPTY: *out = Str(Bstr()); return S_OK;
                case VT_I2: *out = Str(Bstr::FromText(std::to_string(u_.i2_))); return S_OK;
                case VT_I4: *out = Str(Bstr::FromText(std::to_string(u_.i4_))); return S_OK;
                case VT_R8: *out = Str(NumberText(u_.r8_)); return S_OK;
                case VT_BOOL: *out = Str(Bstr(u_.bool_ ? u"True" : u"False")); return S_OK;
                default: return DISP_E_TYPEMISMATCH;
            }
        case VT_DISPATCH:
            if (vt_ == VT_EMPTY) {
                *out = Dispatch(nullptr);
                return S_OK;
            }
            if (vt_ == VT_UNKNOWN) {
                if (!u_.unk_) {
                    *out = Dispatch(nullptr);
                    return S_OK;
                }
                ComPtr<IDispatch> d = QueryInterface<IDispatch>(u_.unk_);
                // The object behind an IUnknown must itself offer IDispatch. The new Variant takes
                // a reference of its own besides the one d holds.
                if (!d) return DISP_E_TYPEMISMATCH;
                *out = Dispatch(d.get());
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        case VT_UNKNOWN:
            if (vt_ == VT_EMPTY) {
                *out = Unknown(nullptr);
                return S_OK;
            }
            // An IDispatch is an IUnknown, so no query is needed and this direction cannot fail.
            if (vt_ == VT_DISPATCH) {
                *out = Unknown(u_.disp_);
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        case VT_RECORD:
            if (vt_ == VT_EMPTY) {
                *out = Record("", nullptr, 0);
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        default: return DISP_E_BADVARTYPE;
    }
}

std::optional<std::int32_t> Variant::ToI4() const {
    Variant t;
    if (FAILED(ChangeType(VT_I4, &t))) return std::nullopt;
    return t.i4();
}

std::optional<bool> Variant::ToBool() const {
    Variant t;
    if (FAILED(ChangeType(VT_BOOL, &t))) return std::nullopt;
    return t.boolVal() != 0;
}

std::optional<Bstr> Variant::ToBstr() const {
    Variant t;
    if (FAILED(ChangeType(VT_BSTR, &t))) return std::nullopt;
    return t.bstr();
}

// Is nullopt in two cases: the value does not convert to text, or its text has characters CP932
// lacks. Use ToBstr to tell them apart.
std::optional<std::string> Variant::ToText() const {
    auto b = ToBstr();
    if (!b) return std::nullopt;
    return b->ToCp932();
}

// Follows VARIANT references like Value, with the same limit, but without copying. It returns the
// caller's own record memory, not a copy.
void* Variant::RecordData(std::string_view type, std::size_t minSize) const {
    const Variant* v = this;
    for (int depth = 0; v->vt_ == (VT_BYREF | VT_VARIANT); ++depth) {
        if (depth == 16 || !v->u_.ref_) return nullptr;
        v = static_cast<const Variant*>(v->u_.ref_);
    }
    if (v->vt_ != VT_RECORD) return nullptr;
    const RecordRef& r = *v->u_.rec_;
    // The type name must match exactly and the record be at least minSize bytes, so the caller can
    // cast the pointer to that type.
    if (!r.data || r.type != type || r.size < minSize) return nullptr;
    return r.data;
}

// Writes to the variable this Variant refers to. It is const because the Variant itself, tag and
// pointer, stays as it is.
HRESULT Variant::AssignThroughRef(const Variant& v) const {
    if (!IsByRef() || !u_.ref_) return DISP_E_TYPEMISMATCH;
    VARTYPE t = vt_ & VT_TYPEMASK;
    if (t == VT_VARIANT) {
        *static_cast<Variant*>(u_.ref_) = v.Value();
        return S_OK;
    }
    Variant c;
    // Converted into a local first, so a value that does not fit leaves the caller's variable
    // unchanged.
    HRESULT hr = v.ChangeType(t, &c);
    if (FAILED(hr)) return hr;
    switch (t) {
        case VT_I2: *static_cast<std::int16_t*>(u_.ref_) = c.u_.i2_; return S_OK;
        case VT_I4: *static_cast<std::int32_t*>(u_.ref_) = c.u_.i4_; return S_OK;
        case VT_R8: *static_cast<double*>(u_.ref_) = c.u_.r8_; return S_OK;
        case VT_BOOL: *static_cast<VARIANT_BOOL*>(u_.ref_) = c.u_.bool_; return S_OK;
        case VT_BSTR: *static_cast<Bstr*>(u_.ref_) = *c.u_.bstr_; return S_OK;
        case VT_DISPATCH: {
            IDispatch** slot = static_cast<IDispatch**>(u_.ref_);
            IDispatch* n = c.u_.disp_;
            // The new object gets its reference before the old one is released. If both are the
            // same object, the other order could destroy it in between.
            if (n) n->AddRef();
            if (*slot) (*slot)->Release();
            *slot = n;
            return S_OK;
        }
        default: return DISP_E_BADVARTYPE;
    }
}

}  // namespace plat
