// Event tables, connection points and type-library lookups.
#include "platform/events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace PLAT_VISIBLE plat {

// ---- Type library -------------------------------------------------------------------------

const MemberInfo* TypeInfo::FindMember(DISPID id) const {
    // The scan runs in declaration order and the first match wins. The returned pointer refers
    // into members, so it stays good only while that vector is left unchanged.
    for (const MemberInfo& m : members)
        if (m.id == id) return &m;
    return nullptr;
}

const TypeInfo* TypeLibInfo::Find(const GUID& guid) const {
    // Null entries in types are skipped, so a library list may contain gaps.
    for (const TypeInfo* t : types)
        if (t && t->guid == guid) return t;
    return nullptr;
}

const TypeInfo* TypeLibInfo::FindByName(const std::string& name) const {
    for (const TypeInfo* t : types)
        if (t && t->name == name) return t;
    return nullptr;
}

// ---- Event tables -------------------------------------------------------------------------

EventDef StockKeyDown() {
    // KeyCode is passed by pointer so that a handler can write a new value back to the code that
    // fired the event. Shift goes by value and is read-only in effect.
    return Event<std::int16_t*, std::int16_t>("KeyDown", DISPID_KEYDOWN, {"KeyCode", "Shift"});
}
EventDef StockKeyPress() { return Event<std::int16_t*>("KeyPress", DISPID_KEYPRESS, {"KeyAscii"}); }
EventDef StockKeyUp() {
    return Event<std::int16_t*, std::int16_t>("KeyUp", DISPID_KEYUP, {"KeyCode", "Shift"});
}
EventDef StockMouseDown() {
    return Event<std::int16_t, std::int16_t, std::int32_t, std::int32_t>(
        "MouseDown", DISPID_MOUSEDOWN, {"Button", "Shift", "x", "y"});
}
EventDef StockMouseMove() {
    return Event<std::int16_t, std::int16_t, std::int32_t, std::int32_t>(
        "MouseMove", DISPID_MOUSEMOVE, {"Button", "Shift", "x", "y"});
}
EventDef StockMouseUp() {
    return Event<std::int16_t, std::int16_t, std::int32_t, std::int32_t>(
        "MouseUp", DISPID_MOUSEUP, {"Button", "Shift", "x", "y"});
}

// Checks the event list first, then builds from it the type information that describes the events
// as a dispatch interface. The body must read events_ and name_, since the parameters were already
// moved from.
EventTable::EventTable(std::string name, const IID& iid, std::vector<EventDef> events,
                       std::string help)
    : name_(std::move(name)), iid_(iid), events_(std::move(events)) {
    // Each pair is compared once. A repeated id would make Find return only the earlier event, so
    // a repeated id or name stops the program while the table is being built.
    for (std::size_t a = 0; a < events_.size(); ++a) {
        for (std::size_t b = a + 1; b < events_.size(); ++b) {
            if (events_[a].id == events_[b].id || events_[a].name == events_[b].name) {
                std::fprintf(stderr, "event table %s: event %s repeated\n", name_.c_str(),
                             events_[a].name.c_str());
                std::abort();
            }
        }
    }
    info_.kind = TypeKind::Dispatch;
    info_.guid = iid_;
    info_.name = name_;
    info_.help = std::move(help);
    for (const EventDef& e : events_) {
        MemberInfo m;
        m.name = e.name;
        m.id = e.id;
        m.kind = InvokeKind::Func;
        // Parameter types decide the count and names are optional. With four types and two names,
        // the last two parameters get empty names.
        for (std::size_t k = 0; k < e.params.size(); ++k)
            m.params.push_back(
                ParamInfo{k < e.paramNames.size() ? e.paramNames[k] : std::string(), e.params[k]});
        info_.members.push_back(std::move(m));
    }
}

const EventDef* EventTable::Find(DISPID id) const {
    for (const EventDef& e : events_)
        if (e.id == id) return &e;
    return nullptr;
}

// ---- Connection points --------------------------------------------------------------------

ConnectionPoint::ConnectionPoint(IUnknown* owner, const IID& iid, bool acceptDispatch)
    : owner_(owner), iid_(iid), acceptDispatch_(acceptDispatch) {}

ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

// The out pointer is cleared before the interface check, so a caller that gets E_NOINTERFACE also
// sees null. The reference is added before the pointer is handed out.
HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IConnectionPoint)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IConnectionPoint*>(this);
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

// Registers a sink and returns the cookie that Unadvise needs. The cookie is zeroed up front, so
// on failure the caller is left holding 0, which FontHolder takes to mean not connected.
HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    ComPtr<IUnknown> s;
    // The sink is asked for this point's own interface first. Only when acceptDispatch_ is set may
    // a plain IDispatch stand in for it; otherwise the call is refused.
    if (FAILED(sink->QueryInterface(iid_, s.put_void())) || !s) {
        if (!acceptDispatch_ || FAILED(sink->QueryInterface(IID_IDispatch, s.put_void())) || !s)
            return CONNECT_E_CANNOTCONNECT;
    }
    std::uint32_t c = nextCookie_++;
    // When the counter overflows past 0xFFFFFFFF it restarts at 1, keeping 0 free as the
    // no-connection value.
    if (nextCookie_ == 0) nextCookie_ = 1;
    sinks_.push_back(Conn{c, std::move(s)});
    *cookie = c;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [&](const Conn& c) { return c.cookie == cookie; });
    // A second Unadvise with the same cookie ends here, because the first one erased the entry.
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    ComPtr<IUnknown> keep = std::move(it->sink);  // released after the list is consistent
    sinks_.erase(it);
    return S_OK;
}

// Returns a snapshot that holds its own references, so sinks may connect or disconnect while a
// caller walks it.
std::vector<ComPtr<IUnknown>> ConnectionPoint::Sinks() const {
    std::vector<ComPtr<IUnknown>> out;
    out.reserve(sinks_.size());
    for (const Conn& c : sinks_) out.push_back(c.sink);
    return out;
}

// The list is swapped out before any sink is released. A sink whose release calls back into this
// object therefore finds an empty list, not one that is half destroyed.
void ConnectionPoint::DisconnectAll() {
    std::vector<Conn> gone;
    gone.swap(sinks_);
}

void ConnectionPoint::FireDispatch(DISPID id, std::vector<Variant> args) const {
    // Firing works on a snapshot, so a handler may call Advise or Unadvise. A sink removed during
    // the firing is still called this time, and one added has to wait for the next event.
    std::vector<ComPtr<IUnknown>> sinks = Sinks();
    if (sinks.empty()) return;
    // IDispatch::Invoke expects arguments last to first. MouseDown's Button, Shift, x, y are thus
    // sent as y, x, Shift, Button.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    for (auto& s : sinks) {
        ComPtr<IDispatch> d = plat::QueryInterface<IDispatch>(s.get());
        // Sinks that offer no IDispatch are passed over.
        if (!d) continue;
        // Each sink gets the same argument values; by-reference arguments share the caller's
        // storage, so a change by one sink is seen by the next, as with COM's event firing.
        std::vector<Variant> copy = reversed;
        DispParams p;
        p.args = copy.empty() ? nullptr : copy.data();
        p.argCount = static_cast<std::uint32_t>(copy.size());
        // The result is ignored, so a sink that fails does not keep later sinks from getting the
        // event. No return value or error details are requested either.
        d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
    }
}

}  // namespace plat
