// Server calculation, result release and the route server credentials.
#include <cstring>

#include "ovrtectrl.h"
#include "request/rte_status.h"
#include "request/server_link.h"
#include "result/result_reader.h"
#include "result/result_store.h"
#include "toll/toll_access.h"

using namespace rte;

extern "C" {

OVRTE_API int OVRteCalculationServer(RteCalcRequest* request, void** result, std::uint32_t* size,
                                     std::uint32_t* sectionNumber) {
    if (!request || !result || !size) {
        SetLastStatus(Status::NullArgument);
        return kOVRteFailed;
    }
    const ServerApi& server = Server();
    void* buffer = nullptr;
    std::uint32_t bufferSize = 0;
    std::uint32_t sections = 0;
    const int code = server.calculation(request, &buffer, &bufferSize, &sections);
    if (code != 0) {
        SetLastStatus(Status::ServerFailed);
        return code;
    }
    // The server's block is untrusted: it is kept only when every part the accessors and the
    // map engine read lies inside it.
    const Status check = buffer ? CheckResultBlock(static_cast<const std::uint8_t*>(buffer),
                                                   bufferSize)
                                : Status::ServerResultBad;
    if (check != Status::Ok) {
        if (buffer) server.freeResult(buffer);
        SetLastStatus(check);
        return kOVRteFailed;
    }
    void* block = ResultAlloc(bufferSize);
    if (!block) {
        server.freeResult(buffer);
        SetLastStatus(Status::NoMemory);
        return kOVRteFailed;
    }
    std::memcpy(block, buffer, bufferSize);
    server.freeResult(buffer);
    *result = block;
    *size = bufferSize;
    if (sectionNumber) *sectionNumber = sections;
    SetLastStatus(Status::Ok);
    return kOVRteOk;
}

OVRTE_API void OVRteFreeResult(void* result, void* tollRecords) {
    // Only blocks this library handed out are freed; anything else is left alone.
    if (ResultFree(result)) RteTollForgetResult(result);
    ResultFree(tollRecords);
}

OVRTE_API int OVRteSetUserID(const char* userId) { return Server().setUserId(userId); }

OVRTE_API int OVRteSetPassword(const char* password) { return Server().setPassword(password); }

}  // extern "C"
