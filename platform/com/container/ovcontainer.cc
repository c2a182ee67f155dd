// ovcontainer: places a control in a headless window and drives it from the command line.
//
//   ovcontainer PROGID [option or action]...
//
// Options and actions run in the order given:
//   --bag FILE            load the control's properties from a property bag (else defaults)
//   --design              the container is in design mode (ambient user mode off)
//   --size WxH            size of the window (default 400x300), before --show
//   --show                create the window now (the first action that needs it does so)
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
//   --control PROGID      place a further control, in a window of its own; the options and
//                         actions that follow address it (controls count from 1, the first
//                         being the one named first)
//   --use N               the options and actions that follow address control N
// A VALUE of the form @N is the dispatch interface of control N; @0 is no object.
// Events are printed as they arrive ("event Name(args)", "event N Name(args)" for a control
// other than the first), and so are message boxes and dialogs
// ("modal box "text" -> answer", "modal dialog ID "title" -> answer"). Texts on the command line and in the
// output are UTF-8; the control sees CP932. Exit status 0, or 1 after the first failure.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/modal.h"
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

Variant ValueOf(const std::string& text) {
    long long n = 0;
    if (text.size() > 1 && text[0] == '@' && ParseInt(text.substr(1), n) && n >= 0 &&
        n <= static_cast<long long>(g_controls.size()))
        return Variant::Dispatch(n == 0 ? nullptr : g_controls[static_cast<std::size_t>(n - 1)]);
    if (ParseInt(text, n) && n >= INT32_MIN && n <= INT32_MAX) return Variant::I4(static_cast<std::int32_t>(n));
    if (text == "true") return Variant::Bool(true);
    if (text == "false") return Variant::Bool(false);
    auto cp = Utf8ToCp932(text);
    return Variant::Text(cp.value_or(text));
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

int Fail(const std::string& what) {
    std::fprintf(stderr, "ovcontainer: %s\n", what.c_str());
    return 1;
}

std::string Hex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(hr));
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: ovcontainer PROGID [--bag FILE] [--design] [--size WxH] [--show]\n"
                             "       [--set NAME=VALUE] [--get NAME] [--call NAME[=A,B]] [--click X,Y]\n"
                             "       [--rclick X,Y] [--dblclick X,Y] [--move X,Y] [--pump MS]\n"
                             "       [--png FILE] [--save-bag FILE] [--answer N]\n"
                             "       [--control PROGID] [--use N]\n");
        return 2;
    }
    // One container for each control, with what has been done with it.
    struct Slot {
        std::unique_ptr<TestContainer> container = std::make_unique<TestContainer>();
        bool loaded = false;
        int width = 400, height = 300;
        std::size_t printed = 0;
    };
    std::vector<Slot> slots;
    std::size_t current = 0;
    auto place = [&](const std::string& progId) -> bool {
        Slot slot;
        HRESULT hr = slot.container->Create(progId);
        if (FAILED(hr)) {
            Fail("cannot create " + progId + ": " + Hex(hr));
            return false;
        }
        g_controls.push_back(slot.container->Dispatch());
        slots.push_back(std::move(slot));
        current = slots.size() - 1;
        return true;
    };
    if (!place(argv[1])) return 1;
    ModalScript modal;
    std::size_t printedModal = 0;
    auto printEvents = [&] {
        for (std::size_t k = 0; k < slots.size(); ++k) {
            Slot& slot = slots[k];
            const auto& events = slot.container->Events();
            for (; slot.printed < events.size(); ++slot.printed) {
                std::string prefix = k == 0 ? "" : std::to_string(k + 1) + " ";
                std::printf("event %s%s\n", prefix.c_str(), ToUtf8(events[slot.printed].Describe()).c_str());
            }
        }
        for (; printedModal < modal.records().size(); ++printedModal) {
            const ModalScript::Record& r = modal.records()[printedModal];
            if (r.kind == ModalKind::MessageBox)
                std::printf("modal box \"%s\" -> %d\n", ToUtf8(r.text).c_str(), r.answer);
            else
                std::printf("modal dialog %d \"%s\" -> %d\n", r.dialogId, ToUtf8(r.title).c_str(), r.answer);
        }
    };
    auto ensureLoaded = [&]() -> bool {
        Slot& slot = slots[current];
        if (slot.loaded) return true;
        slot.loaded = true;
        return SUCCEEDED(slot.container->InitNew());
    };
    auto ensureShown = [&]() -> bool {
        if (!ensureLoaded()) return false;
        Slot& slot = slots[current];
        if (slot.container->Frame()) return true;
        return SUCCEEDED(slot.container->Show(slot.width, slot.height));
    };

    for (int i = 2; i < argc; ++i) {
        std::string opt = argv[i];
        auto arg = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ovcontainer: %s needs a value\n", opt.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        TestContainer& c = *slots[current].container;
        try {
            if (opt == "--control") {
                if (!place(arg())) return 1;
            } else if (opt == "--use") {
                long long n = 0;
                if (!ParseInt(arg(), n) || n < 1 || n > static_cast<long long>(slots.size()))
                    return Fail("no control " + std::string(argv[i]));
                current = static_cast<std::size_t>(n - 1);
            } else if (opt == "--bag") {
                std::ifstream in(arg(), std::ios::binary);
                if (!in) return Fail("cannot read the bag");
                std::stringstream ss;
                ss << in.rdbuf();
                BagReadReport report;
                if (FAILED(c.LoadBag(ss.str(), &report))) return Fail("the control refused the bag");
                if (report.status != BagReadReport::Status::Ok)
                    std::fprintf(stderr, "ovcontainer: not a readable bag; defaults loaded\n");
                else if (report.skippedLines)
                    std::fprintf(stderr, "ovcontainer: %zu damaged lines skipped (first: line %zu)\n",
                                 report.skippedLines, report.firstSkippedLine);
                slots[current].loaded = true;
            } else if (opt == "--design") {
                c.SetUserMode(false);
            } else if (opt == "--size") {
                std::string s = arg();
                auto x = s.find('x');
                long long w = 0, h = 0;
                if (x == std::string::npos || !ParseInt(s.substr(0, x), w) || !ParseInt(s.substr(x + 1), h))
                    return Fail("bad size " + s);
                slots[current].width = static_cast<int>(w);
                slots[current].height = static_cast<int>(h);
                if (c.Frame() && FAILED(c.Resize(slots[current].width, slots[current].height)))
                    return Fail("the control refused the size");
            } else if (opt == "--show") {
                if (!ensureShown()) return Fail("cannot show the control");
            } else if (opt == "--set") {
                std::string s = arg();
                auto eq = s.find('=');
                if (eq == std::string::npos) return Fail("--set needs NAME=VALUE");
                if (!ensureLoaded()) return Fail("cannot initialise the control");
                c.Put(s.substr(0, eq), ValueOf(s.substr(eq + 1)));
            } else if (opt == "--get") {
                if (!ensureLoaded()) return Fail("cannot initialise the control");
                std::string name = arg();
                std::printf("%s = %s\n", name.c_str(), Show(c.Get(name)).c_str());
            } else if (opt == "--call") {
                if (!ensureLoaded()) return Fail("cannot initialise the control");
                std::string s = arg();
                auto eq = s.find('=');
                std::string name = s.substr(0, eq);
                std::vector<Variant> args;
                if (eq != std::string::npos) {
                    std::string rest = s.substr(eq + 1);
                    std::size_t start = 0;
                    while (true) {
                        auto comma = rest.find(',', start);
                        args.push_back(ValueOf(rest.substr(start, comma - start)));
                        if (comma == std::string::npos) break;
                        start = comma + 1;
                    }
                }
                auto id = c.Driver().IdOfName(name);
                if (!id) return Fail("no member " + name);
                // The parameters the member declares by reference get a variant of their own,
                // passed by reference, whose value is printed after the call.
                const TypeInfo* info = nullptr;
                const MemberInfo* member = nullptr;
                if (SUCCEEDED(c.Dispatch()->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info)
                    member = info->FindMember(*id);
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
                DispParams p{reversed.empty() ? nullptr : reversed.data(), nullptr,
                             static_cast<std::uint32_t>(reversed.size()), 0};
                Variant result;
                ExcepInfo e;
                HRESULT r = c.Dispatch()->Invoke(*id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p,
                                                 &result, &e, nullptr);
                if (r == DISP_E_EXCEPTION)
                    return Fail("exception " + Hex(e.scode) + ": " + ToUtf8(e.description.ToCp932().value_or("")));
                if (FAILED(r)) return Fail("call failed: " + Hex(r));
                printEvents();  // what happened during the call comes first
                std::printf("%s -> %s\n", name.c_str(), Show(result).c_str());
                for (const auto& [param, value] : outputs)
                    std::printf("  %s = %s\n", param.c_str(), Show(*value).c_str());
            } else if (opt == "--click" || opt == "--rclick" || opt == "--dblclick" || opt == "--move") {
                int x = 0, y = 0;
                if (!ParsePoint(arg(), x, y)) return Fail("bad point");
                if (!ensureShown()) return Fail("cannot show the control");
                bool ok = opt == "--click"    ? c.Click(x, y)
                          : opt == "--rclick" ? c.RightClick(x, y)
                          : opt == "--dblclick" ? c.DoubleClick(x, y)
                                                : c.MoveMouse(x, y);
                if (!ok) return Fail("mouse input failed");
            } else if (opt == "--pump") {
                long long ms = 0;
                if (!ParseInt(arg(), ms) || ms < 0) return Fail("bad time");
                if (!ensureShown()) return Fail("cannot show the control");
                c.PumpUntil([] { return false; }, static_cast<std::uint32_t>(ms));
            } else if (opt == "--png") {
                std::string path = arg();
                if (!ensureShown()) return Fail("cannot show the control");
                c.Repaint();
                if (!c.SaveWindowPng(path)) return Fail("cannot write " + path);
            } else if (opt == "--answer") {
                long long n = 0;
                if (!ParseInt(arg(), n)) return Fail("bad answer");
                modal.Answer(static_cast<int>(n));
            } else if (opt == "--save-bag") {
                std::string path = arg();
                if (!ensureLoaded()) return Fail("cannot initialise the control");
                std::string text = c.SaveBagText();
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                if (!out || !(out << text)) return Fail("cannot write " + path);
            } else {
                return Fail("unknown option " + opt);
            }
        } catch (const AutomationError& e) {
            printEvents();
            return Fail(opt + ": " + Hex(e.scode()) + " " + ToUtf8(e.description()));
        }
        printEvents();
    }
    printEvents();
    // The controls are closed in the order they were placed.
    for (Slot& slot : slots) slot.container->Close();
    return 0;
}
