// Font objects and font holders: their properties, LOGFONT, change notices and exchange.
#include "platform/fontobj.h"

#include <gtest/gtest.h>

#include "platform/gdi_objects.h"
#include "platform/text.h"

namespace plat {
namespace {

// Drives a font object by three routes, late-bound properties by name, direct setters and
// conversion to a LOGFONT, and then drives a holder that keeps such an object. The font
// description ties them together: a test builds one, changes it by one route and reads it back by
// another. Its size is in ten-thousandths of a point, so 90000 means 9 pt. Change notices run from
// a font object to its advised sinks, and from a held font to the callback of its holder, so the
// later tests count notices as well as compare values.
FontDesc Gothic9() { return FontDesc{Sjis("ＭＳ ゴシック"), 90000, 400, 1, false, false, false}; }

TEST(FontObject, ShowsTheStandardProperties) {
    ComPtr<FontObject> f = FontObject::Create(Gothic9());
    DispatchDriver d = DispatchDriver::Owning(f.get());
    EXPECT_EQ(d.GetByName("Name")->ToText(), Sjis("ＭＳ ゴシック"));
    EXPECT_EQ(d.GetByName("Size")->r8(), 9.0);
    EXPECT_EQ(d.GetByName("Bold")->boolVal(), VARIANT_FALSE);
    EXPECT_EQ(d.GetByName("Weight")->i2(), 400);
    EXPECT_EQ(d.GetByName("Charset")->i2(), 1);
    // Values of another type are converted on the way in: the text "9.75" is stored as 97500, and
    // the integer 1 counts as true for Italic. Bold shows up in the description as a weight, 700
    // when switched on.
    d.PutByName("Size", {Variant::Text("9.75")});
    d.PutByName("Bold", {Variant::Bool(true)});
    d.PutByName("Italic", {Variant::I4(1)});
    EXPECT_EQ(f->Desc().sizeCy, 97500);
    EXPECT_EQ(f->Desc().weight, 700);
    EXPECT_TRUE(f->Desc().italic);
    // 1001 is one past the LOGFONT weight range of 0 to 1000. Bad values raise an error instead of
    // being clamped.
    EXPECT_THROW(d.PutByName("Weight", {Variant::I4(1001)}), AutomationError);
    EXPECT_THROW(d.PutByName("Size", {Variant::R8(-1)}), AutomationError);
    EXPECT_TRUE(QueryInterface<IDispatch>(static_cast<IDispatch*>(f.get())));
    void* p = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IFontDisp, &p), S_OK);
    // QueryInterface hands out a counted reference in a raw pointer, so it has to be released by
    // hand here.
    static_cast<IUnknown*>(p)->Release();
}

TEST(FontObject, LogFontAtScreenResolution) {
    struct Case {
        std::int64_t cy;
        std::int32_t height;
    };
    // points x 96 / 72 rounded: 9 pt is 12 pixels, 8 pt 10.67 -> 11, 12 pt 16, 7.5 pt 10.
    for (Case c : {Case{90000, -12}, Case{80000, -11}, Case{120000, -16}, Case{75000, -10}}) {
        FontDesc d = Gothic9();
        d.sizeCy = c.cy;
        // The heights are negative because LOGFONT reads a negative height as character height and
        // a positive one as cell height.
        EXPECT_EQ(FontObject::Create(d)->ToLogFont().height, c.height) << c.cy;
    }
    FontDesc d = Gothic9();
    d.weight = 700;
    d.underline = true;
    d.charset = 128;
    LogFont lf = FontObject::Create(d)->ToLogFont();
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.underline, 1);
    EXPECT_EQ(lf.italic, 0);
    EXPECT_EQ(lf.charSet, 128);
    EXPECT_EQ(std::string(lf.faceName), Sjis("ＭＳ ゴシック"));
    // A long face is cut before a double-byte character, never inside one.
    d.face = "ab" + Sjis("あいうえおかきくけこさしすせそたちつてと");
    lf = FontObject::Create(d)->ToLogFont();
    // The face field holds 32 bytes with its terminator. "ab" and 14 kana take 30 bytes; a 15th
    // kana would need bytes 31 and 32 and leave no room for the terminator, so the name stops at
    // 30 instead of filling 31.
    EXPECT_EQ(std::string(lf.faceName), "ab" + Sjis("あいうえおかきくけこさしすせ"));
    EXPECT_TRUE(FontObject::Create(Gothic9())->GdiFont());
}

// Records the id of each change notice in order of arrival, so a test can check both which notices
// came and how many.
class CountingSink final : public IPropertyNotifySink {
public:
    HRESULT QueryInterface(const IID& iid, void** o) override {
        if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) {
            *o = static_cast<IPropertyNotifySink*>(this);
            return S_OK;
        }
        *o = nullptr;
        return E_NOINTERFACE;
    }
    // The sink lives on the stack, so the counts are constants and Release deletes nothing. The
    // test must therefore end the connection while the sink still exists.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT OnChanged(DISPID id) override {
        ids.push_back(id);
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    std::vector<DISPID> ids;
};

TEST(FontObject, ReportsChangesToItsSinks) {
    ComPtr<FontObject> f = FontObject::Create(Gothic9());
    ComPtr<IConnectionPointContainer> cpc = QueryInterface<IConnectionPointContainer>(static_cast<IDispatch*>(f.get()));
    ASSERT_TRUE(cpc);
    ComPtr<IConnectionPoint> cp;
    ASSERT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, cp.put()), S_OK);
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(cpc->FindConnectionPoint(IID_IDispatch, none.put()), CONNECT_E_NOCONNECTION);
    CountingSink sink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);
    f->SetSize(10);
    f->SetSize(10);  // no change, no report
    f->SetName("x");
    FontDesc d = f->Desc();
    d.italic = true;
    // Replacing the whole description sends one notice with DISPID_UNKNOWN, not one per field,
    // even though italic alone differs here.
    f->SetDesc(d);
    EXPECT_EQ(sink.ids, (std::vector<DISPID>{DISPID_FONT_SIZE, DISPID_FONT_NAME, DISPID_UNKNOWN}));
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
    // A cookie is spent after its first use, so a second Unadvise reports that there is no such
    // connection.
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    f->SetSize(11);
    EXPECT_EQ(sink.ids.size(), 3u);
}

TEST(FontHolder, CopiesFontsAndForwardsTheirChanges) {
    int changes = 0;
    // The callback captures the counter by reference. The counter is declared first, so it
    // outlives the holder.
    FontHolder holder([&] { ++changes; });
    holder.Init(Gothic9());
    // This reference keeps the first font object alive after the holder has moved on to another,
    // which the last size change below depends on.
    ComPtr<IDispatch> held = holder.Dispatch();
    // A script changes the object a getter returned: the holder's owner hears of it.
    DispatchDriver::Borrowing(held.get()).PutByName("Size", {Variant::I4(12)});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(holder.Desc().sizeCy, 120000);

    // Setting takes a copy: later changes to the given object do not reach the holder.
    ComPtr<FontObject> other = FontObject::Create(FontDesc{"x", 80000, 400, 1, false, false, false});
    // The second argument is the description to fall back on when no font is given. Replacing the
    // font does not run the callback: the count is still 1 afterwards.
    holder.SetFont(static_cast<IDispatch*>(other.get()), Gothic9());
    EXPECT_EQ(holder.Desc().face, "x");
    other->SetSize(20);
    EXPECT_EQ(holder.Desc().sizeCy, 80000);
    EXPECT_EQ(changes, 1);
    // The object the old getter returned is no longer listened to.
    DispatchDriver::Borrowing(held.get()).PutByName("Size", {Variant::I4(13)});
    EXPECT_EQ(changes, 1);
    // Null gives the fallback.
    holder.SetFont(nullptr, Gothic9());
    EXPECT_EQ(holder.Desc(), Gothic9());
}

TEST(FontHolder, ExchangesItsDescription) {
    FontHolder a;
    a.Init(FontDesc{"face", 97500, 700, 128, true, true, false});
    PropertyBag bag;
    PropExchange save(bag, PropExchange::Mode::Save);
    EXPECT_TRUE(a.Exchange(save, "PinFont", Gothic9()));
    FontHolder b;
    PropExchange load(bag, PropExchange::Mode::Load);
    // The fallback differs from the saved font in every field but the strings' type, so equality
    // below proves that the stored value was read.
    EXPECT_TRUE(b.Exchange(load, "PinFont", Gothic9()));
    EXPECT_EQ(b.Desc(), a.Desc());
    // A missing key returns false and still assigns: the font loaded just before is replaced by
    // the fallback.
    EXPECT_FALSE(b.Exchange(load, "MapFont", Gothic9()));
    EXPECT_EQ(b.Desc(), Gothic9());
}

}  // namespace
}  // namespace plat
