// Font objects and the font holder.
#include "platform/fontobj.h"

#include <cmath>
#include <cstring>

#include "platform/gdi_objects.h"
#include "platform/text.h"

namespace PLAT_VISIBLE plat {

// The GDI font together with the description it was made from; desc acts as the key that tells
// GdiFont whether font is still current.
struct FontObject::Cache {
    FontDesc desc;
    Font font;
};

// The final false makes the connection point insist on IPropertyNotifySink, with no IDispatch
// fallback in Advise.
FontObject::FontObject(const FontDesc& desc)
    : desc_(desc), notify_(static_cast<IDispatch*>(this), IID_IPropertyNotifySink, false) {}

FontObject::~FontObject() { delete cache_; }

ComPtr<FontObject> FontObject::Create(const FontDesc& desc) {
    return ComPtr<FontObject>::Adopt(new FontObject(desc));
}

// Recognises this class's own objects by a run-time type check. Another implementation of a font
// interface gives null, and DescOf then reads it through its properties.
FontObject* FontObject::FromDispatch(IDispatch* d) {
    if (!d) return nullptr;
    return dynamic_cast<FontObject*>(d);
}

// Reads a description from any font object. A FontObject hands over its desc_ directly; others are
// queried property by property. The result is empty for a null pointer, a missing or out-of-range
// value, or an AutomationError during the reads.
std::optional<FontDesc> FontObject::DescOf(IDispatch* d) {
    if (!d) return std::nullopt;
    if (FontObject* f = FromDispatch(d)) return f->desc_;
    try {
        DispatchDriver drv = DispatchDriver::Borrowing(d);
        FontDesc desc;
        auto name = drv.Get(DISPID_FONT_NAME).ToText();
        auto size = drv.Get(DISPID_FONT_SIZE);
        Variant sizeR8;
        if (!name || FAILED(size.ChangeType(VT_R8, &sizeR8))) return std::nullopt;
        // Sizes are kept as whole ten-thousandths of a point, so 8.25 points becomes 82500.
        double cy = std::round(sizeR8.r8() * 10000.0);
        // The test is written as a negated range so that NaN, which fails every comparison, is
        // rejected too. It must come before the cast to an integer.
        if (!(cy >= 0 && cy <= 16384.0 * 10000)) return std::nullopt;
        desc.face = *name;
        desc.sizeCy = static_cast<std::int64_t>(cy);
        auto weight = drv.Get(DISPID_FONT_WEIGHT).ToI4();
        auto charset = drv.Get(DISPID_FONT_CHARSET).ToI4();
        // Weight and charset are required and checked while still wide, before they are narrowed
        // to 16 bits. The three style flags below are optional and fall back to false if they do
        // not convert.
        if (!weight || !charset || *weight < 0 || *weight > 1000 || *charset < 0 || *charset > 255)
            return std::nullopt;
        desc.weight = static_cast<std::int16_t>(*weight);
        desc.charset = static_cast<std::int16_t>(*charset);
        desc.italic = drv.Get(DISPID_FONT_ITALIC).ToBool().value_or(false);
        desc.underline = drv.Get(DISPID_FONT_UNDER).ToBool().value_or(false);
        desc.strikethrough = drv.Get(DISPID_FONT_STRIKE).ToBool().value_or(false);
        return desc;
    } catch (const AutomationError&) {
        return std::nullopt;
    }
}

HRESULT FontObject::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!(iid == IID_IPropertyNotifySink)) return CONNECT_E_NOCONNECTION;
    notify_.AddRef();
    *point = &notify_;
    return S_OK;
}

// Returns the matching base pointer without adding a reference here. The casts matter because each
// interface base has its own address within the object.
IUnknown* FontObject::QueryOther(const IID& iid) {
    if (iid == IID_IFontDisp) return static_cast<IDispatch*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

const DispatchTable& FontObject::DispTable() const {
    // Built on the first call and shared by all font objects. The DISPIDs here are the ones the
    // setters pass to Changed, so listeners can match a notification to its property.
    static const DispatchTable table("IFontDisp", IID_IFontDisp, {
        Property<&FontObject::GetName, &FontObject::SetName>("Name", DISPID_FONT_NAME),
        Property<&FontObject::GetSize, &FontObject::SetSize>("Size", DISPID_FONT_SIZE),
        Property<&FontObject::GetBold, &FontObject::SetBold>("Bold", DISPID_FONT_BOLD),
        Property<&FontObject::GetItalic, &FontObject::SetItalic>("Italic", DISPID_FONT_ITALIC),
        Property<&FontObject::GetUnderline, &FontObject::SetUnderline>("Underline", DISPID_FONT_UNDER),
        Property<&FontObject::GetStrikethrough, &FontObject::SetStrikethrough>("Strikethrough", DISPID_FONT_STRIKE),
        Property<&FontObject::GetWeight, &FontObject::SetWeight>("Weight", DISPID_FONT_WEIGHT),
        Property<&FontObject::GetCharset, &FontObject::SetCharset>("Charset", DISPID_FONT_CHARSET),
    });
    return table;
}

// Callers store the new value first, so a sink that reads the font from OnChanged sees the updated
// state.
void FontObject::Changed(DISPID id) {
    notify_.ForEachSink<IPropertyNotifySink>([&](IPropertyNotifySink* s) { s->OnChanged(id); });
}

void FontObject::SetDesc(const FontDesc& desc) {
    // An equal description produces no notification, which spares listeners needless work.
    if (desc == desc_) return;
    desc_ = desc;
    // Several fields may have changed at once, so DISPID_UNKNOWN is sent in place of a single
    // property id.
    Changed(DISPID_UNKNOWN);
}

// Only the description is copied. The clone starts with no connected sinks and no cached GDI font.
ComPtr<FontObject> FontObject::Clone() const { return Create(desc_); }

void FontObject::SetName(const std::string& v) {
    // A zero byte is refused because the face name later goes into a fixed character array, where
    // it would end the name early.
    if (v.size() > PropertyBag::kMaxString || v.find('\0') != std::string::npos)
        ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    if (v == desc_.face) return;
    desc_.face = v;
    Changed(DISPID_FONT_NAME);
}

void FontObject::SetSize(double points) {
    double cy = std::round(points * 10000.0);
    if (!(cy >= 0 && cy <= 16384.0 * 10000)) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    // Comparison happens after rounding, so a difference too small to alter the stored
    // ten-thousandths counts as no change.
    if (static_cast<std::int64_t>(cy) == desc_.sizeCy) return;
    desc_.sizeCy = static_cast<std::int64_t>(cy);
    Changed(DISPID_FONT_SIZE);
}

void FontObject::SetBold(bool v) {
    // Bold has no field of its own; it is written as weight 700 or 400. Setting it therefore
    // replaces an in-between weight, so 300 becomes 400 when Bold is set to false.
    std::int16_t w = v ? 700 : 400;
    if (w == desc_.weight) return;
    desc_.weight = w;
    Changed(DISPID_FONT_BOLD);
}

void FontObject::SetItalic(bool v) {
    if (v == desc_.italic) return;
    desc_.italic = v;
    Changed(DISPID_FONT_ITALIC);
}

void FontObject::SetUnderline(bool v) {
    if (v == desc_.underline) return;
    desc_.underline = v;
    Changed(DISPID_FONT_UNDER);
}

void FontObject::SetStrikethrough(bool v) {
    if (v == desc_.strikethrough) return;
    desc_.strikethrough = v;
    Changed(DISPID_FONT_STRIKE);
}

void FontObject::SetWeight(std::int16_t v) {
    if (v < 0 || v > 1000) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    if (v == desc_.weight) return;
    desc_.weight = v;
    Changed(DISPID_FONT_WEIGHT);
}

void FontObject::SetCharset(std::int16_t v) {
    if (v < 0 || v > 255) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
    if (v == desc_.charset) return;
    desc_.charset = v;
    Changed(DISPID_FONT_CHARSET);
}

LogFont FontObject::ToLogFont() const {
    LogFont lf;
    // points x dpi / 72, rounded half away from zero.
    std::int64_t num = desc_.sizeCy * kScreenDpi;
    // 720000 is 72 points per inch times the 10000 scale of sizeCy. At 96 dpi, 8.25 points gives
    // 82500 x 96 = 7920000; adding 360000 and dividing yields 11.
    std::int64_t den = 720000;
    // The height is negated because GDI reads a negative value as character height and a positive
    // one as cell height.
    lf.height = -static_cast<std::int32_t>((num + den / 2) / den);
    lf.weight = desc_.weight;
    lf.italic = desc_.italic ? 1 : 0;
    lf.underline = desc_.underline ? 1 : 0;
    lf.strikeOut = desc_.strikethrough ? 1 : 0;
    lf.charSet = static_cast<std::uint8_t>(desc_.charset);
    Cp932Copy(lf.faceName, sizeof lf.faceName, desc_.face);
    return lf;
}

// Creates the GDI font on first use and again once desc_ differs from the cached key. Setters need
// not clear the cache, but a reference obtained earlier refers to the replaced font after such a
// rebuild.
const Font& FontObject::GdiFont() const {
    if (!cache_ || !(cache_->desc == desc_)) {
        if (!cache_) cache_ = new Cache;
        cache_->desc = desc_;
        cache_->font = Font::Create(ToLogFont());
    }
    return cache_->font;
}

// ---- FontHolder ---------------------------------------------------------------------------

class FontHolder::Sink final : private RefCounted, public IPropertyNotifySink {
public:
    explicit Sink(FontHolder* holder) : holder_(holder) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IPropertyNotifySink)) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IPropertyNotifySink*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return AddRefImpl(); }
    std::uint32_t Release() override { return ReleaseImpl(); }
    HRESULT OnChanged(DISPID) override {
        // Does nothing once Orphan has run, or when the holder was given no callback.
        if (holder_ && holder_->onChanged_) holder_->onChanged_();
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    // Cuts the link to the holder. Others may still hold references to the sink, so it can outlive
    // the holder and must not call into it.
    void Orphan() { holder_ = nullptr; }

private:
    FontHolder* holder_;
};

FontHolder::FontHolder(std::function<void()> onChanged) : onChanged_(std::move(onChanged)) {}

FontHolder::~FontHolder() { Detach(); }

// Undoes Attach and is harmless when nothing is attached. The font is let go last because its
// connection point is needed for Unadvise.
void FontHolder::Detach() {
    if (font_ && cookie_) {
        ComPtr<IConnectionPoint> cp;
        if (SUCCEEDED(font_->FindConnectionPoint(IID_IPropertyNotifySink, cp.put()))) cp->Unadvise(cookie_);
    }
    cookie_ = 0;
    if (sink_) {
        sink_->Orphan();
        sink_->Release();
        sink_ = nullptr;
    }
    font_.reset();
}

// Taking the font by value keeps it alive through Detach, even if it is the one already held. A
// null font leaves the holder empty.
void FontHolder::Attach(ComPtr<FontObject> f) {
    Detach();
    font_ = std::move(f);
    if (!font_) return;
    sink_ = new Sink(this);
    ComPtr<IConnectionPoint> cp;
    // If connecting fails, cookie_ stays 0 from Detach and the later Unadvise is skipped.
    if (SUCCEEDED(font_->FindConnectionPoint(IID_IPropertyNotifySink, cp.put())))
        cp->Advise(static_cast<IPropertyNotifySink*>(sink_), &cookie_);
}

// The new object is created before Attach drops the old one. Replacing the font this way does not
// call onChanged_; only later changes to the attached font do.
void FontHolder::Init(const FontDesc& desc) { Attach(FontObject::Create(desc)); }

// The given font is copied, not shared, so later edits to the caller's object do not reach this
// holder. A null or unreadable font selects the fallback.
void FontHolder::SetFont(IDispatch* font, const FontDesc& fallback) {
    Init(FontObject::DescOf(font).value_or(fallback));
}

ComPtr<IDispatch> FontHolder::Dispatch() const {
    return font_ ? ComPtr<IDispatch>(static_cast<IDispatch*>(font_.get())) : ComPtr<IDispatch>();
}

FontDesc FontHolder::Desc() const { return font_ ? font_->Desc() : FontDesc{}; }

bool FontHolder::Exchange(PropExchange& px, std::string_view key, const FontDesc& def) {
    // Loading installs a new font object whether or not the key was found, and the return value
    // reports which it was. Otherwise the current description is passed on, or a default FontDesc
    // when no font is held.
    if (px.IsLoading()) {
        FontDesc d;
        bool found = px.Font(key, d, def);
        Init(d);
        return found;
    }
    FontDesc d = Desc();
    return px.Font(key, d, def);
}

}  // namespace plat
