// Place readings kept in memory: the reading index and reading data of a prefecture read once
// and looked up by place id, for callers that ask for many readings in one call (the address
// text search's check of its entries). A prefecture's files are read again when they may have
// changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmsrch {

// The reading of `id`, with PlaceIdToReading's answers (0; 1 not in the index; -1), from the
// prefecture's files as kept in memory; when they cannot be kept (missing, too large, no memory)
// the files are read for the one id as PlaceIdToReading reads them.
int KeptPlaceIdToReading(std::string_view id, std::string& out);

// Begins a call that uses the kept readings: each prefecture's files are looked at once more
// (one status call each), the first time the call asks for one of its readings, before readings
// kept before the call are used. Readings kept from files that had not settled when they were
// read, or that are no longer the files they were read from, are dropped and read again.
void BeginKeptReadingUse();

// Ends that call: nothing kept is used again before the next call looks.
void EndKeptReadingUse();

// Makes the readings of `id` current for the call (its prefecture's files looked at, or read):
// true when its readings come from what is kept (or from no file at all), so that what a caller
// derives from them holds as long as KeptReadingsGeneration does not change; false when they are
// read from the files for each lookup.
bool KeptReadingsCurrent(std::string_view id);

// Drops every kept reading (the end of the search).
void ReleaseKeptReadings();

// Changes whenever kept readings are dropped: what a caller derived from them is stale then.
std::uint64_t KeptReadingsGeneration();

// Tests play a file system of coarse times with a clock of their own (nanoseconds since the
// epoch); null restores the wall clock.
using KeptReadingsClock = std::int64_t (*)();
void SetKeptReadingsClock(KeptReadingsClock clock);

}  // namespace qmsrch
