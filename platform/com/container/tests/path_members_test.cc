// Every member of the three controls that takes a file or folder, found in their dispatch
// tables, given names that CP932 would write as another name (〜 as ～, − as －, ¥ as "\") beside
// a twin of the folded name that exists: through the dispatch interface and through the
// container program, each is refused with error 52 naming the character, and nothing is written,
// read or changed (the file system watched by inotify, the control's properties compared); names
// that CP932 writes as themselves (資料～, 一覧表, whose second byte is 0x5C) are taken, and an
// ordinary text takes CP932's neighbours.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/modal.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

constexpr const char* kControls[] = {"QMV20.QMV20Ctrl.1", "QMRT20.QMRT20Ctrl.1", "QMFIG.QMFIGVCtrl.1"};

// One parameter of a member that takes a file or folder, as the control's type information
// describes it.
struct PathMember {
    std::string progId;
    std::string name;
    DISPID id = 0;
    bool put = false;             // a property put, else a method
    std::vector<VARTYPE> params;  // every parameter of the call
    std::size_t at = 0;           // the one that names the file or folder
};

// By the names the controls give them, independently of their C++ types: a BSTR parameter
// called "...FileName", or the value of a property whose name ends in "Dir" or "File".
bool NamedAsAPath(const MemberInfo& m, std::size_t k) {
    if ((m.params[k].type & VT_TYPEMASK) != VT_BSTR || (m.params[k].type & VT_BYREF) != 0) return false;
    std::string name = m.kind == InvokeKind::PropertyPut ? m.name : m.params[k].name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (m.kind == InvokeKind::PropertyPut) return name.ends_with("dir") || name.ends_with("file");
    return name.find("filename") != std::string::npos;
}

// Watches a folder tree for anything done to it: opened, read, written, made, moved, removed.
class TreeWatch {
public:
    explicit TreeWatch(const fs::path& root) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        Add(root);
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory()) Add(e.path());
    }
    ~TreeWatch() { ::close(fd_); }
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;
    bool ok() const { return fd_ >= 0 && ok_; }

    // What happened since the last call, one line per event ("OPEN 地図～/OVFIND.DAT").
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                std::string where;
                for (const auto& [wd, path] : folders_)
                    if (wd == e->wd) where = path.filename().string();
                out.push_back(Kind(e->mask) + " " + where + (e->len ? "/" + std::string(e->name) : ""));
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return out;
    }

private:
    static constexpr std::uint32_t kMask = IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_OPEN |
                                           IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                           IN_MOVE_SELF;
    void Add(const fs::path& folder) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
        ok_ = ok_ && wd >= 0;
        folders_.emplace_back(wd, folder);
    }
    static std::string Kind(std::uint32_t mask) {
        if (mask & IN_OPEN) return "OPEN";
        if (mask & IN_ACCESS) return "READ";
        if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) return "WRITE";
        if (mask & IN_CREATE) return "CREATE";
        if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return "MOVE";
        if (mask & (IN_DELETE | IN_DELETE_SELF)) return "DELETE";
        return "ATTRIB";
    }
    int fd_;
    bool ok_ = true;
    std::vector<std::pair<int, fs::path>> folders_;
};

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error
};

// The container program with these arguments, each passed as it is.
ProgramRun RunContainer(const std::vector<std::string>& args) {
    std::string cmd = OV_CONTAINER_TOOL;
    for (const std::string& a : args) {
        std::string quoted = "'";
        for (char ch : a) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        cmd += " " + quoted + "'";
    }
    cmd += " 2>&1";
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A refused name: the character, its code in the message, and the name with its twin, the name
// CP932 would make of it, as a path of this machine below the work folder ("\" a separator).
struct Refused {
    const char* character;
    const char* code;
    const char* name;
    const char* twin;
};
constexpr Refused kRefused[] = {
    {"〜", "U+301C", "地図〜", "地図～"},
    {"−", "U+2212", "A−B", "A－B"},
    {"¥", "U+00A5", "円¥地図", "円/地図"},
};
// Names CP932 writes as themselves: a folder of the fullwidth tilde, one ending in a character
// whose second byte is 0x5C, and a plain name (not one of a twin).
constexpr const char* kTaken = "資料～/一覧表/図面";

class PathMembersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kEnvironment) {
            const char* v = std::getenv(name);
            environment_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        std::string tmpl = (fs::temp_directory_path() / "ovpathmembers-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        work = dir / "work";
        fs::create_directories(dir / "c");
        fs::create_directories(work);
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + (dir / "c").string() + ":fixed").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        SetModalHook([](ModalRequest&) { return IDOK; });
        for (const char* library : {QMV20_LIBRARY, QMRTV20_LIBRARY, QMFIGV20_LIBRARY}) {
            void* lib = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
            ASSERT_TRUE(lib) << ::dlerror();
            auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
            ASSERT_TRUE(reg);
            ASSERT_EQ(reg(), S_OK) << library;
        }
    }
    void TearDown() override {
        SetModalHook({});
        // What the names taken left in the libraries under the controls: the engine's data path,
        // the download cache's folder, the find library's folder.
        const auto reset = [](const char* library, const char* name, auto type) {
            void* lib = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
            if (lib == nullptr) return;  // never loaded
            if (void* fn = ::dlsym(lib, name)) reinterpret_cast<decltype(type)>(fn)();
            ::dlclose(lib);
        };
        reset("libovmapctrl.so", "OVMapTestReload", static_cast<int (*)()>(nullptr));
        reset("libovmapsrvr.so", "OVMapSrvrTestReload", static_cast<int (*)()>(nullptr));
        reset("libovfndctrl.so", "OVFndTestReset", static_cast<void (*)()>(nullptr));
        std::error_code ec;
        fs::remove_all(dir, ec);
        for (std::size_t i = 0; i < environment_.size(); ++i) {
            if (environment_[i]) {
                ::setenv(kEnvironment[i], environment_[i]->c_str(), 1);
            } else {
                ::unsetenv(kEnvironment[i]);
            }
        }
    }

    // Every parameter of the three controls that their type information marks as naming a file
    // or folder; each must also be one that its name calls a file or folder, and the other way
    // round.
    std::vector<PathMember> PathMembers() {
        std::vector<PathMember> out;
        for (const char* progId : kControls) {
            TestContainer c;
            EXPECT_EQ(c.Create(progId), S_OK) << progId;
            const TypeInfo* info = nullptr;
            EXPECT_EQ(c.Dispatch()->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
            if (info == nullptr) continue;
            for (const MemberInfo& m : info->members) {
                if (m.kind == InvokeKind::PropertyGet) continue;
                for (std::size_t k = 0; k < m.params.size(); ++k) {
                    EXPECT_EQ(m.params[k].path, NamedAsAPath(m, k)) << progId << " " << m.name << " parameter " << k;
                    if (!m.params[k].path) continue;
                    PathMember p{progId, m.name, m.id, m.kind == InvokeKind::PropertyPut, {}, k};
                    for (const ParamInfo& q : m.params) p.params.push_back(q.type);
                    out.push_back(std::move(p));
                }
            }
            c.Close();
        }
        return out;
    }

    // The arguments of a call (in their natural order): `path` at the member's place, the
    // others a plain value of their type.
    static std::vector<Variant> Arguments(const PathMember& m, const std::u16string& path,
                                          std::vector<Variant>& outs) {
        std::vector<Variant> args;
        outs.reserve(m.params.size());
        for (std::size_t k = 0; k < m.params.size(); ++k) {
            const VARTYPE t = m.params[k];
            if (k == m.at) {
                args.push_back(Variant::Str(Bstr(path)));
            } else if (t & VT_BYREF) {
                outs.emplace_back();
                args.push_back(Variant::RefVariant(&outs.back()));
            } else if ((t & VT_TYPEMASK) == VT_BSTR) {
                args.push_back(Variant::Str(Bstr()));
            } else if ((t & VT_TYPEMASK) == VT_BOOL) {
                args.push_back(Variant::Bool(false));
            } else if ((t & VT_TYPEMASK) == VT_DISPATCH) {
                args.push_back(Variant::Dispatch(nullptr));
            } else {
                args.push_back(Variant::I4(0));
            }
        }
        return args;
    }
    // The same as the container program's --set or --call takes them.
    static std::vector<std::string> ProgramArguments(const PathMember& m, const std::string& path) {
        std::vector<std::string> args = {m.progId};
        if (m.put) {
            args.push_back("--set");
            args.push_back(m.name + "=" + path);
            return args;
        }
        std::string call = m.name + "=";
        for (std::size_t k = 0; k < m.params.size(); ++k) {
            const VARTYPE t = m.params[k] & VT_TYPEMASK;
            if (k) call += ",";
            call += k == m.at ? path : t == VT_BOOL ? "false" : t == VT_DISPATCH ? "@0" : t == VT_BSTR ? "" : "0";
        }
        args.push_back("--call");
        args.push_back(call);
        return args;
    }

    // Calls the member with `path` through its dispatch interface; the SCODE of the exception it
    // raised (0 for none) and its description in UTF-8.
    static std::pair<SCODE, std::string> Call(TestContainer& c, const PathMember& m, const std::string& path) {
        std::vector<Variant> outs;
        std::vector<Variant> args = Arguments(m, Utf8ToUtf16(path).value(), outs);
        std::reverse(args.begin(), args.end());
        DISPID named = DISPID_PROPERTYPUT;
        DispParams p{args.data(), m.put ? &named : nullptr, static_cast<std::uint32_t>(args.size()), m.put ? 1u : 0u};
        Variant result;
        ExcepInfo e;
        const HRESULT hr = c.Dispatch()->Invoke(m.id, IID_NULL, LOCALE_USER_DEFAULT,
                                                m.put ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD, &p, &result, &e, nullptr);
        if (hr == DISP_E_EXCEPTION) return {e.scode, Utf16ToUtf8(e.description.view()).value_or("?")};
        return {SUCCEEDED(hr) ? 0 : hr, {}};
    }

    // The control made and shown as a host places it, in user mode.
    static void Place(TestContainer& c, const std::string& progId) {
        ASSERT_EQ(c.Create(progId), S_OK);
        ASSERT_EQ(c.InitNew(), S_OK);
        ASSERT_EQ(c.Show(200, 150), S_OK);
    }

    // Makes the twin of every refused name of the member's kind: a folder with a file in it for a
    // property, a file for a method.
    void MakeTwins(const std::string& prefix, bool folder) {
        for (const Refused& r : kRefused) {
            const fs::path twin = work / (prefix + r.twin);
            if (folder) {
                fs::create_directories(twin);
                std::ofstream(twin / "OVFIND.DAT") << "twin";
                std::ofstream(twin / "MAPDATA.INF") << "twin";
            } else {
                fs::create_directories(twin.parent_path());
                std::ofstream(twin) << "twin";
            }
        }
    }

    fs::path dir, work;

private:
    static constexpr const char* kEnvironment[] = {"ORVANDEL_REGISTRY", "ORVANDEL_DRIVES", "XDG_CACHE_HOME"};
    std::vector<std::optional<std::string>> environment_;
};

TEST_F(PathMembersTest, EveryFileOrFolderMemberTakesANameOnlyAsItself) {
    const std::vector<PathMember> members = PathMembers();
    // The map view's three folders and nine file methods, the route control's folder and list,
    // the figure control's three files: at least these are found.
    ASSERT_GE(members.size(), 17u);
    for (const PathMember& m : members) {
        SCOPED_TRACE(m.progId + " " + m.name);
        // Each member's twins in a folder of its own, whose name is made of its own.
        const std::string prefix = m.name + "-";
        MakeTwins(prefix, m.put);
        TestContainer c;
        ASSERT_NO_FATAL_FAILURE(Place(c, m.progId));
        const std::string bagBefore = c.SaveBagText();
        TreeWatch watch(work);
        ASSERT_TRUE(watch.ok());
        watch.Events();

        for (const Refused& r : kRefused) {
            SCOPED_TRACE(r.character);
            const std::string path = (work / (prefix + r.name)).string();
            const auto [scode, why] = Call(c, m, path);
            EXPECT_EQ(scode, CTL_E_BADFILENAME) << why;
            EXPECT_NE(why.find(path), std::string::npos) << why;
            EXPECT_NE(why.find(r.code), std::string::npos) << why;
            EXPECT_EQ(watch.Events(), std::vector<std::string>{});
            EXPECT_EQ(c.SaveBagText(), bagBefore);

            const ProgramRun run = RunContainer(ProgramArguments(m, path));
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(path), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(r.code), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find(m.name + " -> "), std::string::npos) << run.output;
            EXPECT_EQ(watch.Events(), std::vector<std::string>{});
        }

        // A name that CP932 writes as itself is the member's to take.
        const fs::path taken = work / (prefix + kTaken);
        fs::create_directories(m.put ? taken : taken.parent_path());
        const auto [scode, why] = Call(c, m, taken.string());
        EXPECT_NE(scode, CTL_E_BADFILENAME) << why;
        if (m.put) {
            // As given, or nothing (a data folder that holds no data set).
            const std::string read = c.Get(m.name).ToText().value_or("?");
            if (!read.empty()) {
                EXPECT_EQ(read, Utf8ToCp932(taken.string()).value_or("!"));
            }
        }
        const ProgramRun run = RunContainer(ProgramArguments(m, taken.string()));
        EXPECT_EQ(run.output.find("800A0034"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("cannot be given"), std::string::npos) << run.output;
        // Neither call touched a twin.
        for (const std::string& e : watch.Events())
            for (const Refused& r : kRefused)
                EXPECT_EQ(e.find(fs::path(prefix + r.twin).filename().string()), std::string::npos) << e;
        c.Close();
    }

    // An ordinary text of the container program takes CP932's neighbours as the member converts
    // it; a character CP932 lacks altogether is named.
    ProgramRun run = RunContainer({"QMV20.QMV20Ctrl.1", "--set", "FindPrefList=地図〜,A−B", "--get", "FindPrefList"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("FindPrefList = \"地図～,A－B\""), std::string::npos) << run.output;
    run = RunContainer({"QMV20.QMV20Ctrl.1", "--set", "FindPrefList=𠮷"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("𠮷 has a character that CP932"), std::string::npos) << run.output;
}

}  // namespace
