// The route engine's error record: the first error of a calculation.
//
// Every step of the search reports a failure by recording a code here; the first code of a
// calculation is kept and later ones are ignored until the record is reset at the start of the
// next calculation. The two diagnostic values of a call are for tracing only and are not kept.
#pragma once

#include <cstdint>
#include <string>

namespace rte {

// Codes recorded by the data store, the network data slots and the search.
inline constexpr std::uint16_t kErrWorkNoMemory = 32031;    // no memory for a work buffer
inline constexpr std::uint16_t kErrBlockAbsent = 32036;     // optional block not loaded (never recorded)
inline constexpr std::uint16_t kErrNoSizeRule = 32037;      // data kind without a size rule
inline constexpr std::uint16_t kErrWorkSlotFree = 32040;    // freeing a slot that is not a busy work slot
inline constexpr std::uint16_t kErrNoFreeSlot = 32041;      // every mesh slot is taken
inline constexpr std::uint16_t kErrSlotUnusable = 32043;    // a slot's data cannot be handed out
inline constexpr std::uint16_t kErrUnknownKind = 32051;     // data kind without a class
inline constexpr std::uint16_t kErrBlockMissing = 32052;    // block not loaded
inline constexpr std::uint16_t kErrSlotNotBusy = 32053;     // work slot not in use
inline constexpr std::uint16_t kErrSlotNumber = 32054;      // slot number of 412 or more
inline constexpr std::uint16_t kErrNotRunning = 32063;     // no calculation is running
inline constexpr std::uint16_t kErrEndUnreachable = 32080;  // the end link cannot be entered
inline constexpr std::uint16_t kErrStartUnleavable = 32081; // the start link cannot be left
inline constexpr std::uint16_t kErrTooManyConnections = 32082; // a link with more than 20 connections
inline constexpr std::uint16_t kErrQueueEntryMissing = 32083;  // a queued link is not in its bucket
inline constexpr std::uint16_t kErrQueueFull = 32084;          // the bucket queue has no free entry
inline constexpr std::uint16_t kErrSearchSlot = 32085;         // a mesh slot out of range for the search
inline constexpr std::uint16_t kErrRouteTooLong = 32091;       // the route link string is full
inline constexpr std::uint16_t kErrTooManySections = 32093;    // eleven sections are stored
inline constexpr std::uint16_t kErrTooManyGroups = 32096;   // the mesh groups do not fit

// Records `code` unless a code is already recorded. For 32080 and 32081 it also hands the
// message line with the record's section number (CP932, ending in a line feed) to the engine's
// log hook; without a hook the line is dropped. Nothing goes to the host's standard output.
void RteSetError(std::uint16_t code, std::uint32_t a = 0, std::uint32_t b = 0);
// The engine's log hook; null removes it.
using RteErrorLogHook = void (*)(const std::string& line);
void RteSetErrorLog(RteErrorLogHook hook);
// Clears the code and the first-error flag.
void RteResetError();
// The recorded code, 0 for none.
std::uint16_t RteGetError();
// The section number that the messages print.
void RteSetErrorSection(std::uint16_t section);

}  // namespace rte
