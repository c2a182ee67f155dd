// The client calculation export: the request taken in, the local calculation run, and the
// packed result, the route summary and the toll records handed to the caller.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "request/result_codes.h"
#include "request/rte_status.h"
#include "result/result_store.h"
#include "toll/toll_access.h"
#include "toll/toll_calc.h"

using namespace rte;

extern "C" {

// Hands a C caller the results of one calculation, with every exit setting the last status. The
// packed result and the toll records go out in two separate blocks from ResultAlloc, while the
// summary is copied into the caller's own array. These outputs are written only once both blocks
// exist; routeDataNo is passed straight to RteCalculate and falls outside that rule.
OVRTE_API int OVRteCalculationClient(RteCalcRequest* request, std::uint32_t* routeDataNo, void** result,
                                     std::uint32_t* size, std::uint32_t* summary, std::uint32_t* tollCount,
                                     void** tollRecords) {
    if (!request || !routeDataNo || !result || !size || !summary || !tollCount || !tollRecords) {
        SetLastStatus(Status::NullArgument);
        return kOVRteFailed;
    }
    try {
        RteInternalRequest internal;
        std::memset(&internal, 0, sizeof internal);
        RteOutputHeader header;
        RouteSummary sum;
        std::memset(&sum, 0, sizeof sum);
        std::string avoidText;
        IntakeRequest(*request, internal, avoidText);
        const int code = RteCalculate(internal, routeDataNo, avoidText.data(), avoidText.size(), &header, &sum);
        // Both 0 and 1 count as success in RteCalculate, so the raw code must not be tested
        // against zero here.
        const int mapped = MapCalcResult(code);
        if (mapped != kOVRteOk) {
            SetLastStatus(Status::CalculationFailed);
            return mapped;
        }
        const std::vector<TollRecord> tolls = RteMergeTollRecords(header.tolls);
        void* block = ResultAlloc(header.packed.size());
        // No toll records is a valid outcome: the pointer stays null and the count 0, which the
        // next test keeps apart from a failed allocation.
        void* tollBlock = tolls.empty() ? nullptr : ResultAlloc(tolls.size() * sizeof(TollRecord));
        if (!block || (!tolls.empty() && !tollBlock)) {
            // Either allocation may have succeeded alone, so both are given back.
            ResultFree(block);
            ResultFree(tollBlock);
            SetLastStatus(Status::NoMemory);
            return kOVRteFailed;
        }
        if (tollBlock) std::memcpy(tollBlock, tolls.data(), tolls.size() * sizeof(TollRecord));
        std::memcpy(block, header.packed.data(), header.packed.size());
        *result = block;
        *size = static_cast<std::uint32_t>(header.packed.size());
        // Copies 37 words (148 bytes), so the caller's array must hold at least that many.
        std::memcpy(summary, sum.words, sizeof sum.words);
        *tollCount = static_cast<std::uint32_t>(tolls.size());
        *tollRecords = tollBlock;
        RteTollKeepResult(block, tolls.size(), RteTollUnpriced(header.tolls, tolls.size()));
        SetLastStatus(Status::Ok);
        return kOVRteOk;
    } catch (...) {
        // No exception may cross the C boundary; whatever its type, it is reported as NoMemory.
        SetLastStatus(Status::NoMemory);
        return kOVRteFailed;
    }
}

}  // extern "C"
