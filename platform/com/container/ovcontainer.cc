// ovcontainer: places a control in a headless window and drives it from the command line.
//
//   ovcontainer PROGID [option or action]...
//   ovcontainer --register LIBRARY...      register the classes of control libraries
//   ovcontainer --unregister LIBRARY...    remove them from the registry store again
//   ovcontainer --help
//
// Options and actions run in the order given:
//   --bag FILE            load the control's properties from a property bag (else defaults)
//   --design              the container is in design mode (ambient user mode off)
//   --size WxH            size of the window (default 400x300)
//   --show                create the window now (the first action that needs it does so:
//                         --set, --get, --call, mouse input, --pump, --png, --open-pages)
//   --set NAME=VALUE      set a property; VALUE is a decimal integer, true, false or a text
//   --get NAME            print a property
//   --call NAME[=A,B,..]  call a method with arguments as for --set; print its result, then
//                         each out-parameter ("  NAME = VALUE"); out-parameters are passed by
//                         reference, starting from the value given or empty, and may be left
//                         out at the end
//   --click X,Y  --rclick X,Y  --dblclick X,Y  --move X,Y   mouse input in the window
//   --pump MS             dispatch messages for MS milliseconds
//   --png FILE            save the control's window as PNG
//   --save-bag FILE       write the control's properties as a property bag
//   --answer N            answer the next message box or dialog with N (IDOK 1, IDCANCEL 2,
//                         IDYES 6, IDNO 7); unanswered ones take their default
//   --pages               print the control's property pages, one line each:
//                         "page N PROGID "title"" (N from 1)
//   --item N,ID=VALUE     for the next --open-pages: set item ID of page N as the user would
//                         (a check box to true or false, an edit to the text VALUE)
//   --open-pages ANSWER   open the control's property pages in the modal property frame, set
//                         the items given with --item, then answer ANSWER (1 OK: the changed
//                         pages are applied; 2 cancel)
//   --control PROGID      place a further control, in a window of its own; the options and
//                         actions that follow address it (controls count from 1, the first
//                         being the one named first)
//   --use N               the options and actions that follow address control N
// A VALUE of the form @N is the dispatch interface of control N; @0 is no object.
// Events are printed as they arrive ("event Name(args)", "event N Name(args)" for a control
// other than the first), and so are message boxes and dialogs
// ("modal box "text" -> answer", "modal dialog ID "title" -> answer"). Texts on the command line and in the
// output are UTF-8. A text of --set or --call reaches the control as typed, as the automation string
// (UTF-16) a host would pass: each member converts it as it takes it, so a member that takes a file
// or folder refuses a name that CP932 would write as another (error 52), and an ordinary text
// takes CP932's neighbours. The picture writer takes the file name of --png in CP932: a file name
// that CP932 cannot write as itself is refused (exit status 1). A control's error is printed with
// its code, its own text and the English meaning of that text where one is known. Exit status 0;
// 1 after the first failure; 2 for a command line it does not understand (checked whole before
// anything is done).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geodata/data_path.h"
#include "meaning/text_meaning.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/path.h"
#include "platform/proppage.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"

namespace {

using namespace plat;

std::string ToUtf8(const std::string& cp932) { return Cp932ToUtf8(cp932).value_or(cp932); }

bool ParseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// The dispatch interfaces of the controls, for values of the form @N.
std::vector<IDispatch*> g_controls;

// The value of a command line's text; a text goes as typed, as the automation string a host
// would pass, and the member it reaches converts it (a path only when it names the same file in
// CP932). Nullopt for a text that is not UTF-8.
std::optional<Variant> ValueOf(const std::string& text) {
    long long n = 0;
    if (text.size() > 1 && text[0] == '@' && ParseInt(text.substr(1), n) && n >= 0 &&
        n <= static_cast<long long>(g_controls.size()))
        return Variant::Dispatch(n == 0 ? nullptr : g_controls[static_cast<std::size_t>(n - 1)]);
    if (ParseInt(text, n) && n >= INT32_MIN && n <= INT32_MAX) return Variant::I4(static_cast<std::int32_t>(n));
    if (text == "true") return Variant::Bool(true);
    if (text == "false") return Variant::Bool(false);
    std::optional<std::u16string> wide = Utf8ToUtf16(text);
    if (!wide) return std::nullopt;
    return Variant::Str(Bstr(std::move(*wide)));
}

// Why a text of the command line cannot go to the control.
std::string NoCp932(const std::string& text) {
    return text + " has a character that CP932 (the code page of the controls' texts and paths) does not have, "
                  "so the control cannot be given it";
}
std::string NoUtf8(const std::string& text) { return text + " is not UTF-8"; }

// Why a path of the command line cannot go to the kit (`why` from Utf8PathToCp932).
std::string NoKitPath(const std::string& why) {
    return "its path cannot be written as itself in CP932 (the code page of the kit's paths), so the kit would name "
           "another file or none: " + why;
}

// The properties whose texts are paths of the machine.
bool IsPathProperty(const std::string& name) {
    for (const char* path : {"MapDir", "RouteDataDir", "FindDataDir"})
        if (strcasecmp(name.c_str(), path) == 0) return true;
    return false;
}

std::string Show(const Variant& v) { return ToUtf8(DescribeValue(v)); }

bool ParsePoint(const std::string& s, int& x, int& y) {
    auto comma = s.find(',');
    long long a = 0, b = 0;
    if (comma == std::string::npos || !ParseInt(s.substr(0, comma), a) || !ParseInt(s.substr(comma + 1), b))
        return false;
    x = static_cast<int>(a);
    y = static_cast<int>(b);
    return true;
}

// One item that --open-pages sets.
struct PageItem {
    std::size_t page = 0;  // from 0
    int id = 0;
    std::string value;     // CP932
};

// Sets the items in the frame as the user would; false (and a message) when one is missing or
// of no kind that takes a value.
bool SetPageItems(PropertyFrame& frame, const std::vector<PageItem>& items) {
    for (const PageItem& it : items) {
        HWND h = frame.Item(it.page, it.id);
        if (h == nullptr || !frame.SelectPage(it.page)) {
            std::fprintf(stderr, "ovcontainer: page %zu has no item %d\n", it.page + 1, it.id);
            return false;
        }
        if (auto* button = ControlOf<Button>(h)) {
            if (it.value != "true" && it.value != "false") {
                std::fprintf(stderr, "ovcontainer: item %d is a check box: true or false\n", it.id);
                return false;
            }
            if (button->Checked() != (it.value == "true")) button->Click();
        } else if (auto* edit = ControlOf<Edit>(h)) {
            edit->SetText(it.value);
            edit->Notify(EN_CHANGE);
        } else {
            std::fprintf(stderr, "ovcontainer: item %d takes no value\n", it.id);
            return false;
        }
        PumpDialogMessages();
    }
    return true;
}

// "XXXXXXXX: text (meaning)" of an automation error: the meaning is that of the control's own
// text (ovtext::EnglishMeaning), never one guessed from the code, which several texts share.
std::string DescribeError(std::uint32_t scode, const std::string& cp932) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", scode);
    std::string out = hex;
    if (!cp932.empty()) out += ": " + ovtext::WithMeaning(cp932);
    return out;
}

// The same of the description a member raised (UTF-16): a text that CP932 would write as another
// (a bad file name names the character) is printed as the member gave it.
std::string DescribeError(std::uint32_t scode, const Bstr& description) {
    const std::optional<std::string> cp932 = description.ToCp932();
    if (cp932 && Bstr::FromCp932(*cp932) == description) return DescribeError(scode, *cp932);
    return DescribeError(scode, std::string()) + ": " +
           Utf16ToUtf8(description.view()).value_or(cp932.value_or(std::string()));
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "ovcontainer: %s\n", what.c_str());
    return 1;
}

// A command line the tool does not understand: exit status 2.
int Usage(const std::string& what) {
    std::fprintf(stderr, "ovcontainer: %s\n", what.c_str());
    std::fprintf(stderr, "usage: ovcontainer PROGID [option or action]... (ovcontainer --help says more)\n");
    return 2;
}

std::string Hex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(hr));
    return buf;
}

// A data path the control did not take (the map view's MapDir that IsMapDirOK refuses, the route
// control's RouteDataDir that reads back empty): which path and why, else empty.
std::string DataPathRefused(TestContainer& c, const std::string& name, const std::string& value) {
    bool refused = false;
    auto named = [&](const char* want) { return strcasecmp(name.c_str(), want) == 0; };
    const bool route = named("RouteDataDir");
    if (named("MapDir") && c.Driver().IdOfName("IsMapDirOK")) {
        refused = c.Call("IsMapDirOK").ToBool() != true;
    } else if (route && !value.empty()) {
        const Variant v = c.Get("RouteDataDir");
        refused = v.vt() == VT_BSTR && detail::Cp932OfBstr(v.bstr()).value_or("").empty();
    }
    if (!refused) return {};
    const std::string cp932 = Utf8ToCp932(value).value_or(value);
    if (const std::string tooLong = geodata::DataFolderLengthRefusal(cp932); !tooLong.empty())
        return "the control cannot use " + value + " as its " + name + ": " + tooLong;
    const std::string why = geodata::DataPathRefusal(cp932);
    const std::string because =
        !why.empty() ? "it is neither the registered data set nor the root of a CD-ROM drive of the drive table "
                       "holding MAPDATA.INF: " + why
        : route      ? "it is the registered data set, but without route data (the folders 00030000 and 00040000 "
                       "of a data directory)"
                     : "it is the registered data set, but it holds no map data";
    return "the control cannot use " + value + " as its " + name + ": " + because +
           " (mksample --register image DIR builds the sample and registers DIR/image; see mksample --help)";
}

// One late-bound call of a member with its arguments (in DispParams order, the last first),
// given as the command line's texts; nullopt when it succeeded, else why it failed: the member's
// exception (its code and description), a text that the member cannot take as a text (CP932
// lacks one of its characters: named), or the call's failure.
struct CallFailure {
    enum Kind { kException, kText, kCall } kind = kCall;
    std::string text;
    HRESULT hr = S_OK;  // of kCall
};
std::optional<CallFailure> InvokeMember(IDispatch* d, DISPID id, std::uint16_t flags, std::vector<Variant>& reversed,
                                        const std::vector<std::string>& texts, Variant* result) {
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    DispParams p{reversed.empty() ? nullptr : reversed.data(), put ? &named : nullptr,
                 static_cast<std::uint32_t>(reversed.size()), put ? 1u : 0u};
    ExcepInfo e;
    std::uint32_t argErr = UINT32_MAX;
    const HRESULT r = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, result, &e, &argErr);
    if (r == DISP_E_EXCEPTION)
        return CallFailure{CallFailure::kException, DescribeError(static_cast<std::uint32_t>(e.scode), e.description)};
    if (r == DISP_E_TYPEMISMATCH && argErr < reversed.size()) {
        const std::size_t k = reversed.size() - 1 - argErr;  // in the order given
        if (k < texts.size() && reversed[argErr].vt() == VT_BSTR && !Utf8ToCp932(texts[k]))
            return CallFailure{CallFailure::kText, NoCp932(texts[k])};
    }
    if (FAILED(r)) return CallFailure{CallFailure::kCall, Hex(r), r};
    return std::nullopt;
}

constexpr const char* kHelp =
    "usage: ovcontainer PROGID [option or action]...\n"
    "       ovcontainer --register LIBRARY...\n"
    "       ovcontainer --unregister LIBRARY...\n"
    "\n"
    "Places the control PROGID (a ProgID or \"{class id}\" registered in the registry store) in a\n"
    "headless window and drives it. Options and actions run in the order given:\n"
    "  --bag FILE            load the control's properties from a property bag (else defaults)\n"
    "  --design              the container is in design mode (ambient user mode off)\n"
    "  --size WxH            size of the window (default 400x300)\n"
    "  --show                create the window now; the first action that needs it makes it\n"
    "                        (--set, --get, --call, mouse input, --pump, --png, --open-pages)\n"
    "  --set NAME=VALUE      set a property; VALUE is a decimal integer, true, false or a text\n"
    "  --get NAME            print a property\n"
    "  --call NAME[=A,B,..]  call a method; prints its result, then each out-parameter\n"
    "  --click X,Y  --rclick X,Y  --dblclick X,Y  --move X,Y\n"
    "                        mouse input in the window\n"
    "  --pump MS             dispatch messages for MS milliseconds\n"
    "  --png FILE            save the control's window as PNG\n"
    "  --save-bag FILE       write the control's properties as a property bag\n"
    "  --answer N            answer the next message box or dialog with N (IDOK 1, IDCANCEL 2,\n"
    "                        IDYES 6, IDNO 7); unanswered ones take their default\n"
    "  --pages               print the control's property pages: \"page N PROGID \"title\"\"\n"
    "  --item N,ID=VALUE     for the next --open-pages: set item ID of page N as the user would\n"
    "                        (a check box to true or false, an edit to the text VALUE)\n"
    "  --open-pages ANSWER   open the control's property pages in the modal property frame, set\n"
    "                        the items given with --item, then answer ANSWER (1 OK: the changed\n"
    "                        pages are applied; 2 cancel)\n"
    "  --control PROGID      place a further control; what follows addresses it\n"
    "  --use N               what follows addresses control N (counted from 1)\n"
    "A VALUE of the form @N is the dispatch interface of control N; @0 is no object.\n"
    "Events, message boxes and dialogs are printed as they arrive. Texts are UTF-8 here. A text\n"
    "of --set and --call reaches the control as typed, as a host's automation string: a member\n"
    "that takes a file or folder refuses a name that CP932 cannot write as itself (〜 would\n"
    "become ～) with error 52, an ordinary text takes CP932's neighbour. A path that the tool\n"
    "itself hands on (--png's FILE, the value of MapDir, RouteDataDir or FindDataDir, a LIBRARY\n"
    "to register) is refused by the same rule. A control's error is printed with its code and\n"
    "its own text, followed by the text's English meaning where one is known.\n"
    "\n"
    "--register loads each control library (a path to its .so) and calls its DllRegisterServer,\n"
    "which writes its class ids, ProgIDs and path to the registry store (the file named by\n"
    "ORVANDEL_REGISTRY, else ~/.config/orvandel/registry); --unregister calls DllUnregisterServer.\n"
    "\n"
    "Exit status 0; 1 after the first failure; 2 for a command line it does not understand\n"
    "(the whole command line is checked before anything is done).\n";

// --register and --unregister: each library in turn, stopping at the first failure.
int RegisterLibraries(int argc, char** argv, bool unregister) {
    if (argc < 3) return Usage(std::string(argv[1]) + " needs a library");
    for (int i = 2; i < argc; ++i) {
        std::string why;
        const HRESULT hr = RegisterServerLibrary(argv[i], unregister, &why);
        if (FAILED(hr))
            return Fail(std::string(unregister ? "unregistering " : "registering ") + argv[i] + " failed (" + Hex(hr) +
                        (why.empty() ? "" : ": " + why) + ")");
        std::printf("%s %s\n", unregister ? "unregistered" : "registered", argv[i]);
    }
    return 0;
}

// The options and whether each takes a value.
struct OptionKind {
    const char* name;
    bool value;
};
constexpr OptionKind kOptions[] = {
    {"--bag", true},      {"--design", false},  {"--size", true},     {"--show", false},   {"--set", true},
    {"--get", true},      {"--call", true},     {"--click", true},    {"--rclick", true},  {"--dblclick", true},
    {"--move", true},     {"--pump", true},     {"--png", true},      {"--save-bag", true}, {"--answer", true},
    {"--pages", false},   {"--item", true},     {"--open-pages", true}, {"--control", true}, {"--use", true},
};

bool ParseSize(const std::string& s, int& w, int& h) {
    const auto x = s.find('x');
    long long a = 0, b = 0;
    if (x == std::string::npos || !ParseInt(s.substr(0, x), a) || !ParseInt(s.substr(x + 1), b) || a < 1 ||
        b < 1 || a > 16384 || b > 16384)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool ParseItem(const std::string& s, long long& n, long long& id) {
    const auto comma = s.find(','), eq = s.find('=');
    return comma != std::string::npos && eq != std::string::npos && eq > comma && ParseInt(s.substr(0, comma), n) &&
           n >= 1 && ParseInt(s.substr(comma + 1, eq - comma - 1), id) && id >= INT32_MIN && id <= INT32_MAX;
}

// What is wrong with the options and actions after the ProgID (argv[first..]); empty when the
// tool understands them all.
std::string CheckCommandLine(int argc, char** argv, int first) {
    long long controls = 1;
    for (int i = first; i < argc; ++i) {
        const std::string opt = argv[i];
        const OptionKind* kind = nullptr;
        for (const OptionKind& k : kOptions)
            if (opt == k.name) kind = &k;
        if (!kind) return "unknown option " + opt;
        if (!kind->value) continue;
        if (i + 1 >= argc) return opt + " needs a value";
        const std::string v = argv[++i];
        long long n = 0, id = 0;
        int x = 0, y = 0;
        if (opt == "--size" && !ParseSize(v, x, y)) return "bad size " + v + " (WxH, from 1x1 to 16384x16384)";
        if (opt == "--set" && (v.find('=') == std::string::npos || v.find('=') == 0))
            return "--set needs NAME=VALUE, not " + v;
        if ((opt == "--get" || opt == "--call") && (v.empty() || v[0] == '=')) return opt + " needs a member name";
        if ((opt == "--click" || opt == "--rclick" || opt == "--dblclick" || opt == "--move") && !ParsePoint(v, x, y))
            return "bad point " + v + " for " + opt + " (X,Y)";
        if (opt == "--pump" && (!ParseInt(v, n) || n < 0 || n > UINT32_MAX)) return "bad time " + v + " (milliseconds)";
        if ((opt == "--answer" || opt == "--open-pages") && (!ParseInt(v, n) || n < INT32_MIN || n > INT32_MAX))
            return "bad answer " + v + " for " + opt;
        if (opt == "--item" && !ParseItem(v, n, id)) return "--item needs N,ID=VALUE, not " + v;
        if (opt == "--control") ++controls;
        if (opt == "--use" && (!ParseInt(v, n) || n < 1 || n > controls))
            return "--use " + v + " names no control placed before it";
    }
    return {};
}

// The controls placed so far and what has been done with them; each option or action is one
// member. A member returns 0 to go on, else the exit status.
class Session {
public:
    bool Place(const std::string& progId) {
        Slot slot;
        HRESULT hr = slot.container->Create(progId);
        if (hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG) {
            Fail("cannot create " + progId + ": not registered: run ovcontainer --register LIBRARY (" + Hex(hr) + ")");
            return false;
        }
        if (FAILED(hr)) {
            Fail("cannot create " + progId + ": " + Hex(hr));
            return false;
        }
        g_controls.push_back(slot.container->Dispatch());
        slots_.push_back(std::move(slot));
        current_ = slots_.size() - 1;
        return true;
    }

    // Prints the events, message boxes and dialogs that arrived since the last time.
    void PrintEvents() {
        for (std::size_t k = 0; k < slots_.size(); ++k) {
            Slot& slot = slots_[k];
            const auto& events = slot.container->Events();
            for (; slot.printed < events.size(); ++slot.printed) {
                std::string prefix = k == 0 ? "" : std::to_string(k + 1) + " ";
                std::printf("event %s%s\n", prefix.c_str(), ToUtf8(events[slot.printed].Describe()).c_str());
            }
        }
        for (; printedModal_ < modal_.records().size(); ++printedModal_) {
            const ModalScript::Record& r = modal_.records()[printedModal_];
            if (r.kind == ModalKind::MessageBox)
                std::printf("modal box \"%s\" -> %d\n", ToUtf8(r.text).c_str(), r.answer);
            else
                std::printf("modal dialog %d \"%s\" -> %d\n", r.dialogId, ToUtf8(r.title).c_str(), r.answer);
        }
    }

    // Runs option `opt`, whose value (if it takes one) `value()` gives.
    int Run(const std::string& opt, const std::function<std::string()>& value) {
        TestContainer& c = *slots_[current_].container;
        if (opt == "--control") return Place(value()) ? 0 : 1;
        if (opt == "--use") return Use(value());
        if (opt == "--bag") return LoadBag(c, value());
        if (opt == "--design") {
            c.SetUserMode(false);
            return 0;
        }
        if (opt == "--size") return Size(c, value());
        if (opt == "--show") return EnsureShown() ? 0 : Fail("cannot show the control");
        if (opt == "--set") return Set(c, value());
        if (opt == "--get") {
            if (!EnsureShown()) return Fail("cannot show the control");
            std::string name = value();
            std::printf("%s = %s\n", name.c_str(), Show(c.Get(name)).c_str());
            return 0;
        }
        if (opt == "--call") return CallMember(c, value());
        if (opt == "--click" || opt == "--rclick" || opt == "--dblclick" || opt == "--move") return Mouse(c, opt, value());
        if (opt == "--pump") {
            long long ms = 0;
            if (!ParseInt(value(), ms) || ms < 0) return Usage("bad time");
            if (!EnsureShown()) return Fail("cannot show the control");
            c.PumpUntil([] { return false; }, static_cast<std::uint32_t>(ms));
            return 0;
        }
        if (opt == "--png") {
            std::string path = value();
            std::string why;
            // The picture writer's paths are CP932, and must name this file.
            const std::optional<std::string> kitPath = Utf8PathToCp932(path, &why);
            if (!kitPath) return Fail("cannot write " + path + ": " + NoKitPath(why));
            if (!EnsureShown()) return Fail("cannot show the control");
            c.Repaint();
            return c.SaveWindowPng(*kitPath) ? 0 : Fail("cannot write " + path);
        }
        if (opt == "--answer") {
            long long n = 0;
            if (!ParseInt(value(), n)) return Usage("bad answer");
            modal_.Answer(static_cast<int>(n));
            return 0;
        }
        if (opt == "--pages") return ListPages(c);
        if (opt == "--item") return AddItem(value());
        if (opt == "--open-pages") return OpenPages(c, value());
        if (opt == "--save-bag") {
            std::string path = value();
            if (!EnsureLoaded()) return Fail("cannot initialise the control");
            std::string text = c.SaveBagText();
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            return out && (out << text) ? 0 : Fail("cannot write " + path);
        }
        return Usage("unknown option " + opt);
    }

    // The controls are closed in the order they were placed.
    void CloseAll() {
        for (Slot& slot : slots_) slot.container->Close();
    }

private:
    struct Slot {
        std::unique_ptr<TestContainer> container = std::make_unique<TestContainer>();
        bool loaded = false;
        int width = 400, height = 300;
        std::size_t printed = 0;
    };

    bool EnsureLoaded() {
        Slot& slot = slots_[current_];
        if (slot.loaded) return true;
        slot.loaded = true;
        return SUCCEEDED(slot.container->InitNew());
    }
    bool EnsureShown() {
        if (!EnsureLoaded()) return false;
        Slot& slot = slots_[current_];
        if (slot.container->Frame()) return true;
        return SUCCEEDED(slot.container->Show(slot.width, slot.height));
    }

    int Use(const std::string& which) {
        long long n = 0;
        if (!ParseInt(which, n) || n < 1 || n > static_cast<long long>(slots_.size()))
            return Usage("no control " + which);
        current_ = static_cast<std::size_t>(n - 1);
        return 0;
    }

    int LoadBag(TestContainer& c, const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return Fail("cannot read the bag");
        std::stringstream ss;
        ss << in.rdbuf();
        BagReadReport report;
        if (FAILED(c.LoadBag(ss.str(), &report))) return Fail("the control refused the bag");
        if (report.status != BagReadReport::Status::Ok)
            std::fprintf(stderr, "ovcontainer: not a readable bag; defaults loaded\n");
        else if (report.skippedLines)
            std::fprintf(stderr, "ovcontainer: %zu damaged lines skipped (first: line %zu)\n", report.skippedLines,
                         report.firstSkippedLine);
        slots_[current_].loaded = true;
        return 0;
    }

    int Size(TestContainer& c, const std::string& s) {
        int w = 0, h = 0;
        if (!ParseSize(s, w, h)) return Usage("bad size " + s);
        slots_[current_].width = w;
        slots_[current_].height = h;
        if (c.Frame() && FAILED(c.Resize(slots_[current_].width, slots_[current_].height)))
            return Fail("the control refused the size");
        return 0;
    }

    int Set(TestContainer& c, const std::string& s) {
        auto eq = s.find('=');
        if (eq == std::string::npos) return Usage("--set needs NAME=VALUE");
        if (!EnsureShown()) return Fail("cannot show the control");
        const std::string name = s.substr(0, eq), value = s.substr(eq + 1);
        if (IsPathProperty(name)) {
            std::string why;
            const std::optional<std::string> kitPath = Utf8PathToCp932(value, &why);
            if (!kitPath)
                return Fail("--set " + name + ": the control cannot be given " + value + ": " + NoKitPath(why));
            // A relative path names its folder from the current folder, which the kit joins to it.
            if (!kitPath->empty() && !AnchoredPath(*kitPath)) {
                std::error_code ec;
                const std::string here = std::filesystem::current_path(ec).string();
                Utf8PathToCp932(here, &why);
                return Fail("--set " + name + ": the control cannot be given " + value + ": it is relative to the "
                            "current folder " + here + ", whose " + NoKitPath(why));
            }
        }
        std::optional<Variant> v = ValueOf(value);
        if (!v) return Fail("--set " + name + ": " + NoUtf8(value));
        const std::optional<DISPID> id = c.Driver().IdOfName(name);
        if (!id) return Fail("--set: " + DescribeError(static_cast<std::uint32_t>(DISP_E_UNKNOWNNAME),
                                                       StandardErrorText(DISP_E_UNKNOWNNAME) + ": " + name));
        std::vector<Variant> args{*std::move(v)};
        Variant ignored;
        if (const std::optional<CallFailure> f =
                InvokeMember(c.Dispatch(), *id, DISPATCH_PROPERTYPUT, args, {value}, &ignored)) {
            PrintEvents();  // what happened before the failure
            return Fail(f->kind == CallFailure::kException ? "--set: " + f->text
                        : f->kind == CallFailure::kText    ? "--set " + name + ": " + f->text
                                                           : "--set: " + DescribeError(static_cast<std::uint32_t>(f->hr),
                                                                                       StandardErrorText(f->hr)));
        }
        if (const std::string why = DataPathRefused(c, name, value); !why.empty()) return Fail(why);
        return 0;
    }

    int Mouse(TestContainer& c, const std::string& opt, const std::string& at) {
        int x = 0, y = 0;
        if (!ParsePoint(at, x, y)) return Usage("bad point " + at);
        if (!EnsureShown()) return Fail("cannot show the control");
        bool ok = opt == "--click"      ? c.Click(x, y)
                  : opt == "--rclick"   ? c.RightClick(x, y)
                  : opt == "--dblclick" ? c.DoubleClick(x, y)
                                        : c.MoveMouse(x, y);
        return ok ? 0 : Fail("mouse input failed");
    }

    // --call NAME[=A,B,..]: the parameters the member declares by reference get a variant of
    // their own, passed by reference, whose value is printed after the call.
    int CallMember(TestContainer& c, const std::string& s) {
        if (!EnsureShown()) return Fail("cannot show the control");
        auto eq = s.find('=');
        std::string name = s.substr(0, eq);
        std::vector<Variant> args;
        std::vector<std::string> texts;  // as given, for a message
        if (eq != std::string::npos) {
            std::string rest = s.substr(eq + 1);
            std::size_t start = 0;
            while (true) {
                auto comma = rest.find(',', start);
                const std::string text = rest.substr(start, comma - start);
                std::optional<Variant> v = ValueOf(text);
                if (!v) return Fail("--call " + name + ": " + NoUtf8(text));
                args.push_back(*std::move(v));
                texts.push_back(text);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        auto id = c.Driver().IdOfName(name);
        if (!id) return Fail("no member " + name);
        const TypeInfo* info = nullptr;
        const MemberInfo* member = nullptr;
        if (SUCCEEDED(c.Dispatch()->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) member = info->FindMember(*id);
        const std::size_t declared = member ? member->params.size() : 0;
        std::vector<Variant> outs;
        outs.reserve(std::max(declared, args.size()));
        std::vector<std::pair<std::string, Variant*>> outputs;
        for (std::size_t k = 0; k < std::max(declared, args.size()); ++k) {
            const bool byRef = k < declared && (member->params[k].type & VT_BYREF) != 0;
            if (!byRef) {
                if (k >= args.size()) break;  // a missing value: the member counts them
                continue;
            }
            outs.push_back(k < args.size() ? args[k] : Variant());
            Variant ref = Variant::RefVariant(&outs.back());
            if (k < args.size())
                args[k] = std::move(ref);
            else
                args.push_back(std::move(ref));
            outputs.emplace_back(member->params[k].name, &outs.back());
        }
        std::vector<Variant> reversed(args.rbegin(), args.rend());
        Variant result;
        if (const std::optional<CallFailure> f = InvokeMember(c.Dispatch(), *id, DISPATCH_METHOD, reversed, texts, &result))
            return Fail(f->kind == CallFailure::kException ? "exception " + f->text
                        : f->kind == CallFailure::kText    ? "--call " + name + ": " + f->text
                                                           : "call failed: " + f->text);
        PrintEvents();  // what happened during the call comes first
        std::printf("%s -> %s\n", name.c_str(), Show(result).c_str());
        for (const auto& [param, value] : outputs) std::printf("  %s = %s\n", param.c_str(), Show(*value).c_str());
        return 0;
    }

    int ListPages(TestContainer& c) {
        if (!EnsureLoaded()) return Fail("cannot initialise the control");
        const std::vector<CLSID> pages = c.PropertyPages();
        for (std::size_t k = 0; k < pages.size(); ++k) {
            std::string progId;
            if (FAILED(ProgIDFromCLSID(pages[k], &progId))) progId = GuidToString(pages[k]);
            ComPtr<IPropertyPage> page;
            PropPageInfo info;
            if (FAILED(CoCreateInstance(pages[k], nullptr, IID_IPropertyPage, page.put_void())) ||
                FAILED(page->GetPageInfo(&info)))
                return Fail("cannot create the page " + progId);
            std::printf("page %zu %s \"%s\"\n", k + 1, progId.c_str(), ToUtf8(info.title).c_str());
        }
        return 0;
    }

    int AddItem(const std::string& s) {
        const auto comma = s.find(','), eq = s.find('=');
        long long n = 0, id = 0;
        if (comma == std::string::npos || eq == std::string::npos || eq < comma || !ParseInt(s.substr(0, comma), n) ||
            n < 1 || !ParseInt(s.substr(comma + 1, eq - comma - 1), id) || id < INT32_MIN || id > INT32_MAX)
            return Usage("--item needs N,ID=VALUE");
        const std::string value = s.substr(eq + 1);
        const std::optional<std::string> cp932 = Utf8ToCp932(value);
        if (!cp932) return Fail("--item " + NoCp932(value));
        items_.push_back(PageItem{static_cast<std::size_t>(n - 1), static_cast<int>(id), *cp932});
        return 0;
    }

    int OpenPages(TestContainer& c, const std::string& answerText) {
        long long answer = 0;
        if (!ParseInt(answerText, answer)) return Usage("bad answer");
        if (!EnsureShown()) return Fail("cannot show the control");
        bool itemsSet = true;
        std::vector<PageItem> items = std::move(items_);
        items_.clear();
        modal_.Answer([&items, &itemsSet, answer](ModalRequest& r) {
            auto* frame = dynamic_cast<PropertyFrame*>(r.dialog);
            if (frame == nullptr) return IDCANCEL;
            if (r.attempt == 0) itemsSet = SetPageItems(*frame, items);
            return itemsSet && r.attempt == 0 ? static_cast<int>(answer) : IDCANCEL;
        });
        int result = IDCANCEL;
        const HRESULT hr = c.ShowPropertyPages(&result);
        if (FAILED(hr)) return Fail("cannot open the property pages: " + Hex(hr));
        PrintEvents();
        if (!itemsSet) return Fail("cannot set the page items");
        std::printf("pages -> %d\n", result);
        return 0;
    }

    std::vector<Slot> slots_;
    std::vector<PageItem> items_;  // for the next --open-pages
    std::size_t current_ = 0;
    ModalScript modal_;
    std::size_t printedModal_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--register") == 0 || std::strcmp(argv[1], "--unregister") == 0))
        return RegisterLibraries(argc, argv, std::strcmp(argv[1], "--unregister") == 0);
    if (argc < 2) return Usage("no control named");
    if (argv[1][0] == '-') return Usage(std::string("unknown option ") + argv[1]);
    if (const std::string wrong = CheckCommandLine(argc, argv, 2); !wrong.empty()) return Usage(wrong);
    Session session;
    if (!session.Place(argv[1])) return 1;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) std::exit(Usage(opt + " needs a value"));
            return argv[++i];
        };
        try {
            if (const int status = session.Run(opt, value)) return status;
        } catch (const AutomationError& e) {
            session.PrintEvents();
            return Fail(opt + ": " + DescribeError(static_cast<std::uint32_t>(e.scode()), e.description()));
        }
        session.PrintEvents();
    }
    session.PrintEvents();
    session.CloseAll();
    return 0;
}
