// Automation exceptions, member tables, Invoke and the calling-side driver.
#include "platform/dispatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace PLAT_VISIBLE plat {

// ---- Exceptions ---------------------------------------------------------------------------

AutomationError::AutomationError(SCODE scode, std::string description, std::uint32_t helpContext,
                                 std::string source)
    : scode_(scode),
      description_(std::move(description)),
      helpContext_(helpContext),
      source_(std::move(source)) {}

// Carries the message in two forms: description for what(), and the UTF-16 text that ToExcepInfo
// prefers. Use it when the message may contain characters that CP932 cannot express.
AutomationError::AutomationError(SCODE scode, std::string description, Bstr wide)
    : scode_(scode), description_(std::move(description)), helpContext_(0), wideDescription_(std::move(wide)) {}

AutomationError::~AutomationError() = default;

const char* AutomationError::what() const noexcept { return description_.c_str(); }

// Fills the caller's structure from scratch, so nothing of an earlier error remains. A null e is
// accepted, because Invoke passes on whatever its caller gave. Without a wide text the description
// is converted as CP932, and invalid bytes become U+FFFD.
void AutomationError::ToExcepInfo(ExcepInfo* e) const {
    if (!e) return;
    *e = ExcepInfo{};
    e->scode = scode_;
    e->description = wideDescription_.empty() ? Bstr::FromText(description_) : wideDescription_;
    e->source = Bstr::FromText(source_);
    e->helpContext = helpContext_;
}

// Fixed English texts for codes raised without a message of their own. An unlisted code gives an
// empty string, so callers must cope with an error that has no text.
std::string StandardErrorText(SCODE scode) {
    switch (static_cast<std::uint32_t>(scode)) {
        case static_cast<std::uint32_t>(CTL_E_OUTOFMEMORY): return "Out of memory";
        case static_cast<std::uint32_t>(CTL_E_BADFILENAME): return "Bad file name or number";
        case static_cast<std::uint32_t>(CTL_E_DEVICEIOERROR): return "Device I/O error";
        case static_cast<std::uint32_t>(CTL_E_INVALIDPROPERTYVALUE): return "Invalid property value";
        case static_cast<std::uint32_t>(CTL_E_SETNOTSUPPORTED): return "Property is read-only";
        case static_cast<std::uint32_t>(CTL_E_GETNOTSUPPORTED): return "Property is write-only";
        case static_cast<std::uint32_t>(CTL_E_PRINTERERROR): return "Printer error";
        case static_cast<std::uint32_t>(DISP_E_MEMBERNOTFOUND): return "Member not found";
        case static_cast<std::uint32_t>(DISP_E_UNKNOWNNAME): return "Unknown name";
        case static_cast<std::uint32_t>(DISP_E_TYPEMISMATCH): return "Type mismatch";
        case static_cast<std::uint32_t>(DISP_E_OVERFLOW): return "Overflow";
        case static_cast<std::uint32_t>(DISP_E_BADPARAMCOUNT): return "Wrong number of arguments";
        case static_cast<std::uint32_t>(DISP_E_NONAMEDARGS): return "Named arguments not supported";
        case static_cast<std::uint32_t>(E_OUTOFMEMORY): return "Out of memory";
        default: return {};
    }
}

void ThrowAutomationError(SCODE scode, std::string description) {
    throw AutomationError(scode, std::move(description));
}

// Short form for standard errors: the message is looked up from the code and is empty for codes
// StandardErrorText does not list.
void ThrowAutomationError(SCODE scode) { throw AutomationError(scode, StandardErrorText(scode)); }

// ---- Out-parameter loading ----------------------------------------------------------------

namespace detail {

namespace {
// The value the caller's by-reference variant holds now, for the member to start from.
template <class T>
T InitialValue(const Variant& a, VARTYPE t, T (*read)(const Variant&)) {
    // ChangeType follows the reference and converts. A value that cannot be converted is no error
    // for an out-parameter, which the member will overwrite anyway; it starts from T{} instead,
    // such as 0 or an empty string.
    Variant c;
    if (SUCCEEDED(a.ChangeType(t, &c))) return read(c);
    return T{};
}
}  // namespace

// The pattern of these loaders: when the caller's variable has exactly the declared type, *direct
// points at it and the member writes straight into it. Otherwise *local receives a converted
// starting value. On success exactly one of the two is set, so the receiver can tell which case
// applies.
HRESULT LoadOutI2(Variant& a, std::int16_t** direct, std::int16_t* local) {
    if (!a.IsByRef()) return DISP_E_TYPEMISMATCH;
    if (a.vt() == (VT_BYREF | VT_I2)) {
        if (!a.refI2()) return E_POINTER;
        *direct = a.refI2();
        return S_OK;
    }
    *local = InitialValue<std::int16_t>(a, VT_I2, [](const Variant& v) { return v.i2(); });
    return S_OK;
}

// As LoadOutI2, for 32-bit integers: a reference to a double holding 7.0 does not match VT_I4, so
// *local starts as 7 and *direct stays untouched.
HRESULT LoadOutI4(Variant& a, std::int32_t** direct, std::int32_t* local) {
    if (!a.IsByRef()) return DISP_E_TYPEMISMATCH;
    if (a.vt() == (VT_BYREF | VT_I4)) {
        if (!a.refI4()) return E_POINTER;
        *direct = a.refI4();
        return S_OK;
    }
    *local = InitialValue<std::int32_t>(a, VT_I4, [](const Variant& v) { return v.i4(); });
    return S_OK;
}

HRESULT LoadOutR8(Variant& a, double** direct, double* local) {
    if (!a.IsByRef()) return DISP_E_TYPEMISMATCH;
    if (a.vt() == (VT_BYREF | VT_R8)) {
        if (!a.refR8()) return E_POINTER;
        *direct = a.refR8();
        return S_OK;
    }
    *local = InitialValue<double>(a, VT_R8, [](const Variant& v) { return v.r8(); });
    return S_OK;
}

// There is no direct case: the caller holds a VARIANT_BOOL, where true is -1, and the member works
// on a C++ bool, so the value has to pass through *local. A null pointer of the matching type is
// still refused.
HRESULT LoadOutBool(Variant& a, bool* local) {
    if (!a.IsByRef()) return DISP_E_TYPEMISMATCH;
    if (a.vt() == (VT_BYREF | VT_BOOL) && !a.refBool()) return E_POINTER;
    *local = InitialValue<bool>(a, VT_BOOL, [](const Variant& v) { return v.boolVal() != 0; });
    return S_OK;
}

HRESULT LoadOutBstr(Variant& a, Bstr** direct, Bstr* local) {
    if (!a.IsByRef()) return DISP_E_TYPEMISMATCH;
    if (a.vt() == (VT_BYREF | VT_BSTR)) {
        if (!a.refStr()) return E_POINTER;
        *direct = a.refStr();
        return S_OK;
    }
    *local = InitialValue<Bstr>(a, VT_BSTR, [](const Variant& v) { return v.bstr(); });
    return S_OK;
}

// The member works on CP932 text while the caller holds UTF-16, so this too goes through *local. A
// starting value with no CP932 form is passed as an empty string and does not fail the call.
HRESULT LoadOutText(Variant& a, std::string* local) {
    if (!a.IsByRef()) return DISP_E_TYPEMISMATCH;
    if (a.vt() == (VT_BYREF | VT_BSTR) && !a.refStr()) return E_POINTER;
    Bstr b = InitialValue<Bstr>(a, VT_BSTR, [](const Variant& v) { return v.bstr(); });
    *local = b.ToCp932().value_or(std::string());
    return S_OK;
}

// The most permissive loader: it also takes arguments that are not by-reference, and so never
// reports a type mismatch.
HRESULT LoadOutVariant(Variant& a, Variant** direct, Variant* local) {
    if (a.vt() == (VT_BYREF | VT_VARIANT)) {
        if (!a.refVariant()) return E_POINTER;
        *direct = a.refVariant();
        return S_OK;
    }
    if (!a.IsByRef()) {
        // A value passed where VARIANT* is declared: the member sees the argument itself (a
        // record pointer is read through it; what the member writes stays in the argument).
        *direct = &a;
        return S_OK;
    }
    *local = a.Value();
    // A typed reference, such as VT_BYREF|VT_I4 pointing at 7, cannot be handed out as a Variant*,
    // so the member starts from a plain copy, here a VT_I4 of 7.
    return S_OK;
}

}  // namespace detail

// ---- Member tables ------------------------------------------------------------------------

namespace {

// Folds A to Z and leaves other characters alone, so comparison does not depend on a locale.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Compares without regard to ASCII case. The bytes of b are widened one by one, not converted from
// CP932; the cast through unsigned char stops a byte such as 0x83 from being sign-extended to
// 0xFF83.
bool NameEquals(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(char16_t(static_cast<unsigned char>(b[i])))) return false;
    return true;
}

// Returns an owned string because the temporary Bstr, and with it the view, ends with this
// statement.
std::u16string Widen(std::string_view ascii) {
    return std::u16string(Bstr::FromText(ascii).view());
}

// A faulty table is a programming error that no caller could handle, so the process stops with a
// message when the table is constructed.
[[noreturn]] void TableError(const std::string& table, const std::string& what) {
    std::fprintf(stderr, "member table %s: %s\n", table.c_str(), what.c_str());
    std::abort();
}

// Describes one side of a member for the type information. A put takes its own parameter list,
// indices then value, and has no result. Names may run out before the types do: putParams of VT_I4
// and VT_BSTR with the single name Index give one parameter called Index and one with an empty
// name.
MemberInfo MakeInfo(const Member& m, InvokeKind kind) {
    MemberInfo i;
    i.name = m.name;
    i.id = m.id;
    i.kind = kind;
    const bool put = kind == InvokeKind::PropertyPut;
    const std::vector<VARTYPE>& types = put ? m.putParams : m.params;
    const std::vector<bool>& paths = put ? m.putPathParams : m.pathParams;
    i.result = put ? VARTYPE{VT_EMPTY} : m.result;
    for (std::size_t k = 0; k < types.size(); ++k)
        i.params.push_back(ParamInfo{k < m.paramNames.size() ? m.paramNames[k] : std::string(),
                                     types[k], k < paths.size() && paths[k]});
    return i;
}

}  // namespace

DispatchTable::DispatchTable(std::string name, const IID& iid, std::vector<Member> members,
                             std::string help)
    : name_(std::move(name)), iid_(iid), members_(std::move(members)) {
    for (std::size_t a = 0; a < members_.size(); ++a) {
        for (std::size_t b = a + 1; b < members_.size(); ++b) {
            // Find and FindName return the first match, so a repeated id or name would make the
            // later member unreachable. Both are checked for every pair of members.
            if (members_[a].id == members_[b].id)
                TableError(name_, "dispatch id " + std::to_string(members_[a].id) + " repeated");
            // Compared the way FindName does it, so names that differ only in ASCII case, such as
            // Value and value, also count as repeated.
            if (NameEquals(Widen(members_[a].name), members_[b].name))
                TableError(name_, "name " + members_[a].name + " repeated");
        }
    }
    info_.kind = TypeKind::Dispatch;
    info_.guid = iid_;
    info_.name = name_;
    info_.help = std::move(help);
    // A property with both accessors yields two entries with the same id, one for the get and one
    // for the put; readers of the type information must look at the kind as well.
    for (const Member& m : members_) {
        if (m.method) info_.members.push_back(MakeInfo(m, InvokeKind::Func));
        if (m.get) info_.members.push_back(MakeInfo(m, InvokeKind::PropertyGet));
        if (m.put) info_.members.push_back(MakeInfo(m, InvokeKind::PropertyPut));
    }
}

// A linear search in table order. The pointer refers into members_ and is valid as long as the
// table is.
const Member* DispatchTable::Find(DISPID id) const {
    for (const Member& m : members_)
        if (m.id == id) return &m;
    return nullptr;
}

const Member* DispatchTable::FindName(std::u16string_view name) const {
    for (const Member& m : members_)
        if (NameEquals(name, m.name)) return &m;
    return nullptr;
}

// ---- Named arguments ----------------------------------------------------------------------

namespace {

// Puts the arguments of a call with named arguments in their natural order: args[0 ..
// namedCount-1] are named by namedArgs (their positions, as GetIDsOfNames gives them), the
// others are the leading positions in reverse order. order[i] is the index in args of position
// i. A name that is no position of the member, or one given twice or for a position already
// given, is DISP_E_PARAMNOTFOUND; a position left without a value is DISP_E_PARAMNOTOPTIONAL.
HRESULT OrderNamedArgs(const DispParams& p, std::size_t paramCount, std::vector<std::uint32_t>* order) {
    // Invoke has already checked that namedCount does not exceed argCount; without that, this
    // unsigned subtraction would wrap around.
    const std::uint32_t positional = p.argCount - p.namedCount;
    // Must come before the loop below, which writes to order[i] without a bounds check. Fewer
    // arguments than parameters pass here and are caught by the last loop.
    if (p.argCount > paramCount) return DISP_E_BADPARAMCOUNT;
    constexpr std::uint32_t kUnset = UINT32_MAX;
    order->assign(paramCount, kUnset);
    // Positional arguments lie after the named ones, last position first. With three parameters,
    // three arguments and namedArgs {1, 2}, position 0 takes args[2]; the loop after this one then
    // sets positions 1 and 2 to args[0] and args[1], so order is {2, 0, 1}.
    for (std::uint32_t i = 0; i < positional; ++i) (*order)[i] = p.argCount - 1 - i;
    for (std::uint32_t k = 0; k < p.namedCount; ++k) {
        const DISPID pos = p.namedArgs[k];
        // Negative ids are turned away too, such as the DISPID_UNKNOWN that GetIDsOfNames leaves
        // for a name it did not find, or DISPID_PROPERTYPUT in a call that is not a put.
        if (pos < 0 || static_cast<std::size_t>(pos) >= paramCount || (*order)[pos] != kUnset)
            return DISP_E_PARAMNOTFOUND;
        (*order)[pos] = k;
    }
    for (std::uint32_t v : *order)
        if (v == kUnset) return DISP_E_PARAMNOTOPTIONAL;
    return S_OK;
}

// The index in args of the first named argument that names no free position, for argErr.
std::uint32_t BadNamedArg(const DispParams& p, std::size_t paramCount) {
    // Repeats the test of OrderNamedArgs with a simple taken list, and the two must stay in step:
    // this one finds the offending argument after the other has reported DISP_E_PARAMNOTFOUND.
    std::vector<bool> taken(paramCount, false);
    for (std::uint32_t i = 0; i < p.argCount - p.namedCount && i < paramCount; ++i) taken[i] = true;
    for (std::uint32_t k = 0; k < p.namedCount; ++k) {
        const DISPID pos = p.namedArgs[k];
        if (pos < 0 || static_cast<std::size_t>(pos) >= paramCount || taken[pos]) return k;
        taken[pos] = true;
    }
    return 0;
}

}  // namespace

// ---- DispatchObject -----------------------------------------------------------------------

HRESULT DispatchObject::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IUnknown* p = nullptr;
    // IUnknown, IDispatch and the object's own dispatch interface share one pointer. COM requires
    // that asking for IUnknown gives the same address each time, since clients compare it to tell
    // objects apart.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DispTable().iid())
        p = static_cast<IDispatch*>(this);
    else
        p = QueryOther(iid);
    if (!p) return E_NOINTERFACE;
    // The reference belongs to the caller. It is added here for both branches, so QueryOther must
    // return its pointer without one.
    p->AddRef();
    *object = p;
    return S_OK;
}

// Hook for derived classes with further interfaces; null leads to E_NOINTERFACE.
IUnknown* DispatchObject::QueryOther(const IID&) { return nullptr; }

HRESULT DispatchObject::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

// Index 0 is the one description available. The result is a plain pointer into the dispatch table,
// not a counted reference, so the caller has nothing to release.
HRESULT DispatchObject::GetTypeInfo(std::uint32_t index, LCID, const TypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *info = &DispTable().Info();
    return S_OK;
}

HRESULT DispatchObject::GetIDsOfNames(const IID& iid, const char16_t* const* names,
                                      std::uint32_t count, LCID, DISPID* ids) {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0) return S_OK;
    if (!names || !ids) return E_POINTER;
    // Preset so that names left unresolved, on an early return as well, read as DISPID_UNKNOWN and
    // not as stale values.
    for (std::uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const Member* m = names[0] ? DispTable().FindName(names[0]) : nullptr;
    if (!m) return DISP_E_UNKNOWNNAME;
    ids[0] = m->id;
    // Further names are parameter names of the member: their positions.
    HRESULT hr = S_OK;
    // An example: for a member with parameters x and y, the names {"Move", "y"} give Move's id and
    // 1. These positions are what Invoke expects in namedArgs. An unknown name does not end the
    // loop, so the remaining names are still resolved.
    for (std::uint32_t i = 1; i < count; ++i) {
        bool found = false;
        for (std::size_t k = 0; names[i] && k < m->paramNames.size(); ++k) {
            if (NameEquals(names[i], m->paramNames[k])) {
                ids[i] = static_cast<DISPID>(k);
                found = true;
                break;
            }
        }
        if (!found) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchObject::Invoke(DISPID id, const IID& iid, LCID, std::uint16_t flags,
                               DispParams* params, Variant* result, ExcepInfo* excep,
                               std::uint32_t* argErr) {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    DispParams none;
    // A null params is treated as a call without arguments.
    DispParams& p = params ? *params : none;
    if (p.argCount > 0 && !p.args) return E_INVALIDARG;
    if (p.namedCount > 0 && !p.namedArgs) return E_INVALIDARG;
    // OrderNamedArgs and BadNamedArg subtract one count from the other and rely on this.
    if (p.namedCount > p.argCount) return E_INVALIDARG;
    const Member* m = DispTable().Find(id);
    if (!m) return DISP_E_MEMBERNOTFOUND;

    detail::Thunk thunk = nullptr;
    // A missing accessor is only noted here and thrown inside the try block below, so that the
    // caller gets DISP_E_EXCEPTION with a filled ExcepInfo, such as "Property is read-only", and
    // not a bare code.
    SCODE missing = S_OK;
    std::vector<std::uint32_t> order;
    // A put flag takes precedence over method and get flags given along with it.
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put) {
        if (m->method) return DISP_E_MEMBERNOTFOUND;
        // By automation convention the new value of a put is its single named argument, named
        // DISPID_PROPERTYPUT. Naming the indices as well is not supported.
        if (p.namedCount != 1 || p.namedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
        thunk = m->put;
        if (!thunk) missing = CTL_E_SETNOTSUPPORTED;
    } else if (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
        if (p.namedCount != 0) {
            // order is filled only for calls with named arguments; left empty, it tells CallArgs
            // below to read the arguments simply in reverse.
            const HRESULT hr = OrderNamedArgs(p, m->params.size(), &order);
            if (FAILED(hr)) {
                if (argErr && hr == DISP_E_PARAMNOTFOUND) *argErr = BadNamedArg(p, m->params.size());
                return hr;
            }
        }
        // The member's kind decides, not the flag: a method can be reached with
        // DISPATCH_PROPERTYGET and a property read with DISPATCH_METHOD, since scripting callers
        // often cannot tell the two apart.
        if (m->method) {
            thunk = m->method;
        } else {
            thunk = m->get;
            if (!thunk) missing = CTL_E_GETNOTSUPPORTED;
        }
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }

    try {
        if (missing != S_OK) ThrowAutomationError(missing);
        // A put's value is args[0]; with the indices after it, the natural order of all the
        // arguments is simply args reversed.
        detail::CallArgs args(p, order.empty() ? nullptr : &order);
        // Gives the member a place for its result when the caller does not want one.
        Variant local;
        // A failure the thunk returns, as opposed to throws, goes back unchanged with argErr, and
        // ExcepInfo is left alone.
        HRESULT hr = thunk(this, args, result ? result : &local, argErr);
        return hr;
    } catch (const AutomationError& e) {
        // Caught ahead of the general handlers because it carries its own code, source and help
        // context, which they would reduce to E_FAIL and a text.
        e.ToExcepInfo(excep);
    } catch (const std::bad_alloc&) {
        AutomationError(CTL_E_OUTOFMEMORY, StandardErrorText(CTL_E_OUTOFMEMORY)).ToExcepInfo(excep);
    } catch (const std::exception& e) {
        AutomationError(E_FAIL, e.what()).ToExcepInfo(excep);
    } catch (...) {
        AutomationError(E_FAIL, {}).ToExcepInfo(excep);
    }
    // After an exception the caller must not find a half-made result.
    if (result) result->Clear();
    return DISP_E_EXCEPTION;
}

// ---- DispatchDriver -----------------------------------------------------------------------

DispatchDriver::DispatchDriver(IDispatch* d, bool owning) : disp_(d), owning_(owning && d) {
    if (owning_) disp_->AddRef();
}

// Owning takes its own reference and releases it in the destructor; the caller keeps the one it
// has.
DispatchDriver DispatchDriver::Owning(IDispatch* d) { return DispatchDriver(d, true); }
// Borrowing touches no reference count, so the caller must keep the object alive for as long as
// this driver and its copies are used.
DispatchDriver DispatchDriver::Borrowing(IDispatch* d) { return DispatchDriver(d, false); }

// A copy keeps the mode: copying an owning driver adds a reference of its own, copying a borrowing
// one adds none.
DispatchDriver::DispatchDriver(const DispatchDriver& o) : DispatchDriver(o.disp_, o.owning_) {}

// The reference moves over without touching the count. The source ends up empty and not owning, so
// its destructor releases nothing.
DispatchDriver::DispatchDriver(DispatchDriver&& o) noexcept
    : disp_(std::exchange(o.disp_, nullptr)), owning_(std::exchange(o.owning_, false)) {}

// The parameter is taken by value, so it is already a copy or a moved-from source. After the swap
// it holds the old pointer and releases it on return, which also makes self-assignment harmless.
DispatchDriver& DispatchDriver::operator=(DispatchDriver o) noexcept {
    std::swap(disp_, o.disp_);
    std::swap(owning_, o.owning_);
    return *this;
}

DispatchDriver::~DispatchDriver() {
    if (owning_ && disp_) disp_->Release();
}

// Gives nullopt both for a driver without an object and for a name the object does not know. names
// points into wide, which therefore has to live until the call is over.
std::optional<DISPID> DispatchDriver::IdOfName(std::string_view name) const {
    if (!disp_) return std::nullopt;
    Bstr wide = Bstr::FromText(name);
    const char16_t* names[1] = {wide.c_str()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(disp_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return std::nullopt;
    return id;
}

namespace {
Variant InvokeRaw(IDispatch* d, DISPID id, std::uint16_t flags, std::vector<Variant>& reversed,
                  bool put) {
    // The common path of the driver's calls: arguments arrive already reversed, and failures leave
    // as AutomationError. The vector is not const because the called member may write into its
    // arguments, as LoadOutVariant allows.
    if (!d) throw AutomationError(E_POINTER, "no object");
    DISPID named = DISPID_PROPERTYPUT;
    DispParams p;
    p.args = reversed.empty() ? nullptr : reversed.data();
    p.argCount = static_cast<std::uint32_t>(reversed.size());
    if (put) {
        // Marks args[0], the new value, as the put's named argument, which DispatchObject::Invoke
        // insists on. named is a local that outlives the call.
        p.namedArgs = &named;
        p.namedCount = 1;
    }
    Variant result;
    ExcepInfo e;
    std::uint32_t argErr = 0;
    HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, &result, &e, &argErr);
    // The object supplied its own error details, so they are rethrown on this side. Text without a
    // CP932 form becomes empty, and a missing scode becomes E_FAIL so that the error does not
    // carry a success code.
    if (hr == DISP_E_EXCEPTION) {
        std::string text = e.description.ToCp932().value_or(std::string());
        std::string source = e.source.ToCp932().value_or(std::string());
        throw AutomationError(e.scode ? e.scode : E_FAIL, std::move(text), e.helpContext,
                              std::move(source));
    }
    // Other failures bring no description, so the standard text for the code is used; it may be
    // empty.
    if (FAILED(hr)) throw AutomationError(hr, StandardErrorText(hr));
    return result;
}
}  // namespace

Variant DispatchDriver::Invoke(DISPID id, std::uint16_t flags,
                               std::initializer_list<Variant> args) const {
    // Callers list arguments in natural order, but DispParams wants them last first. For a put
    // with {index, value} this gives args[0] = value and args[1] = index, which puts the value
    // where DISPID_PROPERTYPUT refers to.
    std::vector<Variant> reversed(args.begin(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    return InvokeRaw(disp_, id, flags, reversed, put);
}

// The value must be the last element; anything before it is an index.
void DispatchDriver::Put(DISPID id, std::initializer_list<Variant> indicesThenValue) const {
    Invoke(id, DISPATCH_PROPERTYPUT, indicesThenValue);
}

// nullopt means that the name could not be resolved. A call that was made and failed throws, and a
// method without a result gives an empty Variant, so the three outcomes stay distinct.
std::optional<Variant> DispatchDriver::CallByName(std::string_view name,
                                                  std::initializer_list<Variant> args) const {
    auto id = IdOfName(name);
    if (!id) return std::nullopt;
    return Invoke(*id, DISPATCH_METHOD, args);
}

// As CallByName, for a property without indices: nullopt for an unresolved name, an exception for
// a failed read.
std::optional<Variant> DispatchDriver::GetByName(std::string_view name) const {
    auto id = IdOfName(name);
    if (!id) return std::nullopt;
    return Invoke(*id, DISPATCH_PROPERTYGET, {});
}

// false says the name could not be resolved and nothing was set; a put that the object rejects
// throws instead, for example for a read-only property.
bool DispatchDriver::PutByName(std::string_view name,
                               std::initializer_list<Variant> indicesThenValue) const {
    auto id = IdOfName(name);
    if (!id) return false;
    Invoke(*id, DISPATCH_PROPERTYPUT, indicesThenValue);
    return true;
}

}  // namespace plat
