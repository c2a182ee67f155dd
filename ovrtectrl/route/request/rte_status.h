// Internal result codes of the route engine's interface layer.
//
// The exports answer the codes their callers know (-100, -1, 0); the reason behind a failure is
// kept here so that a test or a log can tell one failure from another.
#pragma once

namespace rte {

enum class Status {
    Ok = 0,
    NullArgument,       // a required pointer argument was null
    UnknownResult,      // null, released, or never handed out by this library
    NoRoute,            // route number outside the table, or an empty table entry
    NoPoint,            // index 0 or past the last point / crossing
    BlockTooSmall,      // a header or table does not fit in the block
    BlockTooLarge,      // the block is larger than the engine accepts
    TooManySections,    // more than 11 sections
    BadOffset,          // an offset points outside the block
    BadBaseIndex,       // a shape point uses a base entry past the base table
    BadCrossing,        // more crossing points than entries, or a name block outside
    NoMemory,
    ServerFailed,       // the server library answered a non-zero code
    ServerResultBad,    // the server library answered success without a block
    CalculationFailed,  // the local calculation ended with an error code
};

const char* StatusName(Status s);

// The reason of the most recent failure of an export (Ok after a success). Process-wide, like
// the engine's other state.
void SetLastStatus(Status s);
Status LastStatus();

}  // namespace rte
