// The HTTP body as a server sends it, read by the server clients' body reader (the code a request
// runs on a real answer): an announced length that may match the bytes, fall short of them,
// exceed them or pass the largest body accepted, handed out in pieces of any size, with a read
// that may fail midway. A read that succeeds must hand on exactly the bytes the length announced,
// as they were sent; one that cannot must fail.
//
// Input: byte 0 how the length is announced, byte 3 its offset; byte 1 the largest piece one
// read hands out (0: as much as there is room for); byte 2 the read that fails (0: none); the
// rest is the body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "srvr/request.h"

namespace {

struct Sender {
    const std::uint8_t* data = nullptr;
    std::size_t left = 0;
    std::uint32_t piece = 0;
    unsigned failAt = 0;
    unsigned reads = 0;
};

bool Send(void* context, std::uint8_t* into, std::uint32_t room, std::uint32_t* got) {
    auto* s = static_cast<Sender*>(context);
    *got = 0;
    if (s->failAt != 0 && ++s->reads == s->failAt) return false;
    std::size_t n = std::min<std::size_t>(room, s->left);
    if (s->piece != 0) n = std::min<std::size_t>(n, s->piece);
    std::memcpy(into, s->data, n);
    s->data += n;
    s->left -= n;
    *got = static_cast<std::uint32_t>(n);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t* body = data + 4;
    const std::uint32_t sent = static_cast<std::uint32_t>(size - 4);
    std::uint32_t length = sent;
    switch (data[0] % 4) {
        case 1: length = (sent + data[3]) % (sent + 40); break;  // shorter or longer
        case 2: length = sent + data[3]; break;                   // longer unless offset 0
        case 3: length = kSrvrMaxBody - 128 + data[3]; break;     // around the largest body
        default: break;
    }
    Sender sender{body, sent, data[1], data[2]};
    std::unique_ptr<std::uint8_t[]> out;
    const std::int32_t result = SrvrReadBody(length, &Send, &sender, &out);

    if (result == kSrvrSuccess) {
        if (!out || length > sent || std::memcmp(out.get(), body, length) != 0) std::abort();
    } else {
        if (out) std::abort();
        // Every byte there and no failed read: the body must arrive.
        if (length <= sent && length <= kSrvrMaxBody && sender.failAt == 0) std::abort();
        if (result != kSrvrNetworkFailure && result != kSrvrNoMemory) std::abort();
    }
    return 0;
}
