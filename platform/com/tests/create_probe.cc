// Creates an object by ProgID (from the registry store named by ORVANDEL_REGISTRY), then calls
// Add(n) on it and prints the result: what a fresh process sees of a registered server.
#include <cstdio>
#include <cstdlib>

#include "platform/dispatch.h"
#include "platform/server.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    plat::HRESULT hr = 0;
    auto obj = plat::CreateObject<plat::IDispatch>(argv[1], &hr);
    if (!obj) {
        std::printf("hr %08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    auto drv = plat::DispatchDriver::Borrowing(obj.get());
    auto r = drv.CallByName("Add", {plat::Variant::I4(std::atoi(argv[2]))});
    std::printf("result %d\n", r ? r->ToI4().value_or(-1) : -1);
    return 0;
}
