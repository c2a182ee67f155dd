// Test hosts' calls by name as a script makes them, each answered as text (UTF-8): the result,
// "" for a call without one, "-" when the member is not there, and "!" + the error text when the
// member raised.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "platform/dispatch.h"
#include "platform/text.h"

namespace plat::script {

// A value as text (UTF-8), "?" when it has none.
inline std::string TextOf(const Variant& v) {
    Variant t;
    if (FAILED(v.ChangeType(VT_BSTR, &t))) return "?";
    return Cp932ToUtf8(detail::Cp932OfBstr(t.bstr()).value_or("?")).value_or("?");
}
inline std::string ErrorOf(const AutomationError& e) { return "!" + Cp932ToUtf8(e.description()).value_or("?"); }

inline std::string Call(IDispatch* d, const char* name, std::initializer_list<Variant> args = {}) {
    try {
        const std::optional<Variant> r = DispatchDriver::Borrowing(d).CallByName(name, args);
        if (!r) return "-";
        return r->vt() == VT_EMPTY ? "" : TextOf(*r);
    } catch (const AutomationError& e) {
        return ErrorOf(e);
    }
}
inline std::string Put(IDispatch* d, const char* name, Variant v) {
    try {
        if (!DispatchDriver::Borrowing(d).PutByName(name, {v})) return "-";
        return "";
    } catch (const AutomationError& e) {
        return ErrorOf(e);
    }
}
inline std::string Get(IDispatch* d, const char* name) {
    try {
        const std::optional<Variant> r = DispatchDriver::Borrowing(d).GetByName(name);
        return r ? TextOf(*r) : "-";
    } catch (const AutomationError& e) {
        return ErrorOf(e);
    }
}

}  // namespace plat::script
