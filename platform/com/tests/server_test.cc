// In-process servers: registration, creation by ProgID in this and in a fresh process, and
// unloading.
#include "platform/server.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dispatch.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testserver/testserver.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// A temporary registry store for the test's process (and the processes it starts).
class TempRegistry {
public:
    // mkdtemp overwrites the six X characters in place, so the template must be a writable string
    // of its own. The store path goes into the environment, which child processes inherit; that is
    // how a probe started by popen reads the same store as the test. The path names an entry
    // inside the new folder, so removing the folder removes the store too.
    TempRegistry() {
        std::string tmpl = (fs::temp_directory_path() / "ovcom-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir_ / "registry").c_str(), 1);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor. The
    // environment variable stays set; the next TempRegistry overwrites it.
    ~TempRegistry() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

// Reads a text value below HKEY_CLASSES_ROOT; a null value name reads the key's default value. A
// missing key and a missing value both give nullopt, so a comparison with an expected text fails
// for either. The result ends at the first zero byte, and a value that does not fit the 1024-byte
// buffer also counts as unreadable.
std::optional<std::string> ReadText(const std::string& key, const char* value = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    char buf[1024];
    DWORD size = sizeof buf, type = 0;
    LONG r = RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return std::nullopt;
    return std::string(buf);
}

// Any failure to open counts as absence. The handle is closed at once, so a check leaves no key
// open before the next registry call.
bool KeyExists(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Runs the probe in a fresh process and returns what it printed.
std::string RunProbe(const std::string& progId, int n) {
    // popen hands this line to a shell, and the arguments are not quoted, so they must be free of
    // spaces and shell characters. A class id in braces passes unchanged, because a shell leaves
    // braces without a comma or range alone. Only standard output is captured, and the exit status
    // is dropped: tests judge the probe by its text.
    std::string cmd = std::string(PLATCOM_PROBE) + " " + progId + " " + std::to_string(n);
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return "popen failed";
    char buf[256] = {};
    std::string out;
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    ::pclose(f);
    return out;
}

// Loads the test library into this process and looks up its four entry points by name, so tests
// call them directly as a registration tool or a client would. The library is not closed at the
// end of a test, so its static state can carry over; a test has to release its objects and locks
// to leave the count at zero.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test. A
        // failed assertion in SetUp keeps the test body from running, so the bodies use the
        // function pointers without checking them.
        lib = ::dlopen(PLATCOM_TESTSERVER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(lib) << ::dlerror();
        reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
        unreg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllUnregisterServer"));
        canUnload = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllCanUnloadNow"));
        getClass = reinterpret_cast<DllGetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
        ASSERT_TRUE(reg && unreg && canUnload && getClass);
    }

    // Built with the fixture object, before SetUp runs, so the environment already points to the
    // temporary store when the library is loaded. GoogleTest makes a new fixture for each test,
    // and each therefore starts with its own store.
    TempRegistry registry;
    void* lib = nullptr;
    DllSimpleFn reg = nullptr, unreg = nullptr, canUnload = nullptr;
    DllGetClassObjectFn getClass = nullptr;
};

TEST_F(ServerTest, RegistrationWritesClassProgIdAndTypeLibrary) {
    ASSERT_EQ(reg(), S_OK);
    std::string clsid = GuidToString(platcomtest::kClsidCounter);
    // Both path entries are compared with the canonical path, so a build folder reached through a
    // symbolic link still gives the expected text.
    std::string path = fs::canonical(PLATCOM_TESTSERVER).string();
    EXPECT_EQ(ReadText("CLSID\\" + clsid), "Test counter");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\InprocServer32"), path);
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\ProgID"), "PlatComTest.Counter.1");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\VersionIndependentProgID"), "PlatComTest.Counter");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\TypeLib"), GuidToString(platcomtest::kLibid));
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\Version"), "1.2");
    EXPECT_EQ(ReadText("PlatComTest.Counter.1\\CLSID"), clsid);
    EXPECT_EQ(ReadText("platcomtest.counter\\CurVer"), "PlatComTest.Counter.1");  // keys ignore case
    // The last part of the key is the major and minor number of the type library, 1 and 2 in
    // TypeLib(). This local name hides the fixture's library handle for the rest of the test.
    std::string lib = "TypeLib\\" + GuidToString(platcomtest::kLibid) + "\\1.2";
    EXPECT_EQ(ReadText(lib), "Test library");
    EXPECT_EQ(ReadText(lib + "\\0\\win32"), path);
    EXPECT_FALSE(KeyExists("CLSID\\" + clsid + "\\Control"));

    CLSID found;
    EXPECT_EQ(CLSIDFromProgID("PlatComTest.Counter.1", &found), S_OK);
    EXPECT_EQ(found, platcomtest::kClsidCounter);
    EXPECT_EQ(CLSIDFromProgID("PlatComTest.Counter", &found), S_OK);
    std::string progId;
    EXPECT_EQ(ProgIDFromCLSID(platcomtest::kClsidCounter, &progId), S_OK);
    EXPECT_EQ(progId, "PlatComTest.Counter.1");

    // Unregistering has to take away all four roots that registration made: the class, both
    // ProgIDs and the type library. The last lookup shows that the ProgID no longer resolves
    // either.
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_FALSE(KeyExists("CLSID\\" + clsid));
    EXPECT_FALSE(KeyExists("PlatComTest.Counter.1"));
    EXPECT_FALSE(KeyExists("PlatComTest.Counter"));
    EXPECT_FALSE(KeyExists("TypeLib\\" + GuidToString(platcomtest::kLibid)));
    EXPECT_EQ(CLSIDFromProgID("PlatComTest.Counter.1", &found), CO_E_CLASSSTRING);
}

TEST_F(ServerTest, AFreshProcessCreatesTheRegisteredClassByProgId) {
    // 800401F3 is CO_E_CLASSSTRING, the code CLSIDFromProgID gives in this process for an unknown
    // ProgID. The probe does not share this process's loaded library, so before registration it
    // has nothing to find.
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 5), "hr 800401F3\n");  // not registered yet
    ASSERT_EQ(reg(), S_OK);
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 5), "result 5\n");
    // The probe also accepts a class id in its registry form in place of a ProgID.
    EXPECT_EQ(RunProbe(GuidToString(platcomtest::kClsidCounter), 7), "result 7\n");
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 5), "hr 800401F3\n");
}

// A library in a folder named in Japanese is registered by its path in CP932, as every registry
// text, and a fresh process loads it from there; a folder without a CP932 form registers nothing.
TEST_F(ServerTest, ALibraryInAFolderNamedInJapaneseIsRegisteredInCp932) {
    std::string tmpl = (fs::temp_directory_path() / "ovcom-lib-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    const fs::path root = tmpl;
    // Removes the copied libraries on every way out of the test, including the early return of a
    // failed ASSERT.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{root};
    // Puts a copy of the test library into a new folder under root and returns its canonical path
    // in the file system's bytes. copy_file fails when the target exists, so each folder name can
    // be used only once in this test.
    const auto copyInto = [&](const char* folder) {
        const fs::path dir = root / folder;
        fs::create_directories(dir);
        const fs::path file = dir / fs::path(PLATCOM_TESTSERVER).filename();
        fs::copy_file(PLATCOM_TESTSERVER, file);
        return fs::canonical(file).string();
    };
    const std::string clsid = GuidToString(platcomtest::kClsidCounter);
    const std::string inproc = "CLSID\\" + clsid + "\\InprocServer32";
    const std::string win32 = "TypeLib\\" + GuidToString(platcomtest::kLibid) + "\\1.2\\0\\win32";

    const std::string japanese = copyInto("地図");
    const std::optional<std::string> registered = Utf8ToCp932(japanese);
    ASSERT_TRUE(registered);
    std::string error;
    ASSERT_EQ(RegisterServerLibrary(japanese, false, &error), S_OK) << error;
    EXPECT_EQ(ReadText(inproc), *registered);
    EXPECT_EQ(ReadText(win32), *registered);
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 5), "result 5\n");

    // A store written with the file system's own bytes still loads.
    HKEY k = nullptr;
    // Replaces only the default value, the library path, and leaves the rest of the registration
    // as it was. The size passed below counts the terminating zero.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, inproc.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(japanese.c_str()), japanese.size() + 1);
    RegCloseKey(k);
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 6), "result 6\n");

    // Registers again to put the CP932 path back over the raw bytes; the checks below compare
    // against that text to prove that a refused registration changed nothing.
    ASSERT_EQ(RegisterServerLibrary(japanese, false, &error), S_OK) << error;
    const std::string unwritable = copyInto("\xF0\xA0\xAE\xB7");   // 𠮷: no CP932 form
    EXPECT_TRUE(FAILED(RegisterServerLibrary(unwritable, false, &error)));
    EXPECT_EQ(ReadText(inproc), *registered);   // the registration before stays
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 7), "result 7\n");

    // A folder whose name CP932 would fold to a neighbour (another folder) registers nothing, and
    // says which character; names that CP932 writes as themselves register.
    struct Folded {
        const char* folder;
        const char* named;
    } folded[] = {{"キット〜", "U+301C"}, {"A−B", "U+2212"}, {"a—b", "U+2014"},
                  {"a‖b", "U+2016"},     {"¢", "U+00A2"},   {"円¥", "U+00A5"}};
    for (const Folded& f : folded) {
        SCOPED_TRACE(f.folder);
        const std::string library = copyInto(f.folder);
        // Emptied so that the character found in the message comes from this folder and not from
        // an earlier round.
        error.clear();
        EXPECT_EQ(RegisterServerLibrary(library, false, &error), SELFREG_E_CLASS);
        EXPECT_NE(error.find(f.named), std::string::npos) << error;
        EXPECT_EQ(ReadText(inproc), *registered);
        EXPECT_EQ(ReadText(win32), *registered);
    }
    // The library in the first Japanese folder is still the registered one after six refusals, and
    // it still loads.
    EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 8), "result 8\n");
    // The wave here is U+FF5E, which CP932 can write as itself, unlike U+301C above. 表 (95 5C) and
    // ソ (83 5C) end in the byte of a backslash, so code that searched the CP932 path byte by byte
    // for separators would cut them in two.
    for (const char* folder : {"キット～", "表", "ソ"}) {
        SCOPED_TRACE(folder);
        const std::string library = copyInto(folder);
        ASSERT_EQ(RegisterServerLibrary(library, false, &error), S_OK) << error;
        EXPECT_EQ(ReadText(inproc), plat::Sjis(library));
        EXPECT_EQ(RunProbe("PlatComTest.Counter.1", 9), "result 9\n");
    }
}

TEST_F(ServerTest, CreationInThisProcessSharesTheLoadedLibrary) {
    ASSERT_EQ(reg(), S_OK);
    HRESULT hr = 0;
    ComPtr<IDispatch> a = CreateObject<IDispatch>("PlatComTest.Counter.1", &hr);
    ASSERT_TRUE(a) << std::hex << hr;
    ComPtr<IDispatch> b = CreateObject<IDispatch>("PlatComTest.Counter.1");
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    // Id 1 is Value and id 2 is Add: 40 is stored, adding 2 returns 42, and the second object
    // still reads 0, so the two share no state.
    DispatchDriver::Borrowing(a.get()).Put(1, {Variant::I4(40)});
    EXPECT_EQ(DispatchDriver::Borrowing(a.get()).Call(2, {Variant::I4(2)}).i4(), 42);
    EXPECT_EQ(DispatchDriver::Borrowing(b.get()).Get(1).i4(), 0);
    // The object answers its own interface id.
    void* p = nullptr;
    // A successful QueryInterface hands over a reference, which the next line gives back.
    ASSERT_EQ(a->QueryInterface(platcomtest::kIidCounter, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
}

TEST_F(ServerTest, CanUnloadOnlyWithoutObjectsOrLocks) {
    EXPECT_EQ(canUnload(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClass(platcomtest::kClsidCounter, IID_IClassFactory, factory.put_void()), S_OK);
    ComPtr<IDispatch> obj;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, obj.put_void()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    // With the object gone and the factory released after the lock, only the lock is left to hold
    // the library.
    obj.reset();
    ASSERT_EQ(factory->LockServer(true), S_OK);
    factory.reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    // The lock belongs to the library and not to the factory that took it, so a second factory can
    // undo it.
    ASSERT_EQ(getClass(platcomtest::kClsidCounter, IID_IClassFactory, factory.put_void()), S_OK);
    factory->LockServer(false);
    factory.reset();
    EXPECT_EQ(canUnload(), S_OK);

    // Unknown class, aggregation, unknown interface.
    void* out = reinterpret_cast<void*>(1);
    // A library id is no class id, so the lookup fails. The out pointer starts as a non-null value
    // to show that the failure clears it.
    EXPECT_EQ(getClass(platcomtest::kLibid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(getClass(platcomtest::kClsidCounter, IID_IClassFactory, factory.put_void()), S_OK);
    // Any non-null outer object asks for aggregation; the factory merely serves as one at hand.
    IUnknown* outer = factory.get();
    EXPECT_EQ(factory->CreateInstance(outer, IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    factory.reset();
    // Still S_OK after two refused creations, so neither left a counted object behind.
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(ServerTest, CreationReportsWhatIsMissing) {
    CLSID unknown = Guid("{A4EBA50C-CCB4-439F-A609-BAD0A2437AF2}");
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, IID_IDispatch, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID("{not a guid}", &unknown), CO_E_CLASSSTRING);
    // A backslash separates keys in a registry path, so such a text must not be looked up as a
    // ProgID.
    EXPECT_EQ(CLSIDFromProgID("A\\B", &unknown), CO_E_CLASSSTRING);

    // A registration whose library is gone, or lacks the entry point.
    ASSERT_EQ(reg(), S_OK);
    std::string key = "CLSID\\" + GuidToString(platcomtest::kClsidCounter) + "\\InprocServer32";
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    std::string missing = "/nonexistent/libnothing.so";
    RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()), missing.size() + 1);
    // The path in the store decides, even though the fixture already has the real library loaded
    // in this process.
    EXPECT_EQ(CoCreateInstance(platcomtest::kClsidCounter, nullptr, IID_IDispatch, &out), E_MODNOTFOUND);
    // This library exists and loads but has no class object entry point, which gives a different
    // code from a missing file.
    std::string plain = PLATCOM_PLAINLIB;
    RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(plain.c_str()), plain.size() + 1);
    RegCloseKey(k);
    EXPECT_EQ(CoCreateInstance(platcomtest::kClsidCounter, nullptr, IID_IDispatch, &out), CO_E_ERRORINDLL);
}

}  // namespace
}  // namespace plat
