// The engine's own copy of a calculation request and its intake: the implementation.
#include "request/request_intake.h"

#include <cstring>

#include "search/avoid_road.h"

namespace rte {

namespace {

// Copies at most `max` characters of a field of `fieldSize` bytes (which need not hold a NUL)
// and terminates the copy.
void CopyField(char* dst, const char* field, std::size_t fieldSize, std::size_t max) {
    std::size_t n = 0;
    while (n < fieldSize && n < max && field[n] != '\0') ++n;
    std::memcpy(dst, field, n);
    dst[n] = '\0';
}

}  // namespace

void IntakeRequest(RteCalcRequest& request, RteInternalRequest& internal, std::string& avoidText) {
    std::memset(&internal, 0, sizeof internal);
    avoidText.clear();

    CopyField(internal.dataPath, request.dataPath, sizeof request.dataPath, kDataPathMax);

    // Each text loses its first character, the hemisphere letter, whatever it is.
    for (int i = 0; i < kRteRequestPoints; ++i) {
        const RteCalcPointSlot& slot = request.points[i];
        CopyField(internal.points[i].longitude, slot.x + 1, sizeof slot.x - 1, kPointTextMax);
        CopyField(internal.points[i].latitude, slot.y + 1, sizeof slot.y - 1, kPointTextMax);
    }

    internal.directionEffective = request.directionEffective;
    internal.direction = InternalDirection(request.direction);
    internal.ferryUse = request.ferryUse;
    internal.turnWeightingOff = 1;

    if (request.avoidRoad) {
        char path[kAvoidPathMax + 1];
        CopyField(path, request.avoidRoadFile, sizeof request.avoidRoadFile, kAvoidPathMax);
        if (!ReadAvoidRoadFile(path, avoidText)) {
            request.avoidRoad = 0;
            avoidText.clear();
        }
    }
    internal.avoidRoad = request.avoidRoad;

    internal.timeKind = 1;  // arrival: the search seeds from the goal side
    internal.startRoad = request.startRoad;
    internal.goalRoad = request.goalRoad;
    internal.tollRoadUse = request.tollRoadUse;
    internal.classWeightingOff = request.classWeightingOff;
    internal.narrowWay = request.narrowWay;
    internal.distancePriority = request.distancePriority;
}

}  // namespace rte
