// IDispatch, automation exceptions, static member tables and late-bound calls.
//
// An automation object declares its members once, in a static table:
//
//   const plat::DispatchTable& MyObject::DispTable() const {
//       static const plat::DispatchTable table("_DMyObject", kIidMyObject, {
//           plat::Property<&MyObject::GetName, &MyObject::SetName>("Name", 1),
//           plat::PropertyGet<&MyObject::GetCount>("Count", 2),         // read only
//           plat::PropertyPut<&MyObject::SetLink>("Link", 3),           // write only
//           plat::Method<&MyObject::Add>("Add", 4, {"nId", "sName"}),  // parameter names optional
//       });
//       return table;
//   }
//
// The C++ signatures say the automation types: int16_t (short), int32_t (long), double, bool
// (BOOL: any nonzero value arrives as true, and true leaves as -1), std::string (a BSTR,
// converted to and from CP932 at the boundary), PathText (a BSTR naming a file or folder: see
// below), Bstr (the BSTR as it is), IDispatch* (borrowed
// for the call), const Variant& (any value), and the out-parameters int16_t*, int32_t*,
// double*, bool*, std::string*, Bstr* and Variant* (VARIANT*: the caller's variant). Results
// are void, those value types, Variant or ComPtr<IDispatch>. Arguments are converted to the
// declared type as automation converts them; an argument that cannot be converted fails the
// call with DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) and the argument's index.
//
// Invoke takes named arguments as script hosts pass them: the names' ids are the parameters'
// positions (GetIDsOfNames answers them), the named values come first in DispParams::args and
// the positional ones, the leading parameters, follow in reverse order. Every parameter needs a
// value; a name that is no parameter, or names one that already has a value, fails the call
// with DISP_E_PARAMNOTFOUND.
//
// A member raises an automation exception by throwing AutomationError; Invoke hands it to the
// caller in the ExcepInfo with DISP_E_EXCEPTION. Getting a write-only or setting a read-only
// property raises CTL_E_GETNOTSUPPORTED or CTL_E_SETNOTSUPPORTED the same way.
//
// A std::string argument takes CP932's neighbour of a character CP932 lacks (〜 arrives as ～),
// as a name or a search word would on Windows. A path must not: it would name another file. A
// PathText argument arrives only when its CP932 text converts back to exactly the BSTR
// (Utf16PathToCp932); otherwise the call raises CTL_E_BADFILENAME, its description naming the
// path and the character, and the member is not called. The type information marks such a
// parameter (ParamInfo::path), so that a caller can tell every member that takes a file or folder.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/typelib.h"
#include "platform/variant.h"

namespace PLAT_VISIBLE plat {

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

// Stock events.
inline constexpr DISPID DISPID_CLICK = -600;
inline constexpr DISPID DISPID_DBLCLICK = -601;
inline constexpr DISPID DISPID_KEYDOWN = -602;
inline constexpr DISPID DISPID_KEYPRESS = -603;
inline constexpr DISPID DISPID_KEYUP = -604;
inline constexpr DISPID DISPID_MOUSEDOWN = -605;
inline constexpr DISPID DISPID_MOUSEMOVE = -606;
inline constexpr DISPID DISPID_MOUSEUP = -607;

// Ambient properties of a container's site.
inline constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
inline constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
inline constexpr DISPID DISPID_AMBIENT_FONT = -703;
inline constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
inline constexpr DISPID DISPID_AMBIENT_LOCALEID = -705;
inline constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
inline constexpr DISPID DISPID_AMBIENT_UIDEAD = -710;

// The user's default locale, as late-bound callers pass it.
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Arguments of a call, as COM lays them out: args holds argCount values in reverse order (the
// last argument first); a property put passes the new value as args[0] and names it
// DISPID_PROPERTYPUT in namedArgs.
struct DispParams {
    Variant* args = nullptr;
    DISPID* namedArgs = nullptr;
    std::uint32_t argCount = 0;
    std::uint32_t namedCount = 0;
};

struct ExcepInfo {
    std::uint16_t code = 0;
    Bstr source;
    Bstr description;
    Bstr helpFile;
    std::uint32_t helpContext = 0;
    SCODE scode = 0;
};

struct IDispatch : IUnknown {
    static constexpr IID kIid = IID_IDispatch;
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    // Our type information is plain metadata (typelib.h), not an interface.
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, const TypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, std::uint32_t count,
                                  LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, std::uint16_t flags,
                           DispParams* params, Variant* result, ExcepInfo* excep,
                           std::uint32_t* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// ---- Automation exceptions ----------------------------------------------------------------

// An automation exception: an SCODE (0x800A0000 | code for a control's errors) and a CP932
// description. Thrown by a member, reported by Invoke as DISP_E_EXCEPTION; thrown again by
// DispatchDriver on the calling side.
class AutomationError : public std::exception {
public:
    AutomationError(SCODE scode, std::string description, std::uint32_t helpContext = 0,
                    std::string source = {});
    // With a description that CP932 cannot hold as it is (it names a character CP932 lacks):
    // the caller's ExcepInfo receives `wide` whole; description() is `description`.
    AutomationError(SCODE scode, std::string description, Bstr wide);
    ~AutomationError() override;
    const char* what() const noexcept override;

    SCODE scode() const { return scode_; }
    const std::string& description() const { return description_; }
    std::uint32_t helpContext() const { return helpContext_; }
    const std::string& source() const { return source_; }

    // Fills an ExcepInfo with this error (the texts made into BSTRs).
    void ToExcepInfo(ExcepInfo* e) const;

private:
    SCODE scode_;
    std::string description_;
    std::uint32_t helpContext_;
    std::string source_;
    Bstr wideDescription_;
};

// The framework's standard description of an error: for CTL_E_INVALIDPROPERTYVALUE,
// CTL_E_SETNOTSUPPORTED, CTL_E_GETNOTSUPPORTED, CTL_E_OUTOFMEMORY, CTL_E_BADFILENAME,
// CTL_E_DEVICEIOERROR, CTL_E_PRINTERERROR and the dispatch errors; empty for any other code.
std::string StandardErrorText(SCODE scode);

[[noreturn]] void ThrowAutomationError(SCODE scode, std::string description);
// With the standard description of the code.
[[noreturn]] void ThrowAutomationError(SCODE scode);

// A path that the host gives as an automation string, in CP932 as the kit's members take it:
// a std::string that came from a BSTR only when it names the same file (see above). Made from a
// std::string for the kit's own callers (a saved property bag, a property page) whose text is
// CP932 already.
class PathText : public std::string {
public:
    PathText() = default;
    PathText(std::string s) : std::string(std::move(s)) {}
    PathText(const char* s) : std::string(s) {}
};

// ---- Member tables ------------------------------------------------------------------------

class DispatchObject;

namespace detail {

// Arguments of one call in their natural order (first argument first). With named arguments,
// `order` gives for each position the index in DispParams::args that holds it.
class CallArgs {
public:
    CallArgs(DispParams& p, const std::vector<std::uint32_t>* order = nullptr) : p_(p), order_(order) {}
    std::uint32_t count() const { return p_.argCount; }
    Variant& operator[](std::uint32_t i) const { return p_.args[RawIndex(i)]; }
    // The index in DispParams::args of argument i, for argErr.
    std::uint32_t RawIndex(std::uint32_t i) const { return order_ ? (*order_)[i] : p_.argCount - 1 - i; }

private:
    DispParams& p_;
    const std::vector<std::uint32_t>* order_;
};

using Thunk = HRESULT (*)(DispatchObject* self, CallArgs& args, Variant* result,
                          std::uint32_t* argErr);

template <class T>
struct ArgTraits;

std::optional<std::string> Cp932OfBstr(const Bstr& b);
Bstr BstrOfCp932(std::string_view s);

template <>
struct ArgTraits<std::int16_t> {
    static constexpr VARTYPE kType = VT_I2;
    struct Slot {
        std::int16_t v = 0;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_I2, &t);
            if (SUCCEEDED(hr)) v = t.i2();
            return hr;
        }
        std::int16_t Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<std::int32_t> {
    static constexpr VARTYPE kType = VT_I4;
    struct Slot {
        std::int32_t v = 0;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_I4, &t);
            if (SUCCEEDED(hr)) v = t.i4();
            return hr;
        }
        std::int32_t Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<double> {
    static constexpr VARTYPE kType = VT_R8;
    struct Slot {
        double v = 0;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_R8, &t);
            if (SUCCEEDED(hr)) v = t.r8();
            return hr;
        }
        double Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<bool> {
    static constexpr VARTYPE kType = VT_BOOL;
    struct Slot {
        bool v = false;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_BOOL, &t);
            if (SUCCEEDED(hr)) v = t.boolVal() != 0;
            return hr;
        }
        bool Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<Bstr> {
    static constexpr VARTYPE kType = VT_BSTR;
    struct Slot {
        Bstr v;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_BSTR, &t);
            if (SUCCEEDED(hr)) v = t.bstr();
            return hr;
        }
        Bstr& Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<std::string> {
    static constexpr VARTYPE kType = VT_BSTR;
    struct Slot {
        std::string v;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_BSTR, &t);
            if (FAILED(hr)) return hr;
            auto s = Cp932OfBstr(t.bstr());
            if (!s) return DISP_E_TYPEMISMATCH;
            v = std::move(*s);
            return S_OK;
        }
        std::string& Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
// The CP932 path of a BSTR; throws AutomationError(CTL_E_BADFILENAME) naming the path and the
// character when it does not cross as itself.
std::string Cp932PathOfBstr(const Bstr& b);

template <>
struct ArgTraits<PathText> {
    static constexpr VARTYPE kType = VT_BSTR;
    struct Slot {
        PathText v;
        HRESULT Load(Variant& a) {
            Variant t;
            HRESULT hr = a.ChangeType(VT_BSTR, &t);
            if (FAILED(hr)) return hr;
            v = PathText(Cp932PathOfBstr(t.bstr()));
            return S_OK;
        }
        PathText& Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<IDispatch*> {
    static constexpr VARTYPE kType = VT_DISPATCH;
    struct Slot {
        Variant v;
        HRESULT Load(Variant& a) { return a.ChangeType(VT_DISPATCH, &v); }
        IDispatch* Get() { return v.dispatch(); }
        HRESULT Store() { return S_OK; }
    };
};
template <>
struct ArgTraits<Variant> {
    static constexpr VARTYPE kType = VT_VARIANT;
    struct Slot {
        Variant v;
        HRESULT Load(Variant& a) {
            v = a.Value();
            return S_OK;
        }
        Variant& Get() { return v; }
        HRESULT Store() { return S_OK; }
    };
};

// Out-parameters: the caller passes a by-reference variant. When it points at exactly the
// declared type the member writes straight through; otherwise the member works on a local
// initialised from the caller's value, converted back into the caller's variant after the call.
HRESULT LoadOutI2(Variant& a, std::int16_t** direct, std::int16_t* local);
HRESULT LoadOutI4(Variant& a, std::int32_t** direct, std::int32_t* local);
HRESULT LoadOutR8(Variant& a, double** direct, double* local);
HRESULT LoadOutBool(Variant& a, bool* local);
HRESULT LoadOutBstr(Variant& a, Bstr** direct, Bstr* local);
HRESULT LoadOutText(Variant& a, std::string* local);
HRESULT LoadOutVariant(Variant& a, Variant** direct, Variant* local);

template <class T>
struct OutArg {
    // T: the pointed type; Loader fills `direct` when the caller's storage has type T.
    T local{};
    T* direct = nullptr;
    Variant* arg = nullptr;
    T* Get() { return direct ? direct : &local; }
};

template <>
struct ArgTraits<std::int16_t*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_I2;
    struct Slot : OutArg<std::int16_t> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutI2(a, &direct, &local);
        }
        HRESULT Store() { return direct ? S_OK : arg->AssignThroughRef(Variant::I2(local)); }
    };
};
template <>
struct ArgTraits<std::int32_t*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_I4;
    struct Slot : OutArg<std::int32_t> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutI4(a, &direct, &local);
        }
        HRESULT Store() { return direct ? S_OK : arg->AssignThroughRef(Variant::I4(local)); }
    };
};
template <>
struct ArgTraits<double*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_R8;
    struct Slot : OutArg<double> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutR8(a, &direct, &local);
        }
        HRESULT Store() { return direct ? S_OK : arg->AssignThroughRef(Variant::R8(local)); }
    };
};
template <>
struct ArgTraits<bool*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_BOOL;
    struct Slot : OutArg<bool> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutBool(a, &local);
        }
        HRESULT Store() { return arg->AssignThroughRef(Variant::Bool(local)); }
    };
};
template <>
struct ArgTraits<Bstr*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_BSTR;
    struct Slot : OutArg<Bstr> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutBstr(a, &direct, &local);
        }
        HRESULT Store() { return direct ? S_OK : arg->AssignThroughRef(Variant::Str(local)); }
    };
};
template <>
struct ArgTraits<std::string*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_BSTR;
    struct Slot : OutArg<std::string> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutText(a, &local);
        }
        HRESULT Store() { return arg->AssignThroughRef(Variant::Str(BstrOfCp932(local))); }
    };
};
template <>
struct ArgTraits<Variant*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_VARIANT;
    struct Slot : OutArg<Variant> {
        HRESULT Load(Variant& a) {
            arg = &a;
            return LoadOutVariant(a, &direct, &local);
        }
        HRESULT Store() { return direct ? S_OK : arg->AssignThroughRef(local); }
    };
};

template <class R>
struct ResultTraits;
template <>
struct ResultTraits<void> {
    static constexpr VARTYPE kType = VT_EMPTY;
};
template <>
struct ResultTraits<std::int16_t> {
    static constexpr VARTYPE kType = VT_I2;
    static Variant Make(std::int16_t v) { return Variant::I2(v); }
};
template <>
struct ResultTraits<std::int32_t> {
    static constexpr VARTYPE kType = VT_I4;
    static Variant Make(std::int32_t v) { return Variant::I4(v); }
};
template <>
struct ResultTraits<double> {
    static constexpr VARTYPE kType = VT_R8;
    static Variant Make(double v) { return Variant::R8(v); }
};
template <>
struct ResultTraits<bool> {
    static constexpr VARTYPE kType = VT_BOOL;
    static Variant Make(bool v) { return Variant::Bool(v); }
};
template <>
struct ResultTraits<std::string> {
    static constexpr VARTYPE kType = VT_BSTR;
    static Variant Make(const std::string& v) { return Variant::Str(BstrOfCp932(v)); }
};
template <>
struct ResultTraits<Bstr> {
    static constexpr VARTYPE kType = VT_BSTR;
    static Variant Make(Bstr v) { return Variant::Str(std::move(v)); }
};
template <>
struct ResultTraits<Variant> {
    static constexpr VARTYPE kType = VT_VARIANT;
    static Variant Make(Variant v) { return v; }
};
template <>
struct ResultTraits<ComPtr<IDispatch>> {
    static constexpr VARTYPE kType = VT_DISPATCH;
    static Variant Make(const ComPtr<IDispatch>& v) { return Variant::Dispatch(v.get()); }
};

template <class F>
struct MemFn;
template <class T, class R, class... P>
struct MemFn<R (T::*)(P...)> {
    using Class = T;
    using Ret = std::remove_cvref_t<R>;
    static constexpr std::size_t kArity = sizeof...(P);
    template <std::size_t I>
    using Param = std::remove_cvref_t<std::tuple_element_t<I, std::tuple<P...>>>;
    static std::vector<VARTYPE> ParamTypes() { return {ArgTraits<std::remove_cvref_t<P>>::kType...}; }
    // Which parameters name a file or folder.
    static std::vector<bool> PathParams() { return {std::is_same_v<std::remove_cvref_t<P>, PathText>...}; }
};
template <class T, class R, class... P>
struct MemFn<R (T::*)(P...) const> : MemFn<R (T::*)(P...)> {};
template <class T, class R, class... P>
struct MemFn<R (T::*)(P...) noexcept> : MemFn<R (T::*)(P...)> {};
template <class T, class R, class... P>
struct MemFn<R (T::*)(P...) const noexcept> : MemFn<R (T::*)(P...)> {};

template <auto F, std::size_t... I>
HRESULT CallWith(DispatchObject* self, CallArgs& args, Variant* result, std::uint32_t* argErr,
                 std::index_sequence<I...>) {
    using M = MemFn<decltype(F)>;
    using T = typename M::Class;
    if (args.count() != M::kArity) return DISP_E_BADPARAMCOUNT;
    std::tuple<typename ArgTraits<typename M::template Param<I>>::Slot...> slots;
    HRESULT hr = S_OK;
    [[maybe_unused]] auto load = [&](auto& slot, std::uint32_t i) {
        if (FAILED(hr)) return;
        hr = slot.Load(args[i]);
        if (FAILED(hr) && argErr) *argErr = args.RawIndex(i);
    };
    (load(std::get<I>(slots), static_cast<std::uint32_t>(I)), ...);
    if (FAILED(hr)) return hr;
    T* obj = static_cast<T*>(self);
    if constexpr (std::is_void_v<typename M::Ret>) {
        (obj->*F)(std::get<I>(slots).Get()...);
        if (result) result->Clear();
    } else {
        auto r = (obj->*F)(std::get<I>(slots).Get()...);
        if (result) *result = ResultTraits<typename M::Ret>::Make(std::move(r));
    }
    HRESULT st = S_OK;
    [[maybe_unused]] auto store = [&](auto& slot, std::uint32_t i) {
        HRESULT h = slot.Store();
        if (FAILED(h) && SUCCEEDED(st)) {
            st = h;
            if (argErr) *argErr = args.RawIndex(i);
        }
    };
    (store(std::get<I>(slots), static_cast<std::uint32_t>(I)), ...);
    return st;
}

template <auto F>
HRESULT CallMember(DispatchObject* self, CallArgs& args, Variant* result, std::uint32_t* argErr) {
    return CallWith<F>(self, args, result, argErr,
                       std::make_index_sequence<MemFn<decltype(F)>::kArity>{});
}

}  // namespace detail

// One entry of a member table: a method, or a property with a get and/or a put function.
struct Member {
    std::string name;
    DISPID id = 0;
    detail::Thunk method = nullptr;
    detail::Thunk get = nullptr;
    detail::Thunk put = nullptr;
    // Signature for the metadata: of the method, or of the get (indices and value type) and
    // of the put (indices then the value).
    VARTYPE result = VT_EMPTY;
    std::vector<VARTYPE> params;
    std::vector<VARTYPE> putParams;
    std::vector<std::string> paramNames;
    // Which of params and putParams are PathText.
    std::vector<bool> pathParams;
    std::vector<bool> putPathParams;
};

template <auto F>
Member Method(std::string name, DISPID id, std::vector<std::string> paramNames = {}) {
    using M = detail::MemFn<decltype(F)>;
    Member m;
    m.name = std::move(name);
    m.id = id;
    m.method = &detail::CallMember<F>;
    m.result = detail::ResultTraits<typename M::Ret>::kType;
    m.params = M::ParamTypes();
    m.pathParams = M::PathParams();
    m.paramNames = std::move(paramNames);
    return m;
}

template <auto G>
Member PropertyGet(std::string name, DISPID id, std::vector<std::string> paramNames = {}) {
    using M = detail::MemFn<decltype(G)>;
    static_assert(!std::is_void_v<typename M::Ret>, "a property get returns its value");
    Member m;
    m.name = std::move(name);
    m.id = id;
    m.get = &detail::CallMember<G>;
    m.result = detail::ResultTraits<typename M::Ret>::kType;
    m.params = M::ParamTypes();
    m.pathParams = M::PathParams();
    m.paramNames = std::move(paramNames);
    return m;
}

template <auto S>
Member PropertyPut(std::string name, DISPID id, std::vector<std::string> paramNames = {}) {
    using M = detail::MemFn<decltype(S)>;
    static_assert(M::kArity >= 1, "a property put takes the new value last");
    Member m;
    m.name = std::move(name);
    m.id = id;
    m.put = &detail::CallMember<S>;
    m.putParams = M::ParamTypes();
    m.putPathParams = M::PathParams();
    m.paramNames = std::move(paramNames);
    return m;
}

template <auto G, auto S>
Member Property(std::string name, DISPID id, std::vector<std::string> paramNames = {}) {
    Member m = PropertyGet<G>(std::move(name), id, std::move(paramNames));
    m.put = &detail::CallMember<S>;
    m.putParams = detail::MemFn<decltype(S)>::ParamTypes();
    m.putPathParams = detail::MemFn<decltype(S)>::PathParams();
    return m;
}

// The member table of one dispatch interface. Ids and names (without regard to ASCII case) must
// be unique; a table that repeats one is a programming error and aborts at construction.
class DispatchTable {
public:
    DispatchTable(std::string name, const IID& iid, std::vector<Member> members,
                  std::string help = {});
    DispatchTable(const DispatchTable&) = delete;
    DispatchTable& operator=(const DispatchTable&) = delete;

    const std::string& name() const { return name_; }
    const IID& iid() const { return iid_; }
    std::span<const Member> members() const { return members_; }
    const Member* Find(DISPID id) const;
    // Case-insensitive for ASCII letters.
    const Member* FindName(std::u16string_view name) const;
    const TypeInfo& Info() const { return info_; }

private:
    std::string name_;
    IID iid_;
    std::vector<Member> members_;
    TypeInfo info_;
};

// ---- Implementation base ------------------------------------------------------------------

// Reference counting, QueryInterface (IUnknown, IDispatch and the table's interface id), type
// information, GetIDsOfNames and Invoke over the member table of the derived class.
class DispatchObject : protected RefCounted, public IDispatch {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override { return AddRefImpl(); }
    std::uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, const TypeInfo** info) override;
    HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, std::uint32_t count,
                          LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, std::uint16_t flags, DispParams* params,
                   Variant* result, ExcepInfo* excep, std::uint32_t* argErr) override;

protected:
    explicit DispatchObject(ModuleRef module = ThisModule()) : RefCounted(module) {}
    ~DispatchObject() override = default;

    virtual const DispatchTable& DispTable() const = 0;
    // Further interfaces of a derived class: return the interface pointer for iid (without a
    // reference; QueryInterface adds it) or null.
    virtual IUnknown* QueryOther(const IID& iid);
};

// ---- Calling side -------------------------------------------------------------------------

// A late-bound handle on another object's dispatch interface. An owning driver holds one
// reference; a borrowing driver holds none (the caller keeps the object alive).
class DispatchDriver {
public:
    DispatchDriver() = default;
    static DispatchDriver Owning(IDispatch* d);
    static DispatchDriver Borrowing(IDispatch* d);
    DispatchDriver(const DispatchDriver& o);
    DispatchDriver(DispatchDriver&& o) noexcept;
    DispatchDriver& operator=(DispatchDriver o) noexcept;
    ~DispatchDriver();

    IDispatch* get() const { return disp_; }
    explicit operator bool() const { return disp_ != nullptr; }

    // GetIDsOfNames(IID_NULL, one name, 1, LOCALE_USER_DEFAULT); nullopt when it fails.
    std::optional<DISPID> IdOfName(std::string_view name) const;

    // Invoke with the arguments in their natural order. Returns the result; throws
    // AutomationError when the callee raised an exception (its SCODE and description) or the
    // call failed (the HRESULT and its standard description).
    Variant Invoke(DISPID id, std::uint16_t flags, std::initializer_list<Variant> args = {}) const;
    Variant Call(DISPID id, std::initializer_list<Variant> args = {}) const {
        return Invoke(id, DISPATCH_METHOD, args);
    }
    Variant Get(DISPID id, std::initializer_list<Variant> indices = {}) const {
        return Invoke(id, DISPATCH_PROPERTYGET, indices);
    }
    // Indices first, the value last.
    void Put(DISPID id, std::initializer_list<Variant> indicesThenValue) const;

    // By name, the name looked up at each call: nullopt (and nothing invoked) when the lookup
    // fails; exceptions as Invoke.
    std::optional<Variant> CallByName(std::string_view name,
                                      std::initializer_list<Variant> args = {}) const;
    std::optional<Variant> GetByName(std::string_view name) const;
    bool PutByName(std::string_view name, std::initializer_list<Variant> indicesThenValue) const;

private:
    DispatchDriver(IDispatch* d, bool owning);
    IDispatch* disp_ = nullptr;
    bool owning_ = false;
};

}  // namespace plat
