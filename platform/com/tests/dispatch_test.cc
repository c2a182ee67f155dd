// Member tables and Invoke: names, properties, argument coercion, named arguments, outputs,
// records, exceptions and the type information; the calling-side driver.
#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/text.h"

namespace plat {
namespace {

constexpr IID kIidSample = Guid("{92DAA962-C4C3-4875-BBC1-D4986EC57B55}");

// An automation object with one member of each kind the tables support.
class Sample : public DispatchObject {
public:
    static ComPtr<Sample> Make() { return ComPtr<Sample>::Adopt(new Sample); }

    // Properties.
    std::string GetName() const { return name_; }
    void SetName(const std::string& v) { name_ = v; }
    std::int32_t GetCount() const { return count_; }
    void SetCount(std::int32_t v) {
        if (v < 0 || v > 10) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
        count_ = v;
    }
    bool GetVisible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    std::int32_t GetAddress() const { return 1234; }
    void SetLink(IDispatch* d) { link_ = ComPtr<IDispatch>(d); }
    std::int32_t GetItem(std::int32_t index) const { return index >= 0 && index < 3 ? items_[index] : 0; }
    void SetItem(std::int32_t index, std::int32_t v) {
        if (index < 0 || index >= 3) ThrowAutomationError(ControlScode(10002), Sjis("インデックスの値が有効範囲ではありません。"));
        items_[index] = v;
    }

    // Methods.
    bool Flag(bool redraw) { return redraw == 1; }  // the "equals 1" test of control code
    std::int32_t Add(std::int16_t a, std::int32_t b, double c) { return a + b + static_cast<std::int32_t>(c); }
    void Outputs(std::int32_t* n, bool* b, std::string* s, double* d, std::int16_t* w) {
        *n += 5;
        *b = true;
        *s = Sjis("出力") + *s;
        *d = 2.5;
        *w = -3;
    }
    bool VbsTwin(Variant* v) {
        *v = Variant::I4(77);
        return true;
    }
    std::int32_t ReadRecord(Variant* v) {
        auto* p = v->RecordPtr<std::int32_t>("Counter");
        return p ? *p : -1;
    }
    std::string Echo(const std::string& s, const Bstr& raw) { return s + "/" + std::to_string(raw.length()); }
    Variant Any(const Variant& v) { return v; }
    ComPtr<IDispatch> Self() { return ComPtr<IDispatch>(this); }
    void Fail() { throw std::runtime_error("boom"); }
    std::string GetFolder() const { return folder_; }
    void SetFolder(const PathText& v) { folder_ = v; }
    std::int32_t Save(const PathText& file, std::int32_t n) {
        saved_.push_back(file);
        return n;
    }
    std::vector<std::string> saved_;

protected:
    const DispatchTable& DispTable() const override {
        static const DispatchTable table("_DSample", kIidSample, {
            Property<&Sample::GetName, &Sample::SetName>("Name", 1),
            Property<&Sample::GetCount, &Sample::SetCount>("Count", 2),
            Property<&Sample::GetVisible, &Sample::SetVisible>("Visible", 3),
            PropertyGet<&Sample::GetAddress>("Address", 4),
            PropertyPut<&Sample::SetLink>("Link", 5),
            Property<&Sample::GetItem, &Sample::SetItem>("Item", 6, {"nIndex"}),
            Method<&Sample::Flag>("Flag", 10, {"redraw"}),
            Method<&Sample::Add>("Add", 11, {"a", "b", "c"}),
            Method<&Sample::Outputs>("Outputs", 12),
            Method<&Sample::VbsTwin>("VbsTwin", 13),
            Method<&Sample::ReadRecord>("ReadRecord", 14),
            Method<&Sample::Echo>("Echo", 15),
            Method<&Sample::Any>("Any", 16),
            Method<&Sample::Self>("Self", 17),
            Method<&Sample::Fail>("Fail", 18),
            Property<&Sample::GetFolder, &Sample::SetFolder>("Folder", 19),
            Method<&Sample::Save>("Save", 20, {"sFileName", "n"}),
        });
        return table;
    }

private:
    Sample() = default;
    std::string name_ = "none";
    PathText folder_ = "C:\\before";
    std::int32_t count_ = 0;
    bool visible_ = false;
    std::int32_t items_[3] = {};
    ComPtr<IDispatch> link_;
};

class DispatchTest : public ::testing::Test {
protected:
    ComPtr<Sample> obj = Sample::Make();
    DispatchDriver drv = DispatchDriver::Owning(obj.get());
};

TEST_F(DispatchTest, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(drv.IdOfName("Name"), 1);
    EXPECT_EQ(drv.IdOfName("NAME"), 1);
    EXPECT_EQ(drv.IdOfName("visible"), 3);
    EXPECT_EQ(drv.IdOfName("Nam"), std::nullopt);
    // Parameter names after the member name give their positions.
    const char16_t* names[] = {u"add", u"C", u"a", u"zz"};
    DISPID ids[4];
    EXPECT_EQ(obj->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
    EXPECT_EQ(ids[0], 11);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(obj->GetIDsOfNames(IID_NULL, names, 4, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);
    EXPECT_EQ(obj->GetIDsOfNames(kIidSample, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, PropertiesGetAndPutWithCoercion) {
    drv.Put(1, {Variant::Text(Sjis("東京"))});
    EXPECT_EQ(drv.Get(1).ToText(), Sjis("東京"));
    drv.Put(2, {Variant::Text("7")});  // text converted to long
    EXPECT_EQ(drv.Get(2).i4(), 7);
    drv.Put(3, {Variant::I4(1)});
    Variant v = drv.Get(3);
    EXPECT_EQ(v.vt(), VT_BOOL);
    EXPECT_EQ(v.boolVal(), VARIANT_TRUE);
    // A property may also be read as a method, as script hosts do.
    EXPECT_EQ(drv.Invoke(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET).i4(), 7);
    // Indexed property: index first, value last.
    drv.Put(6, {Variant::I4(1), Variant::I4(99)});
    EXPECT_EQ(drv.Get(6, {Variant::I4(1)}).i4(), 99);
    EXPECT_EQ(drv.Get(6, {Variant::I4(0)}).i4(), 0);
}

TEST_F(DispatchTest, ReadOnlyAndWriteOnlyRaiseTheFrameworkErrors) {
    try {
        drv.Put(4, {Variant::I4(1)});
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), CTL_E_SETNOTSUPPORTED);
    }
    try {
        drv.Get(5);
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), CTL_E_GETNOTSUPPORTED);
    }
    drv.Put(5, {Variant::Dispatch(obj.get())});  // the put works
    drv.Put(5, {Variant()});                       // and takes nothing
}

TEST_F(DispatchTest, ScriptBooleansArriveNormalised) {
    for (Variant arg : {Variant::Bool(true), Variant::I4(-1), Variant::I4(1), Variant::I2(2),
                        Variant::Text("True")})
        EXPECT_EQ(drv.Call(10, {arg}).boolVal(), VARIANT_TRUE);
    for (Variant arg : {Variant::Bool(false), Variant::I4(0), Variant()})
        EXPECT_EQ(drv.Call(10, {arg}).boolVal(), VARIANT_FALSE);
}

TEST_F(DispatchTest, ArgumentsAreCoercedOrRefused) {
    EXPECT_EQ(drv.Call(11, {Variant::I4(1), Variant::Text("2"), Variant::R8(3.0)}).i4(), 6);
    // Wrong count.
    std::vector<Variant> one{Variant::I4(1)};
    DispParams p{one.data(), nullptr, 1, 0};
    Variant r;
    EXPECT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    // A text that is no number: type mismatch, reported at its index in the reversed array.
    std::vector<Variant> rev{Variant::R8(1), Variant::Text("x"), Variant::I4(1)};
    DispParams q{rev.data(), nullptr, 3, 0};
    std::uint32_t argErr = 99;
    EXPECT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &q, &r, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
    // Too large for a short.
    std::vector<Variant> big{Variant::R8(1), Variant::I4(1), Variant::I4(40000)};
    DispParams b{big.data(), nullptr, 3, 0};
    EXPECT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &b, &r, nullptr, &argErr), DISP_E_OVERFLOW);
    EXPECT_EQ(argErr, 2u);
    // Unknown member.
    EXPECT_EQ(obj->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, nullptr, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // A put without the DISPID_PROPERTYPUT name.
    DispParams pu{one.data(), nullptr, 1, 0};
    EXPECT_EQ(obj->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &pu, &r, nullptr, nullptr), DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(DispatchTest, NamedArgumentsTakeThePositionsTheirNamesGive) {
    // Add(a, b, c): the ids of the parameter names, as a script host asks for them.
    const char16_t* names[] = {u"Add", u"C", u"b"};
    DISPID ids[3] = {};
    ASSERT_EQ(obj->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 1);
    Variant r;
    // Named ones first (c = 30, b = 200), then the positional one (a = 1) in reverse order.
    std::vector<Variant> args{Variant::R8(30), Variant::Text("200"), Variant::I2(1)};
    DISPID named[] = {ids[1], ids[2]};
    DispParams p{args.data(), named, 3, 2};
    ASSERT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(r.i4(), 231);
    // Every argument by name.
    std::vector<Variant> all{Variant::I4(5), Variant::I2(7), Variant::R8(1)};
    DISPID allNamed[] = {1, 0, 2};
    DispParams q{all.data(), allNamed, 3, 3};
    ASSERT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &q, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(r.i4(), 13);
    // A conversion failure names the argument where the caller put it.
    std::vector<Variant> bad{Variant::R8(30), Variant::Text("x"), Variant::I2(1)};
    DispParams b{bad.data(), named, 3, 2};
    std::uint32_t argErr = 99;
    EXPECT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &b, &r, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);

    struct Case {
        std::vector<DISPID> named;
        std::uint32_t count;
        HRESULT hr;
    } cases[] = {
        {{2, 2}, 3, DISP_E_PARAMNOTFOUND},     // one name twice
        {{0, 1}, 3, DISP_E_PARAMNOTFOUND},     // a name for a position given by position
        {{2, 3}, 3, DISP_E_PARAMNOTFOUND},     // no such parameter
        {{2, -1}, 3, DISP_E_PARAMNOTFOUND},    // no such parameter
        {{2}, 2, DISP_E_PARAMNOTOPTIONAL},     // b left out
        {{2, 1, 0}, 4, DISP_E_BADPARAMCOUNT},  // more arguments than parameters
    };
    std::vector<Variant> four{Variant::I4(1), Variant::I4(2), Variant::I4(3), Variant::I4(4)};
    for (const auto& c : cases) {
        DispParams d{four.data() + (4 - c.count), const_cast<DISPID*>(c.named.data()), c.count,
                     static_cast<std::uint32_t>(c.named.size())};
        EXPECT_EQ(obj->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &d, &r, nullptr, nullptr), c.hr) << c.count;
    }
    // A property without indices takes no arguments, named or not.
    DISPID zero = 0;
    DispParams g{four.data(), &zero, 1, 1};
    EXPECT_EQ(obj->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &g, &r, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
}

TEST_F(DispatchTest, ByReferenceOutputsAreWrittenBack) {
    // Exactly typed by-reference arguments are written straight through.
    std::int32_t n = 1;
    VARIANT_BOOL b = 0;
    Bstr s(u"x");
    double d = 0;
    std::int16_t w = 0;
    drv.Call(12, {Variant::RefI4(&n), Variant::RefBool(&b), Variant::RefStr(&s), Variant::RefR8(&d),
                  Variant::RefI2(&w)});
    EXPECT_EQ(n, 6);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(s.str(), u"出力x");
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(w, -3);

    // Script hosts pass VARIANT* slots: the values come back in the declared types.
    Variant vn = Variant::Text("10"), vb, vs, vd, vw = Variant::Text("keep");
    drv.Call(12, {Variant::RefVariant(&vn), Variant::RefVariant(&vb), Variant::RefVariant(&vs),
                  Variant::RefVariant(&vd), Variant::RefVariant(&vw)});
    EXPECT_EQ(vn.vt(), VT_I4);
    EXPECT_EQ(vn.i4(), 15);
    EXPECT_EQ(vb.vt(), VT_BOOL);
    EXPECT_EQ(vs.ToText(), Sjis("出力"));
    EXPECT_EQ(vd.r8(), 2.5);
    EXPECT_EQ(vw.i2(), -3);

    // A by-reference long slot takes a boolean output converted.
    std::int32_t asLong = 0;
    drv.Call(12, {Variant::RefI4(&n), Variant::RefI4(&asLong), Variant::RefStr(&s), Variant::RefR8(&d),
                  Variant::RefI2(&w)});
    EXPECT_EQ(asLong, -1);

    // A plain value where an output is declared is refused.
    EXPECT_THROW(drv.Call(12, {Variant::I4(1), Variant::RefBool(&b), Variant::RefStr(&s),
                               Variant::RefR8(&d), Variant::RefI2(&w)}),
                 AutomationError);
}

TEST_F(DispatchTest, VariantPointersCarryRecords) {
    Variant slot;
    EXPECT_EQ(drv.Call(13, {Variant::RefVariant(&slot)}).boolVal(), VARIANT_TRUE);
    EXPECT_EQ(slot.i4(), 77);

    std::int32_t counter = 41;
    Variant rec = Variant::Record("Counter", &counter, sizeof counter);
    EXPECT_EQ(drv.Call(14, {Variant::RefVariant(&rec)}).i4(), 41);
    EXPECT_EQ(drv.Call(14, {rec}).i4(), 41);  // passed as a value
    Variant wrong = Variant::Record("Other", &counter, sizeof counter);
    EXPECT_EQ(drv.Call(14, {Variant::RefVariant(&wrong)}).i4(), -1);
    Variant small = Variant::Record("Counter", &counter, 2);
    EXPECT_EQ(drv.Call(14, {Variant::RefVariant(&small)}).i4(), -1);
}

TEST_F(DispatchTest, TextsAndAnyValues) {
    EXPECT_EQ(drv.Call(15, {Variant::Text("ab"), Variant::Text(Sjis("日本"))}).ToText(), "ab/2");
    // A BSTR without a CP932 form cannot reach a std::string parameter.
    EXPECT_THROW(drv.Call(15, {Variant::Str(Bstr(u"\U0001F600")), Variant::Text("")}), AutomationError);
    Variant any = drv.Call(16, {Variant::R8(1.25)});
    EXPECT_EQ(any.r8(), 1.25);
    Variant self = drv.Call(17);
    ASSERT_EQ(self.vt(), VT_DISPATCH);
    EXPECT_EQ(self.dispatch(), static_cast<IDispatch*>(obj.get()));
}

TEST_F(DispatchTest, ExceptionsReachTheCaller) {
    try {
        drv.Put(2, {Variant::I4(11)});
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), CTL_E_INVALIDPROPERTYVALUE);
        EXPECT_EQ(static_cast<std::uint32_t>(e.scode()), 0x800A017Cu);
        EXPECT_EQ(e.description(), StandardErrorText(CTL_E_INVALIDPROPERTYVALUE));
    }
    EXPECT_EQ(drv.Get(2).i4(), 0);  // the old value stays
    try {
        drv.Put(6, {Variant::I4(5), Variant::I4(1)});
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.scode()), 0x800A2712u);
        EXPECT_EQ(e.description(), Sjis("インデックスの値が有効範囲ではありません。"));
    }
    // Raw Invoke: DISP_E_EXCEPTION with the ExcepInfo filled, UTF-16 description.
    std::vector<Variant> args{Variant::I4(1), Variant::I4(9)};
    DISPID put = DISPID_PROPERTYPUT;
    DispParams p{args.data(), &put, 2, 1};
    ExcepInfo e;
    EXPECT_EQ(obj->Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &e, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(e.scode, ControlScode(10002));
    EXPECT_EQ(e.description.str(), u"インデックスの値が有効範囲ではありません。");
    // Any other C++ exception is reported, never thrown through Invoke.
    EXPECT_EQ(obj->Invoke(18, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, &e, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(e.scode, E_FAIL);
}

// A path argument arrives only as the file it names: one that CP932 would fold into another
// name raises CTL_E_BADFILENAME, its description naming the path and the character as the host
// gave them, and the member is not called; a text argument still takes the neighbour.
TEST_F(DispatchTest, PathArgumentsCrossAsThemselvesOrRaiseAnError) {
    const std::u16string folded[] = {u"C:\\地図〜\\image", u"C:\\A−B", u"C:\\a—b", u"C:\\a‖b",
                                     u"C:\\¢1", u"C:\\地図¥image"};
    for (const std::u16string& path : folded) {
        SCOPED_TRACE(Utf16ToCp932(path).value_or("?"));
        Variant value = Variant::Str(Bstr(path));
        DISPID put = DISPID_PROPERTYPUT;
        DispParams p{&value, &put, 1, 1};
        ExcepInfo e;
        EXPECT_EQ(obj->Invoke(19, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &e, nullptr), DISP_E_EXCEPTION);
        EXPECT_EQ(e.scode, CTL_E_BADFILENAME);
        EXPECT_NE(e.description.str().find(path), std::u16string::npos);
        EXPECT_NE(e.description.str().find(u"would become"), std::u16string::npos);
        EXPECT_EQ(drv.Get(19).ToText(), "C:\\before");
        // A method: the call raises the same, before the member runs.
        std::vector<Variant> args{Variant::I4(7), Variant::Str(Bstr(path))};
        DispParams m{args.data(), nullptr, 2, 0};
        Variant r = Variant::I4(-1);
        EXPECT_EQ(obj->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &m, &r, &e, nullptr), DISP_E_EXCEPTION);
        EXPECT_EQ(e.scode, CTL_E_BADFILENAME);
        EXPECT_NE(e.description.str().find(path), std::u16string::npos);
        EXPECT_EQ(r.vt(), VT_EMPTY);
        EXPECT_TRUE(obj->saved_.empty());
        // The calling side throws it with the description in CP932.
        try {
            drv.Put(19, {Variant::Str(Bstr(path))});
            ADD_FAILURE() << "taken";
        } catch (const AutomationError& err) {
            EXPECT_EQ(err.scode(), CTL_E_BADFILENAME);
            EXPECT_NE(err.description().find("would become"), std::string::npos);
        }
    }
    for (const char* utf8 : {"C:\\地図\\image", "C:\\資料～\\一覧表", "C:\\ソフト\\表"}) {
        drv.Put(19, {Variant::Str(Bstr(Cp932ToUtf16(Sjis(utf8)).value()))});
        EXPECT_EQ(drv.Get(19).ToText(), Sjis(utf8));
        EXPECT_EQ(drv.Call(20, {Variant::Text(Sjis(utf8)), Variant::I4(3)}).i4(), 3);
    }
    EXPECT_EQ(obj->saved_.size(), 3u);
    // The kit's own callers hand CP932 text straight to the member.
    obj->SetFolder(Sjis("C:\\地図～"));
    EXPECT_EQ(drv.Get(19).ToText(), Sjis("C:\\地図～"));
    // A text keeps CP932's neighbour.
    drv.Put(1, {Variant::Str(Bstr(u"地図〜"))});
    EXPECT_EQ(drv.Get(1).ToText(), Sjis("地図～"));
}

TEST_F(DispatchTest, TypeInfoDescribesTheTable) {
    std::uint32_t count = 0;
    EXPECT_EQ(obj->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    const TypeInfo* info = nullptr;
    ASSERT_EQ(obj->GetTypeInfo(0, 0, &info), S_OK);
    EXPECT_EQ(info->name, "_DSample");
    EXPECT_EQ(info->guid, kIidSample);
    const MemberInfo* add = info->FindMember(11);
    ASSERT_TRUE(add);
    EXPECT_EQ(add->result, VT_I4);
    ASSERT_EQ(add->params.size(), 3u);
    EXPECT_EQ(add->params[0].type, VT_I2);
    EXPECT_EQ(add->params[2].name, "c");
    int itemKinds = 0;
    for (const MemberInfo& m : info->members)
        if (m.id == 6) {
            ++itemKinds;
            if (m.kind == InvokeKind::PropertyPut) {
                ASSERT_EQ(m.params.size(), 2u);
                EXPECT_EQ(m.params[1].type, VT_I4);
            }
        }
    EXPECT_EQ(itemKinds, 2);
    const MemberInfo* outs = info->FindMember(12);
    ASSERT_TRUE(outs);
    EXPECT_EQ(outs->params[2].type, VT_BYREF | VT_BSTR);
    EXPECT_EQ(outs->params[1].type, VT_BYREF | VT_BOOL);
    // QueryInterface for the table's own interface id.
    EXPECT_TRUE(QueryInterface<IDispatch>(static_cast<IDispatch*>(obj.get())));
    void* p = nullptr;
    EXPECT_EQ(obj->QueryInterface(kIidSample, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(obj->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
}

TEST(DispatchDriverTest, ByNameCallsSkipMissingMembers) {
    ComPtr<Sample> obj = Sample::Make();
    DispatchDriver drv = DispatchDriver::Borrowing(obj.get());
    EXPECT_EQ(drv.CallByName("NoSuchMember"), std::nullopt);
    auto r = drv.CallByName("flag", {Variant::Bool(true)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->boolVal(), VARIANT_TRUE);
    EXPECT_TRUE(drv.PutByName("Count", {Variant::I4(3)}));
    EXPECT_EQ(drv.GetByName("count")->i4(), 3);
    EXPECT_FALSE(drv.PutByName("Nothing", {Variant::I4(3)}));
    DispatchDriver empty;
    EXPECT_EQ(empty.IdOfName("Count"), std::nullopt);
}

}  // namespace
}  // namespace plat
