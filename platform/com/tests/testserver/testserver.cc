// A small server library for the tests: registered into a temporary registry store and created
// by ProgID from another process.
#include "testserver.h"

#include "testcontrol.h"

#include "platform/dispatch.h"
#include "platform/server.h"

namespace platcomtest {

using namespace plat;

// Describes the server library to the platform code and supplies its simple class, a counter
// reached by dispatch ids 1 and 2. TypeLib() gathers the type descriptions, Module() adds a
// ClassDef with a create function for each of the two classes, and the macro at the end receives
// Module. Both are built on first use and then stay fixed.
class Counter final : public DispatchObject {
public:
    static IUnknown* CreateInstance() { return static_cast<IDispatch*>(new Counter); }

    std::int32_t GetValue() const { return value_; }
    void SetValue(std::int32_t v) { value_ = v; }
    std::int32_t Add(std::int32_t n) { return value_ += n; }

protected:
    const DispatchTable& DispTable() const override {
        static const DispatchTable table("ICounter", kIidCounter, {
            Property<&Counter::GetValue, &Counter::SetValue>("Value", 1),
            Method<&Counter::Add>("Add", 2, {"n"}),
        });
        return table;
    }

private:
    std::int32_t value_ = 0;
};

// The list of types holds addresses, so everything it points to must be static and outlive the
// library description.
const TypeLibInfo& TypeLib() {
    static const TypeInfo counterClass = [] {
        TypeInfo t;
        t.kind = TypeKind::CoClass;
        t.guid = kClsidCounter;
        t.name = "Counter";
        return t;
    }();
    static const TypeLibInfo lib = [] {
        TypeLibInfo t;
        t.libid = kLibid;
        t.major = 1;
        t.minor = 2;
        t.name = "PlatComTestLib";
        t.help = "Test library";
        t.types = {&counterClass, &TestControlClass(), &TestControlDispatch().Info(),
                   &TestControlEvents().Info()};
        return t;
    }();
    return lib;
}

const ServerModule& Module() {
    static const ServerModule m = [] {
        ServerModule s;
        // Only the pointer is stored, which works because TypeLib() returns a static object.
        s.typeLib = &TypeLib();
        ClassDef c;
        c.clsid = kClsidCounter;
        c.progId = "PlatComTest.Counter.1";
        c.versionIndependentProgId = "PlatComTest.Counter";
        c.typeName = "Test counter";
        c.create = &Counter::CreateInstance;
        s.classes.push_back(c);
        // Unlike the counter, the control is given no version-independent ProgID here.
        ClassDef t;
        t.clsid = kClsidControl;
        t.progId = "PlatComTest.Control.1";
        t.typeName = "Test control";
        t.create = &CreateTestControl;
        t.control = true;
        t.insertable = true;
        // Keep equal to TestControl::MiscStatus().
        t.miscStatus = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT |
                       OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
        t.toolboxBitmap = 1;
        t.categories = {CATID_SafeForScripting, CATID_SafeForInitializing};
        s.classes.push_back(t);
        return s;
    }();
    return m;
}

}  // namespace platcomtest

PLAT_COM_SERVER_EXPORTS(platcomtest::Module)
