// Font objects (the automation font, IFontDisp) and the font holder a control or an automation
// object keeps its fonts in.
//
// A font object carries a FontDesc and shows it as the standard font properties: Name (text),
// Size (points, a double), Bold, Italic, Underline, Strikethrough (booleans), Weight and Charset
// (shorts). A change of any of them is told to the property-notify sinks connected to the
// object (IConnectionPointContainer for IID_IPropertyNotifySink), with the property's id.
//
// A FontHolder owns one font object, listens to it and calls back its owner when the object
// reports a change, so that a change made by a script on the object a property getter returned
// reaches the control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/propbag.h"

namespace PLAT_VISIBLE plat {

struct LogFont;  // the graphics layer's LOGFONT
class Font;      // the graphics layer's font

inline constexpr IID IID_IFontDisp = Guid("{BEF6E003-A874-101A-8BBA-00AA00300CAB}");

inline constexpr DISPID DISPID_FONT_NAME = 0;
inline constexpr DISPID DISPID_FONT_SIZE = 2;
inline constexpr DISPID DISPID_FONT_BOLD = 3;
inline constexpr DISPID DISPID_FONT_ITALIC = 4;
inline constexpr DISPID DISPID_FONT_UNDER = 5;
inline constexpr DISPID DISPID_FONT_STRIKE = 6;
inline constexpr DISPID DISPID_FONT_WEIGHT = 7;
inline constexpr DISPID DISPID_FONT_CHARSET = 8;

// The screen resolution that point sizes are converted with.
inline constexpr int kScreenDpi = 96;

class FontObject final : public DispatchObject, public IConnectionPointContainer {
public:
    static ComPtr<FontObject> Create(const FontDesc& desc);
    // The font object behind a dispatch pointer, when it is one of ours; null otherwise.
    static FontObject* FromDispatch(IDispatch* d);
    // The description of any font object: ours directly, another's through its standard
    // properties; nullopt when d is null or does not answer them.
    static std::optional<FontDesc> DescOf(IDispatch* d);

    // IUnknown (one identity for both interfaces)
    HRESULT QueryInterface(const IID& iid, void** object) override {
        return DispatchObject::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return DispatchObject::AddRef(); }
    std::uint32_t Release() override { return DispatchObject::Release(); }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    const FontDesc& Desc() const { return desc_; }
    // Replaces the description; the sinks hear of it as a change of every property (DISPID
    // DISPID_UNKNOWN) when anything differs.
    void SetDesc(const FontDesc& desc);
    ComPtr<FontObject> Clone() const;

    // The LOGFONT of the font at kScreenDpi: height -(points x 96 / 72) rounded, the weight,
    // italic, underline, strike-out, character set and face (cut to 31 bytes without cutting a
    // double-byte character); every other field 0.
    LogFont ToLogFont() const;
    // The graphics layer's font made from ToLogFont(), made once per description.
    const Font& GdiFont() const;

    // Automation properties.
    std::string GetName() const { return desc_.face; }
    void SetName(const std::string& v);
    double GetSize() const { return static_cast<double>(desc_.sizeCy) / 10000.0; }
    void SetSize(double points);
    bool GetBold() const { return desc_.weight >= 700; }
    void SetBold(bool v);
    bool GetItalic() const { return desc_.italic; }
    void SetItalic(bool v);
    bool GetUnderline() const { return desc_.underline; }
    void SetUnderline(bool v);
    bool GetStrikethrough() const { return desc_.strikethrough; }
    void SetStrikethrough(bool v);
    std::int16_t GetWeight() const { return desc_.weight; }
    void SetWeight(std::int16_t v);
    std::int16_t GetCharset() const { return desc_.charset; }
    void SetCharset(std::int16_t v);

protected:
    const DispatchTable& DispTable() const override;
    IUnknown* QueryOther(const IID& iid) override;

private:
    explicit FontObject(const FontDesc& desc);
    ~FontObject() override;
    void Changed(DISPID id);

    FontDesc desc_;
    ConnectionPoint notify_;
    struct Cache;
    mutable Cache* cache_ = nullptr;
};

class FontHolder {
public:
    // onChanged runs when the held font object reports a change of its own properties.
    explicit FontHolder(std::function<void()> onChanged = {});
    ~FontHolder();
    FontHolder(const FontHolder&) = delete;
    FontHolder& operator=(const FontHolder&) = delete;

    // A new font object of that description.
    void Init(const FontDesc& desc);
    // A copy of the given font object (ours, or any object with the standard font properties);
    // when font is null or cannot be read, a font of `fallback`.
    void SetFont(IDispatch* font, const FontDesc& fallback);
    // The held font object (a new reference), for a property getter.
    ComPtr<IDispatch> Dispatch() const;
    FontObject* Object() const { return font_.get(); }
    FontDesc Desc() const;

    // Property exchange of the held font under `key`: loading makes a font of the stored
    // description (or of def); saving writes the description.
    bool Exchange(PropExchange& px, std::string_view key, const FontDesc& def);

private:
    void Attach(ComPtr<FontObject> f);
    void Detach();
    class Sink;

    std::function<void()> onChanged_;
    ComPtr<FontObject> font_;
    Sink* sink_ = nullptr;
    std::uint32_t cookie_ = 0;
};

}  // namespace plat
