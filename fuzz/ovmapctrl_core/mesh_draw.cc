// The drawing of decoded mesh blocks: every mesh of a small map view is served the input as its
// decoded block (its header naming the mesh asked for), and the view is drawn at a level that
// reads the wide layout and at one that reads the packed layout.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "map_instance.h"
#include "map_scale.h"
#include "map_source.h"
#include "mesh_cache.h"
#include "ovmapctrl/map.h"
#include "platform/gdi.h"
#include "platform/win.h"

namespace {

std::vector<std::uint8_t> g_block;

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Serves the input, with the header naming the slot's kind, mesh and sub-mesh.
void ServeInput(int slot) {
    MeshCacheSlot* s = MeshCacheSlotForLoad(slot);
    std::vector<std::uint8_t> block = g_block;
    if (block.size() >= 12) {
        Put16(block.data(), s->kind >> 16);
        Put16(block.data() + 2, s->kind & 0xFFFF);
        Put16(block.data() + 4, s->code >> 16);
        Put16(block.data() + 6, s->code & 0xFFFF);
        Put16(block.data() + 10, static_cast<std::uint32_t>(s->sub));
    }
    MemPoolBlock* b = MeshCacheAllocData(block.size());
    if (!b) {
        s->status = kMeshSlotFailed;
        return;
    }
    if (!block.empty()) std::memcpy(MemPoolLock(b), block.data(), block.size());
    MemPoolUnlock(b);
    s->block = b;
    s->length = static_cast<std::uint32_t>(block.size());
    s->status = kMeshSlotLoaded;
}

int Map() {
    static const int id = [] {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "FuzzMeshDraw";
        plat::RegisterClass(wc);
        plat::HWND w = plat::CreateWindow("FuzzMeshDraw", "", plat::WS_VISIBLE, 0, 0, 96, 72,
                                          nullptr, nullptr);
        // The font machinery keeps what it loads for the whole process: loaded here, before the
        // inputs, it is not taken for a leak of the first input that draws a name.
        auto dc = plat::Dc::CreateMemory(plat::Dib::Create(8, 8));
        for (const char* face : {"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E",
                                 "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"}) {
            plat::LogFont lf;
            lf.height = -12;
            std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
            dc->SelectFont(plat::Font::Create(lf));
            dc->TextOut(0, 0, "\x93\x8C\x8B\x9E A1");
        }
        return OVMapSetWindow(w);
    }();
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int id = Map();
    if (id <= 0 || size < 1) return 0;
    g_block.assign(data + 1, data + size);
    MapInstance* inst = MapCurrentInstance();
    // Tokyo station; the first byte picks the scale step and the city-block type.
    inst->view.request.centreX = (5590 * 512 + 343) * 64;
    inst->view.request.centreY = (7540 * 512 + 445) * 64;
    const int steps[] = {4, 7, 9, 11, 13, 15};
    const int step = steps[(data[0] & 0x7F) % 6];
    inst->view.request.scaleStep = step;
    inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
    inst->view.request.blockType = data[0] >> 7;
    inst->view.request.roadType = data[0] & 1;
    DataReleaseSource();
    MeshCacheFree();
    MeshCacheInit();
    DataSetServerLoader(ServeInput);
    DataApplyServerUsed(1);
    OVMapRefresh(id);
    return 0;
}
