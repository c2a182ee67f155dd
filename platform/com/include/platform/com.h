// Component object model: result codes, GUIDs, the reference-counted IUnknown and IDispatch
// interfaces, and a smart pointer for them.
//
// Objects live in one process and are reached through pure interfaces with virtual functions,
// as COM's in-process objects are. Every interface derives from IUnknown; an object answers
// QueryInterface for each interface it implements and counts its references itself.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#ifndef PLAT_VISIBLE
#define PLAT_VISIBLE [[gnu::visibility("default")]]
#endif

namespace PLAT_VISIBLE plat {

using HRESULT = std::int32_t;
using SCODE = HRESULT;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr HRESULT MakeHresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);
// The library named by a registration does not exist.
inline constexpr HRESULT E_MODNOTFOUND = MakeHresult(0x8007007E);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000F);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHresult(0x80030057);

// Errors of controls: 0x800A0000 | code. The code is what a script host shows as the error
// number.
constexpr SCODE ControlScode(std::uint16_t code) { return MakeHresult(0x800A0000u | code); }
inline constexpr SCODE CTL_E_OUTOFMEMORY = ControlScode(7);
inline constexpr SCODE CTL_E_BADFILENAME = ControlScode(52);
inline constexpr SCODE CTL_E_DEVICEIOERROR = ControlScode(57);
inline constexpr SCODE CTL_E_INVALIDPROPERTYVALUE = ControlScode(380);
inline constexpr SCODE CTL_E_SETNOTSUPPORTED = ControlScode(383);
inline constexpr SCODE CTL_E_GETNOTSUPPORTED = ControlScode(394);
inline constexpr SCODE CTL_E_PRINTERERROR = ControlScode(482);

// ---- GUIDs --------------------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false on any other form.
constexpr bool ParseGuidText(std::string_view s, GUID& g) {
    if (s.size() == 38) {
        if (s.front() != '{' || s.back() != '}') return false;
        s = s.substr(1, 36);
    }
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    std::uint8_t b[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (s[i] == '-') {
            ++i;
            continue;
        }
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    g.Data1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
    g.Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    g.Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return true;
}
}  // namespace detail

// A GUID from its registry text, checked at compile time:
//   constexpr CLSID kClsid = Guid("{B967AE8D-587D-4974-AD3C-1873E453EB0A}");
consteval GUID Guid(const char* text) {
    GUID g;
    std::string_view s(text);
    if (!detail::ParseGuidText(s, g)) throw "malformed GUID text";
    return g;
}

// Runtime parse of the same form; nullopt when malformed.
std::optional<GUID> ParseGuid(std::string_view text);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits, as the registry holds it.
std::string GuidToString(const GUID& g);

inline constexpr IID IID_NULL{};
inline constexpr IID IID_IUnknown = Guid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = Guid("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = Guid("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_IConnectionPointContainer = Guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IConnectionPoint = Guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IPropertyNotifySink = Guid("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");

// ---- Interfaces ---------------------------------------------------------------------------

struct IUnknown {
    static constexpr IID kIid = IID_IUnknown;
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// The interface id of an interface type, for ComPtr and QueryInterface<T>: each interface
// declares `static constexpr IID kIid`.
template <class T>
concept Interface = requires { { T::kIid } -> std::convertible_to<IID>; };

// Owning pointer to an interface: one reference while it holds the pointer.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference on p.
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    ComPtr(const ComPtr<U>& o) : p_(o.get()) {
        if (p_) p_->AddRef();
    }
    ~ComPtr() { reset(); }
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    // Adopts a reference that the caller already owns (an out-parameter or a new object).
    static ComPtr Adopt(T* p) {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Releases what is held and returns the slot for an out-parameter.
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

    // QueryInterface for U; null when the object does not implement it.
    template <Interface U>
    ComPtr<U> As() const {
        ComPtr<U> r;
        if (p_) p_->QueryInterface(U::kIid, r.put_void());
        return r;
    }

private:
    T* p_ = nullptr;
};

// QueryInterface on any interface pointer; null when p is null or lacks U.
template <Interface U, class T>
ComPtr<U> QueryInterface(T* p) {
    ComPtr<U> r;
    if (p) p->QueryInterface(U::kIid, r.put_void());
    return r;
}

// ---- Per-library object count -------------------------------------------------------------

namespace detail {
// One counter per shared library (hidden, so each library that includes this header has its
// own): live objects plus server locks of that library, for DllCanUnloadNow.
[[gnu::visibility("hidden")]] inline std::atomic<long> g_moduleUsage{0};
}  // namespace detail

// Hidden as well: a call must reach the copy of the library it is made from.
struct ModuleRef {
    std::atomic<long>* usage;
};
[[gnu::visibility("hidden")]] inline ModuleRef ThisModule() { return {&detail::g_moduleUsage}; }
[[gnu::visibility("hidden")]] inline long ModuleUsage() {
    return detail::g_moduleUsage.load(std::memory_order_acquire);
}

// Base of the objects our libraries implement (derive from it first, so that the object is
// deleted at the address it was made at): a reference count that starts at 1 (the creator's
// reference) and deletes the object when it drops to 0, and the usage count of the library that
// defines the object's class (the default argument is evaluated there, in the derived class's
// constructor).
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

protected:
    explicit RefCounted(ModuleRef module = ThisModule()) : module_(module) {
        module_.usage->fetch_add(1, std::memory_order_relaxed);
    }
    virtual ~RefCounted() { module_.usage->fetch_sub(1, std::memory_order_acq_rel); }
    std::uint32_t AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t ReleaseImpl() {
        std::uint32_t n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) delete this;
        return n;
    }

private:
    ModuleRef module_;
    std::atomic<std::uint32_t> refs_{1};
};

}  // namespace plat
