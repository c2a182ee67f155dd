// Class factories, registration into the registry store and creation by loading the registered
// library.
#include "platform/server.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace PLAT_VISIBLE plat {

// ---- Module builder -----------------------------------------------------------------------

ServerModuleBuilder::ServerModuleBuilder(const TypeLibInfo* typeLib, ModuleRef module) {
    // The pointer is stored, not the type library, so the TypeLibInfo has to outlive every module
    // built from it. It may be null; ServerRegister and ServerUnregister then skip the type
    // library keys.
    module_.typeLib = typeLib;
    module_.module = module;
}

// Appends a class through Object, then marks that new last entry as an insertable control. Object
// has to run first, because back() would otherwise name the class added before, or no class at
// all.
ServerModuleBuilder& ServerModuleBuilder::Control(const CLSID& clsid, std::string progId, std::string typeName,
                                                  IUnknown* (*create)(), std::uint32_t miscStatus) {
    Object(clsid, std::move(progId), std::move(typeName), create);
    ClassDef& c = module_.classes.back();
    c.control = true;
    c.insertable = true;
    c.miscStatus = miscStatus;
    return *this;
}

ServerModuleBuilder& ServerModuleBuilder::Object(const CLSID& clsid, std::string progId, std::string typeName,
                                                 IUnknown* (*create)()) {
    ClassDef c;
    c.clsid = clsid;
    c.progId = std::move(progId);
    c.typeName = std::move(typeName);
    c.create = create;
    return Add(std::move(c));
}

// Object and Control both end here. The last element of classes is the one that ToolboxBitmap and
// Categories change, so those calls must directly follow the class they belong to.
ServerModuleBuilder& ServerModuleBuilder::Add(ClassDef def) {
    module_.classes.push_back(std::move(def));
    return *this;
}

ServerModuleBuilder& ServerModuleBuilder::ToolboxBitmap(int resourceId) {
    // With no class added yet there is nothing to set, and the call is ignored; back() on an empty
    // vector would be undefined.
    if (!module_.classes.empty()) module_.classes.back().toolboxBitmap = resourceId;
    return *this;
}

ServerModuleBuilder& ServerModuleBuilder::Categories(std::vector<GUID> categories) {
    // The list replaces earlier categories of the class rather than adding to them, so pass all of
    // them in one call.
    if (!module_.classes.empty()) module_.classes.back().categories = std::move(categories);
    return *this;
}

// Moves the module out, so a builder is good for one Build. Class factories later keep references
// into the classes vector of the ServerModule.
ServerModule ServerModuleBuilder::Build() {
    return std::move(module_);
}

// ---- Class factory ------------------------------------------------------------------------

namespace {

// Hands out instances of one registered class. It refers to the ClassDef inside the module's
// vector instead of copying it, so that vector must neither change nor go away while a factory
// exists.
class ClassFactory final : private RefCounted, public IClassFactory {
public:
    ClassFactory(const ClassDef& def, ModuleRef module) : RefCounted(module), def_(def), module_(module) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The out pointer is already null here, so a caller that ignores the result still sees no
        // object.
        if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return AddRefImpl(); }
    std::uint32_t Release() override { return ReleaseImpl(); }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The outer object is refused before the creator runs, so no instance is made and thrown
        // away.
        if (outer) return CLASS_E_NOAGGREGATION;
        IUnknown* obj = nullptr;
        // An exception must not cross the COM boundary. One from the creator is treated like a
        // null result, and both are reported as E_OUTOFMEMORY.
        try {
            obj = def_.create();
        } catch (...) {
            obj = nullptr;
        }
        if (!obj) return E_OUTOFMEMORY;
        // On success the object now has two references, the creator's and the caller's, and the
        // Release below leaves one. When the interface is missing, that Release drops the only
        // reference and the object goes away.
        HRESULT hr = obj->QueryInterface(iid, object);
        obj->Release();  // the creator's reference: the object lives on through *object
        return hr;
    }

    // Counts on the same usage counter the module carries. Each lock needs exactly one matching
    // unlock, since the counter is lowered without looking at its value.
    HRESULT LockServer(bool lock) override {
        if (lock)
            module_.usage->fetch_add(1, std::memory_order_relaxed);
        else
            module_.usage->fetch_sub(1, std::memory_order_acq_rel);
        return S_OK;
    }

private:
    const ClassDef& def_;
    ModuleRef module_;
};

// ---- Registry helpers ---------------------------------------------------------------------

bool SetText(const std::string& key, const char* valueName, const std::string& text) {
    // Creates the key, or opens it when it exists, so registering twice overwrites the values. A
    // null valueName sets the key's default value.
    HKEY k = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    // The size includes the terminating NUL, as REG_SZ expects: "abc" is written as 4 bytes.
    // GetText strips it again.
    LONG r = RegSetValueEx(k, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

// For keys whose mere presence is the information, such as Control, Insertable and the implemented
// categories; no value is written.
bool MakeKey(const std::string& key) {
    HKEY k = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Returns nullopt when the key or value is missing or is not REG_SZ. A value that exists but holds
// no text gives an empty string, which callers must check separately.
std::optional<std::string> GetText(const std::string& key, const char* valueName = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::string> out;
    // The first query passes no buffer and only asks for type and size; the second fetches the
    // bytes into a buffer of that size.
    if (RegQueryValueEx(k, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::string buf(size, '\0');
        if (RegQueryValueEx(k, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                            &size) == ERROR_SUCCESS) {
            // The second call may report fewer bytes than the first, so the text is cut to what
            // was delivered before the trailing NULs are removed.
            buf.resize(std::min<std::size_t>(buf.size(), size));
            while (!buf.empty() && buf.back() == '\0') buf.pop_back();
            out = std::move(buf);
        }
    }
    RegCloseKey(k);
    return out;
}

// The result is dropped, so deleting a key that is not there is no error to the caller.
void DeleteTree(const std::string& key) { RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str()); }

// Major and minor in decimal: 2 and 0 give "2.0". The same text names the TypeLib subkey and fills
// the Version values, so both have to come from here.
std::string VersionText(const TypeLibInfo& t) {
    return std::to_string(t.major) + "." + std::to_string(t.minor);
}

// "/opt/lib/x.so" gives "/opt/lib"; a name without a slash gives an empty text.
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ProgIDs become registry key names: they must be one key level.
bool UsableKeyName(const std::string& s) {
    // A backslash would split the name into nested keys: "A\B" means key B below A. The empty name
    // is refused as well, since it would address HKEY_CLASSES_ROOT itself, which matters most
    // before DeleteTree.
    return !s.empty() && s.find('\\') == std::string::npos && s.size() <= REG_MAX_KEY_NAME;
}

}  // namespace

// Makes a new factory for each call. With duplicate CLSIDs in the module, the first entry answers.
HRESULT ServerGetClassObject(const ServerModule& m, const CLSID& clsid, const IID& iid,
                             void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const ClassDef& def : m.classes) {
        if (!(def.clsid == clsid)) continue;
        ClassFactory* f = new (std::nothrow) ClassFactory(def, m.module);
        if (!f) return E_OUTOFMEMORY;
        HRESULT hr = f->QueryInterface(iid, object);
        // Drops the reference the factory was made with. If QueryInterface failed, this was the
        // only one and the factory is destroyed.
        f->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Writes the type library first, then class by class, and stops at the first write that fails.
// Keys written up to then stay in the store; ServerUnregister removes them.
HRESULT ServerRegister(const ServerModule& m, const std::string& libraryPath) {
    // LibraryPathOf returns an empty path when the library's path has no CP932 form, and
    // registration ends here before a key is written.
    if (libraryPath.empty()) return SELFREG_E_CLASS;
    const TypeLibInfo* tl = m.typeLib;
    if (tl) {
        std::string lib = "TypeLib\\" + GuidToString(tl->libid) + "\\" + VersionText(*tl);
        // The && chain stops at the first failure, so ok tells whether every write so far
        // succeeded.
        bool ok = SetText(lib, nullptr, tl->help) && SetText(lib + "\\0\\win32", nullptr, libraryPath) &&
                  SetText(lib + "\\FLAGS", nullptr, "0") &&
                  SetText(lib + "\\HELPDIR", nullptr, FolderOf(libraryPath));
        for (const TypeInfo* t : tl->types) {
            if (!ok) break;
            // Only dispatch interfaces get an Interface key. ServerUnregister uses the same test,
            // and the two must stay alike or keys would be left behind.
            if (!t || t->kind != TypeKind::Dispatch) continue;
            std::string key = "Interface\\" + GuidToString(t->guid);
            ok = SetText(key, nullptr, t->name) &&
                 SetText(key + "\\TypeLib", nullptr, GuidToString(tl->libid)) &&
                 SetText(key + "\\TypeLib", "Version", VersionText(*tl));
        }
        if (!ok) return SELFREG_E_TYPELIB;
    }
    for (const ClassDef& c : m.classes) {
        // The names are checked before any key of this class is written, because they are used
        // directly as key names below HKEY_CLASSES_ROOT.
        if (!UsableKeyName(c.progId)) return SELFREG_E_CLASS;
        if (!c.versionIndependentProgId.empty() && !UsableKeyName(c.versionIndependentProgId))
            return SELFREG_E_CLASS;
        std::string key = "CLSID\\" + GuidToString(c.clsid);
        std::string clsid = GuidToString(c.clsid);
        // Links both ways: CLSID\{guid}\ProgID leads to the name for ProgIDFromCLSID, and
        // ProgID\CLSID leads back for CLSIDFromProgID. InprocServer32 is the path CoGetClassObject
        // loads.
        bool ok = SetText(key, nullptr, c.typeName) &&
                  SetText(key + "\\InprocServer32", nullptr, libraryPath) &&
                  SetText(key + "\\InprocServer32", "ThreadingModel", c.threadingModel) &&
                  SetText(key + "\\ProgID", nullptr, c.progId) &&
                  SetText(c.progId, nullptr, c.typeName) &&
                  SetText(c.progId + "\\CLSID", nullptr, clsid);
        if (ok && !c.versionIndependentProgId.empty()) {
            ok = SetText(key + "\\VersionIndependentProgID", nullptr, c.versionIndependentProgId) &&
                 SetText(c.versionIndependentProgId, nullptr, c.typeName) &&
                 SetText(c.versionIndependentProgId + "\\CLSID", nullptr, clsid) &&
                 SetText(c.versionIndependentProgId + "\\CurVer", nullptr, c.progId);
        }
        if (ok && tl) {
            ok = SetText(key + "\\TypeLib", nullptr, GuidToString(tl->libid)) &&
                 SetText(key + "\\Version", nullptr, VersionText(*tl));
        }
        if (ok && c.control) {
            // The status bits are stored as decimal text under MiscStatus\1, so 0x20191 becomes
            // "131473". The toolbox bitmap is the library path, a comma and the resource id.
            ok = MakeKey(key + "\\Control") && SetText(key + "\\MiscStatus", nullptr, "0") &&
                 SetText(key + "\\MiscStatus\\1", nullptr, std::to_string(c.miscStatus)) &&
                 SetText(key + "\\ToolboxBitmap32", nullptr,
                         libraryPath + ", " + std::to_string(c.toolboxBitmap));
        }
        if (ok && c.insertable) ok = MakeKey(key + "\\Insertable") && MakeKey(c.progId + "\\Insertable");
        for (const GUID& cat : c.categories) {
            if (!ok) break;
            ok = MakeKey(key + "\\Implemented Categories\\" + GuidToString(cat));
        }
        if (!ok) return SELFREG_E_CLASS;
    }
    return S_OK;
}

// Reports S_OK whatever was found, so it can be run on a class that was never or only partly
// registered.
HRESULT ServerUnregister(const ServerModule& m) {
    for (const ClassDef& c : m.classes) {
        DeleteTree("CLSID\\" + GuidToString(c.clsid));
        if (UsableKeyName(c.progId)) DeleteTree(c.progId);
        // A class without a version-independent ProgID has an empty name here, which UsableKeyName
        // turns away.
        if (UsableKeyName(c.versionIndependentProgId)) DeleteTree(c.versionIndependentProgId);
    }
    if (const TypeLibInfo* tl = m.typeLib) {
        // Removes the library's whole key, with every version below it and not just the one this
        // module registers.
        DeleteTree("TypeLib\\" + GuidToString(tl->libid));
        for (const TypeInfo* t : tl->types)
            if (t && t->kind == TypeKind::Dispatch) DeleteTree("Interface\\" + GuidToString(t->guid));
    }
    return S_OK;
}

// Finds the file of the shared library that contains the address. A server passes an address of
// its own to learn the path to register; an empty result means the path is unknown or cannot be
// registered.
std::string LibraryPathOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    // Resolves symbolic links, so the registered path names the real file. With a null buffer
    // realpath allocates the result, which has to be freed; if it fails, the name from dladdr is
    // kept.
    char* real = realpath(path.c_str(), nullptr);
    if (real) {
        path = real;
        free(real);
    }
    // The registry holds CP932 text; a path that cannot be written in it as itself (a character
    // that CP932 lacks or would fold to a neighbour, naming another file) cannot be registered.
    return Utf8PathToCp932(path).value_or(std::string());
}

namespace {

// The file a registered library path names: the registry's CP932 text as the file system's
// name, or the text as it stands where that names no file (a store written with the file
// system's bytes).
std::string RegisteredLibraryFile(const std::string& registered) {
    if (auto native = Cp932ToUtf8(registered)) {
        std::error_code ec;
        // Pure ASCII converts to itself and needs no look at the file system. Other text is taken
        // as CP932 only if the converted name exists; the error code overload keeps exists from
        // throwing.
        if (*native == registered || std::filesystem::exists(*native, ec)) return *native;
    }
    return registered;
}

}  // namespace

// ---- Creation -----------------------------------------------------------------------------

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) {
    // *clsid is written only on success.
    if (!clsid) return E_POINTER;
    // Text in braces is taken as the CLSID itself, without the registry. A malformed one is
    // refused and not tried as a ProgID.
    if (!progId.empty() && progId.front() == '{') {
        auto g = ParseGuid(progId);
        if (!g) return CO_E_CLASSSTRING;
        *clsid = *g;
        return S_OK;
    }
    std::string key(progId);
    if (!UsableKeyName(key)) return CO_E_CLASSSTRING;
    auto text = GetText(key + "\\CLSID");
    if (!text) return CO_E_CLASSSTRING;
    auto g = ParseGuid(*text);
    if (!g) return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
}

// Gives back the versioned ProgID that ServerRegister stored under the class. *progId keeps its
// old value on failure.
HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string* progId) {
    if (!progId) return E_POINTER;
    auto text = GetText("CLSID\\" + GuidToString(clsid) + "\\ProgID");
    if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
    *progId = *text;
    return S_OK;
}

namespace {

// Guards the map returned by Libraries(), which must be used only with this mutex held.
std::mutex g_libsMutex;
// Loaded server libraries by path; they stay loaded for the life of the process, so no object
// or class factory ever outlives its code.
std::map<std::string, void*>& Libraries() {
    static std::map<std::string, void*> libs;
    return libs;
}

// The handle of a server library, loaded on first use; null when it cannot be loaded (*error
// says why).
void* LoadServerLibrary(const std::string& path, std::string* error) {
    // Held through dlopen, so two threads cannot load the same path at once. Static initialisers
    // of a server library run under the lock and must not create objects through this code, as the
    // mutex is not recursive. It is free again before any entry point is called.
    std::lock_guard<std::mutex> lock(g_libsMutex);
    auto it = Libraries().find(path);
    if (it != Libraries().end()) return it->second;
    // RTLD_NOW makes unresolved symbols fail here and not in a later call. RTLD_LOCAL keeps the
    // libraries' equally named exports, such as DllGetClassObject, apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = dlerror();
            *error = why ? why : "cannot be loaded";
        }
        return nullptr;
    }
    Libraries().emplace(path, handle);
    return handle;
}

}  // namespace

HRESULT RegisterServerLibrary(const std::string& path, bool unregister, std::string* error) {
    // An absolute path, so that the registered path does not depend on the caller's folder and a
    // bare name is not looked up along the loader's search path.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || path.empty()) {
        if (error) *error = "no such library";
        return E_MODNOTFOUND;
    }
    if (!unregister) {
        // The path DllRegisterServer will write (LibraryPathOf): refused here, with the reason.
        std::filesystem::path real = std::filesystem::canonical(absolute, ec);
        if (ec) real = absolute.lexically_normal();
        std::string why;
        if (!Utf8PathToCp932(real.string(), &why)) {
            if (error) *error = "its path cannot be registered: " + why;
            return SELFREG_E_CLASS;
        }
    }
    void* handle = LoadServerLibrary(absolute.lexically_normal().string(), error);
    if (!handle) return E_MODNOTFOUND;
    auto fn = reinterpret_cast<DllSimpleFn>(dlsym(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    if (!fn) {
        if (error) *error = unregister ? "no DllUnregisterServer" : "no DllRegisterServer";
        return CO_E_ERRORINDLL;
    }
    // The library's own result is passed on; *error is not filled in for a failure in there.
    return fn();
}

// Follows the registry from CLSID to library path, loads the library and lets its
// DllGetClassObject make the factory. Each stage has its own error code: not registered, not
// loadable, or loaded without the entry point.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto path = GetText("CLSID\\" + GuidToString(clsid) + "\\InprocServer32");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    void* handle = LoadServerLibrary(RegisteredLibraryFile(*path), nullptr);
    if (!handle) return E_MODNOTFOUND;
    auto fn = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!fn) return CO_E_ERRORINDLL;
    return fn(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Refused before the registry is read, so the library is not loaded for a call that cannot
    // succeed.
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) return hr;
    // Covers a library that reports success but leaves the pointer null.
    if (!factory) return E_NOINTERFACE;
    return factory->CreateInstance(nullptr, iid, object);
}

}  // namespace plat
