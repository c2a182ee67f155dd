// Automation values: BSTR strings (UTF-16) and the Variant.
//
// A Variant holds one of: nothing (VT_EMPTY), a 16- or 32-bit integer, a double, an automation
// boolean (true is -1), a BSTR, a dispatch or unknown interface (one reference held), a typed
// record pointer, or a by-reference form that points at a value of the caller's (VT_BYREF
// combined with VT_I2, VT_I4, VT_R8, VT_BOOL, VT_BSTR, VT_DISPATCH or VT_VARIANT).
//
// A record pointer is how a raw record address travels between controls of one process: the
// address, the size of the record in bytes and the record type's name. The receiver asks for
// the type by name and gets null when the name differs or the record is smaller than it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace PLAT_VISIBLE plat {

struct IDispatch;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_RECORD = 36,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// An automation string: UTF-16 code units. The null BSTR and the empty BSTR are the same.
class Bstr {
public:
    Bstr() = default;
    Bstr(std::u16string s) : s_(std::move(s)) {}
    Bstr(const char16_t* s) : s_(s ? s : u"") {}
    Bstr(std::u16string_view s) : s_(s) {}

    // From CP932 text; nullopt when the bytes are not valid CP932.
    static std::optional<Bstr> FromCp932(std::string_view cp932);
    // From ASCII or CP932 text that is known to be valid (our own literals, numbers); invalid
    // bytes become U+FFFD.
    static Bstr FromText(std::string_view cp932);
    // CP932 form; nullopt when a character has no CP932 form.
    std::optional<std::string> ToCp932() const;

    const std::u16string& str() const { return s_; }
    std::u16string_view view() const { return s_; }
    const char16_t* c_str() const { return s_.c_str(); }
    std::size_t length() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    friend bool operator==(const Bstr&, const Bstr&) = default;

private:
    std::u16string s_;
};

class Variant;

// The record pointer held by a VT_RECORD variant.
struct RecordRef {
    std::string type;        // the record type's name, e.g. "FigDataBlock"
    void* data = nullptr;    // may be null (a record that is absent)
    std::size_t size = 0;    // bytes readable (and writable) at data
};

class Variant {
public:
    Variant() noexcept {}
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant() { Clear(); }

    // Values. Integers, doubles and booleans are named to keep the type visible at the call.
    static Variant I2(std::int16_t v);
    static Variant I4(std::int32_t v);
    static Variant R8(double v);
    static Variant Bool(bool v);
    static Variant Str(Bstr v);
    // CP932 text made into a BSTR (invalid bytes become U+FFFD).
    static Variant Text(std::string_view cp932);
    // Takes a new reference on p (null allowed).
    static Variant Dispatch(IDispatch* p);
    static Variant Unknown(IUnknown* p);
    static Variant Record(std::string_view type, void* data, std::size_t size);

    // By-reference forms: the pointer must stay valid while the variant is in use.
    static Variant RefI2(std::int16_t* p);
    static Variant RefI4(std::int32_t* p);
    static Variant RefR8(double* p);
    static Variant RefBool(VARIANT_BOOL* p);
    static Variant RefStr(Bstr* p);
    static Variant RefDispatch(IDispatch** p);
    static Variant RefVariant(Variant* p);

    VARTYPE vt() const { return vt_; }
    bool IsByRef() const { return (vt_ & VT_BYREF) != 0; }
    bool IsEmpty() const { return vt_ == VT_EMPTY; }

    // Accessors of the held value; the type must match (checked with an assertion).
    std::int16_t i2() const;
    std::int32_t i4() const;
    double r8() const;
    VARIANT_BOOL boolVal() const;
    const Bstr& bstr() const;
    IDispatch* dispatch() const;
    IUnknown* unknown() const;
    const RecordRef& record() const;
    std::int16_t* refI2() const;
    std::int32_t* refI4() const;
    double* refR8() const;
    VARIANT_BOOL* refBool() const;
    Bstr* refStr() const;
    IDispatch** refDispatch() const;
    Variant* refVariant() const;

    // The value a by-reference variant points at, as a plain variant (a copy); a plain variant
    // is returned as it is. VT_BYREF|VT_VARIANT is followed through any depth of nesting
    // (bounded, a cycle gives VT_EMPTY).
    Variant Value() const;

    // Converts to `to` (VT_EMPTY, VT_I2, VT_I4, VT_R8, VT_BOOL, VT_BSTR, VT_DISPATCH, VT_UNKNOWN,
    // VT_RECORD, or VT_VARIANT for an unchanged copy), following by-reference forms first.
    // Returns S_OK, DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW or DISP_E_BADVARTYPE.
    HRESULT ChangeType(VARTYPE to, Variant* out) const;

    // Conveniences over ChangeType.
    std::optional<std::int32_t> ToI4() const;
    std::optional<bool> ToBool() const;
    std::optional<Bstr> ToBstr() const;
    // CP932 text of the value; nullopt when it cannot be converted or has no CP932 form.
    std::optional<std::string> ToText() const;

    // The record data when this is (or refers to) a record pointer of that type at least
    // minSize bytes long; null otherwise (also for an absent record).
    void* RecordData(std::string_view type, std::size_t minSize) const;
    template <class T>
    T* RecordPtr(std::string_view type) const {
        return static_cast<T*>(RecordData(type, sizeof(T)));
    }

    // Stores v into what a by-reference variant points at, converting it to the pointed type
    // (VT_BYREF|VT_VARIANT takes v unchanged). DISP_E_TYPEMISMATCH when this is not by-reference.
    HRESULT AssignThroughRef(const Variant& v) const;

    void Clear();

private:
    VARTYPE vt_ = VT_EMPTY;
    union {
        std::int16_t i2_;
        std::int32_t i4_;
        double r8_;
        VARIANT_BOOL bool_;
        Bstr* bstr_;
        IUnknown* unk_;
        IDispatch* disp_;
        RecordRef* rec_;
        void* ref_;
    } u_{};
};

}  // namespace plat
