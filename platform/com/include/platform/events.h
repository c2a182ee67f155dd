// Outgoing interfaces: connection points, event tables and firing.
//
// An object that fires events owns one ConnectionPoint per outgoing interface and answers
// IConnectionPointContainer. A container advises its sink (an IDispatch that answers the event
// interface's id, or IDispatch) and receives each event as an Invoke with DISPATCH_METHOD, the
// event's dispid and its arguments. Events are fired synchronously, in the order the sinks were
// advised; a sink may unadvise itself (or others) while an event is being fired.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/dispatch.h"
#include "platform/typelib.h"
#include "platform/variant.h"

namespace PLAT_VISIBLE plat {

struct IConnectionPoint : IUnknown {
    static constexpr IID kIid = IID_IConnectionPoint;
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // cookie receives a nonzero number that Unadvise takes.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID kIid = IID_IConnectionPointContainer;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// Told by an object (a font, a control) when one of its properties changed.
struct IPropertyNotifySink : IUnknown {
    static constexpr IID kIid = IID_IPropertyNotifySink;
    virtual HRESULT OnChanged(DISPID id) = 0;
    // S_OK allows the change.
    virtual HRESULT OnRequestEdit(DISPID id) = 0;

protected:
    ~IPropertyNotifySink() = default;
};

// ---- Event tables -------------------------------------------------------------------------

namespace detail {
template <class T>
struct EventArgTraits;
template <>
struct EventArgTraits<std::int16_t> {
    static constexpr VARTYPE kType = VT_I2;
    static Variant Make(std::int16_t v) { return Variant::I2(v); }
};
template <>
struct EventArgTraits<std::int32_t> {
    static constexpr VARTYPE kType = VT_I4;
    static Variant Make(std::int32_t v) { return Variant::I4(v); }
};
template <>
struct EventArgTraits<double> {
    static constexpr VARTYPE kType = VT_R8;
    static Variant Make(double v) { return Variant::R8(v); }
};
template <>
struct EventArgTraits<bool> {
    static constexpr VARTYPE kType = VT_BOOL;
    static Variant Make(bool v) { return Variant::Bool(v); }
};
// CP932 text, sent as a BSTR.
template <>
struct EventArgTraits<std::string> {
    static constexpr VARTYPE kType = VT_BSTR;
    static Variant Make(std::string_view v) { return Variant::Str(BstrOfCp932(v)); }
};
template <>
struct EventArgTraits<Bstr> {
    static constexpr VARTYPE kType = VT_BSTR;
    static Variant Make(const Bstr& v) { return Variant::Str(v); }
};
template <>
struct EventArgTraits<IDispatch*> {
    static constexpr VARTYPE kType = VT_DISPATCH;
    static Variant Make(IDispatch* v) { return Variant::Dispatch(v); }
};
// By-reference arguments that the sink may change (KeyDown's key code).
template <>
struct EventArgTraits<std::int16_t*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_I2;
    static Variant Make(std::int16_t* v) { return Variant::RefI2(v); }
};
template <>
struct EventArgTraits<std::int32_t*> {
    static constexpr VARTYPE kType = VT_BYREF | VT_I4;
    static Variant Make(std::int32_t* v) { return Variant::RefI4(v); }
};
template <>
struct EventArgTraits<Variant> {
    static constexpr VARTYPE kType = VT_VARIANT;
    static Variant Make(const Variant& v) { return v; }
};

// Text arguments (std::string, string literals, string_view) travel as CP932 std::string.
template <class A>
using EventArgOf = std::conditional_t<std::is_convertible_v<A, std::string_view>, std::string,
                                      std::remove_cvref_t<A>>;
}  // namespace detail

struct EventDef {
    std::string name;
    DISPID id = 0;
    std::vector<VARTYPE> params;
    std::vector<std::string> paramNames;
};

// An event with the parameter types P (int16_t, int32_t, double, bool, std::string, Bstr,
// IDispatch*, int16_t*, int32_t*, Variant):
//   plat::Event<std::string, std::string>("OnMapClick", 2, {"sClickX", "sClickY"})
template <class... P>
EventDef Event(std::string name, DISPID id, std::vector<std::string> paramNames = {}) {
    return EventDef{std::move(name), id, {detail::EventArgTraits<P>::kType...},
                    std::move(paramNames)};
}

// The stock events that the control base fires from its keyboard and mouse handling.
EventDef StockKeyDown();    // -602 (short* KeyCode, short Shift)
EventDef StockKeyPress();   // -603 (short* KeyAscii)
EventDef StockKeyUp();      // -604 (short* KeyCode, short Shift)
EventDef StockMouseDown();  // -605 (short Button, short Shift, long x, long y)
EventDef StockMouseMove();  // -606
EventDef StockMouseUp();    // -607

// The event interface of a class: its id and events. Ids and names must be unique.
class EventTable {
public:
    EventTable(std::string name, const IID& iid, std::vector<EventDef> events,
               std::string help = {});
    EventTable(const EventTable&) = delete;
    EventTable& operator=(const EventTable&) = delete;

    const std::string& name() const { return name_; }
    const IID& iid() const { return iid_; }
    std::span<const EventDef> events() const { return events_; }
    const EventDef* Find(DISPID id) const;
    const TypeInfo& Info() const { return info_; }

private:
    std::string name_;
    IID iid_;
    std::vector<EventDef> events_;
    TypeInfo info_;
};

// ---- Connection points --------------------------------------------------------------------

// A connection point that lives inside its owner: AddRef and Release go to the owner.
class ConnectionPoint final : public IConnectionPoint {
public:
    // Sinks are asked for iid, then (when acceptDispatch) for IDispatch.
    ConnectionPoint(IUnknown* owner, const IID& iid, bool acceptDispatch);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override { return owner_->AddRef(); }
    std::uint32_t Release() override { return owner_->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    const IID& iid() const { return iid_; }
    // Sets the interface of a point made before its owner knew it (no sink connected yet).
    void SetInterface(const IID& iid) { iid_ = iid; }
    std::size_t SinkCount() const { return sinks_.size(); }
    // The sinks now connected (each with a reference), in the order they were advised.
    std::vector<ComPtr<IUnknown>> Sinks() const;
    // Drops every sink (the owner is going away).
    void DisconnectAll();

    // Invokes `id` with DISPATCH_METHOD on every sink that is a dispatch sink; args in their
    // natural order. The sinks' results and failures are ignored.
    void FireDispatch(DISPID id, std::vector<Variant> args) const;
    // Calls f for every sink that answers T.
    template <Interface T, class F>
    void ForEachSink(F&& f) const {
        for (auto& s : Sinks())
            if (auto t = plat::QueryInterface<T>(s.get())) f(t.get());
    }

private:
    struct Conn {
        std::uint32_t cookie;
        ComPtr<IUnknown> sink;
    };
    IUnknown* owner_;
    IID iid_;
    bool acceptDispatch_;
    std::uint32_t nextCookie_ = 1;
    std::vector<Conn> sinks_;
};

// Builds the argument list of an event from C++ values (see Event<>).
template <class... A>
std::vector<Variant> EventArgs(A&&... args) {
    std::vector<Variant> v;
    v.reserve(sizeof...(A));
    (v.push_back(detail::EventArgTraits<detail::EventArgOf<A>>::Make(std::forward<A>(args))), ...);
    return v;
}

}  // namespace plat
