// In-process servers: class factories, the four library entry points, registration into the
// registry store, and creation of objects by ProgID or class id.
//
// A server library describes its creatable classes once and expands the entry points:
//
//   static const plat::ServerModule& Module() {
//       static const plat::ServerModule m =
//           plat::ServerModuleBuilder(&TypeLib())   // its ModuleRef is this library's
//               .Control(kClsid, "Lib.Ctrl.1", "Lib Control", &MyCtrl::CreateInstance, kMiscStatus)
//               .Build();
//       return m;
//   }
//   PLAT_COM_SERVER_EXPORTS(Module)
//
// DllRegisterServer then writes, under HKEY_CLASSES_ROOT of the registry store:
//   CLSID\{clsid}                      default: the type name
//     InprocServer32                   default: the library's path; ThreadingModel
//     ProgID, VersionIndependentProgID default: the ProgIDs
//     TypeLib, Version                 default: the library id and its version
//     Control, Insertable, MiscStatus\1, ToolboxBitmap32  (controls)
//     Implemented Categories\{catid}
//   <ProgID>                           default: the type name; CLSID default: {clsid}
//   TypeLib\{libid}\<major>.<minor>    default: the help string; 0\win32: the path; FLAGS; HELPDIR
//   Interface\{iid}                    default: the name; TypeLib default and Version
// and CreateObject finds the class by its ProgID, loads the library named by InprocServer32
// (once per process; it stays loaded) and asks its DllGetClassObject for the class factory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/typelib.h"

namespace PLAT_VISIBLE plat {

struct IClassFactory : IUnknown {
    static constexpr IID kIid = IID_IClassFactory;
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Component categories a control may declare.
inline constexpr GUID CATID_Control = Guid("{40FC6ED4-2438-11CF-A3DB-080036F12502}");
inline constexpr GUID CATID_Insertable = Guid("{40FC6ED3-2438-11CF-A3DB-080036F12502}");
inline constexpr GUID CATID_SafeForScripting = Guid("{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
inline constexpr GUID CATID_SafeForInitializing = Guid("{7DD95802-9882-11CF-9FA9-00AA006C42C4}");

// Miscellaneous status bits of a control.
inline constexpr std::uint32_t OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr std::uint32_t OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr std::uint32_t OLEMISC_INSIDEOUT = 0x80;
inline constexpr std::uint32_t OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr std::uint32_t OLEMISC_INVISIBLEATRUNTIME = 0x400;
inline constexpr std::uint32_t OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// One creatable class of a server library. Texts are CP932.
struct ClassDef {
    CLSID clsid;
    std::string progId;                    // "Lib.Class.1"
    std::string versionIndependentProgId;  // "Lib.Class", or empty
    std::string typeName;
    // Makes a new object with one reference (the caller's); null when out of memory.
    IUnknown* (*create)() = nullptr;
    bool control = false;
    bool insertable = false;
    std::uint32_t miscStatus = 0;
    int toolboxBitmap = 0;             // resource id written to ToolboxBitmap32 (controls)
    std::vector<GUID> categories;      // implemented component categories
    std::string threadingModel = "Apartment";
};

struct ServerModule {
    const TypeLibInfo* typeLib = nullptr;  // may be null: nothing to register for it
    std::vector<ClassDef> classes;
    // The usage count of the library that defines the module (DllCanUnloadNow); the default
    // argument is evaluated in that library.
    ModuleRef module = ThisModule();
};

// Builds a server module's class list: a library's controls and its other creatable classes, in
// the order added. The module's usage count is the library's that constructs the builder (the
// default argument is evaluated there).
class ServerModuleBuilder {
public:
    explicit ServerModuleBuilder(const TypeLibInfo* typeLib, ModuleRef module = ThisModule());
    // A control: registered as a control and insertable, with its miscellaneous status.
    ServerModuleBuilder& Control(const CLSID& clsid, std::string progId, std::string typeName, IUnknown* (*create)(),
                                 std::uint32_t miscStatus);
    // A creatable class that is no control (an object, a property page).
    ServerModuleBuilder& Object(const CLSID& clsid, std::string progId, std::string typeName, IUnknown* (*create)());
    // A class described in full.
    ServerModuleBuilder& Add(ClassDef def);
    // Of the class added last: its toolbox bitmap and its component categories.
    ServerModuleBuilder& ToolboxBitmap(int resourceId);
    ServerModuleBuilder& Categories(std::vector<GUID> categories);
    // The module; the builder is left empty.
    ServerModule Build();

private:
    ServerModule module_;
};

// The entry points' work, for PLAT_COM_SERVER_EXPORTS.
HRESULT ServerGetClassObject(const ServerModule& m, const CLSID& clsid, const IID& iid,
                             void** object);
// libraryPath: the absolute path written to InprocServer32 and the type library's win32 key, in
// CP932 as every registry text.
HRESULT ServerRegister(const ServerModule& m, const std::string& libraryPath);
HRESULT ServerUnregister(const ServerModule& m);
// The path of the loaded library that holds `address`, in CP932 (empty when unknown or when the
// path does not cross to CP932 as itself: Utf8PathToCp932).
std::string LibraryPathOf(const void* address);

using DllGetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);
using DllSimpleFn = HRESULT (*)();

// Registers (or unregisters) the classes of a server library, as a host's installer does: loads
// the library at `path` (kept loaded, as created objects keep theirs) and calls its
// DllRegisterServer (DllUnregisterServer). E_MODNOTFOUND when it cannot be loaded (*error, when
// given, says why), SELFREG_E_CLASS without loading it when its path does not cross to CP932 as
// itself (*error names the character), CO_E_ERRORINDLL when it lacks the entry point, else what
// the entry point returns.
HRESULT RegisterServerLibrary(const std::string& path, bool unregister = false, std::string* error = nullptr);

// ---- Creation -----------------------------------------------------------------------------

// The class id registered for a ProgID; CO_E_CLASSSTRING when there is none. "{...}" text is
// taken as a class id itself.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
// The ProgID registered for a class id; REGDB_E_CLASSNOTREG when there is none.
HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string* progId);
// The class factory (or another interface of the class object) of a registered class:
// REGDB_E_CLASSNOTREG when the class or its InprocServer32 path is not registered,
// E_MODNOTFOUND when the library cannot be loaded, CO_E_ERRORINDLL when it lacks
// DllGetClassObject, else what DllGetClassObject returns.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object);
// A new object of a registered class. Aggregation is not supported (outer must be null).
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object);

// A new object by ProgID or "{class id}" text, asked for T; null on failure (*hr says why).
template <Interface T>
ComPtr<T> CreateObject(std::string_view progIdOrClsid, HRESULT* hr = nullptr) {
    ComPtr<T> r;
    CLSID clsid;
    HRESULT h = CLSIDFromProgID(progIdOrClsid, &clsid);
    if (SUCCEEDED(h)) h = CoCreateInstance(clsid, nullptr, T::kIid, r.put_void());
    if (hr) *hr = h;
    if (FAILED(h)) r.reset();
    return r;
}

}  // namespace plat

// Defines the four entry points of a server library over `getModule()`, a function returning
// the library's `const plat::ServerModule&`.
#define PLAT_COM_SERVER_EXPORTS(getModule)                                                      \
    extern "C" [[gnu::visibility("default")]] ::plat::HRESULT DllGetClassObject(                \
        const ::plat::CLSID& clsid, const ::plat::IID& iid, void** object) {                    \
        return ::plat::ServerGetClassObject(getModule(), clsid, iid, object);                   \
    }                                                                                           \
    extern "C" [[gnu::visibility("default")]] ::plat::HRESULT DllCanUnloadNow() {               \
        return ::plat::ModuleUsage() == 0 ? ::plat::S_OK : ::plat::S_FALSE;                     \
    }                                                                                           \
    extern "C" [[gnu::visibility("default")]] ::plat::HRESULT DllRegisterServer() {             \
        return ::plat::ServerRegister(                                                          \
            getModule(), ::plat::LibraryPathOf(reinterpret_cast<const void*>(&DllGetClassObject))); \
    }                                                                                           \
    extern "C" [[gnu::visibility("default")]] ::plat::HRESULT DllUnregisterServer() {           \
        return ::plat::ServerUnregister(getModule());                                           \
    }
