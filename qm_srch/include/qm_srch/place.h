// The place exports of the place-name and address search (libqm_srch.so): the place dictionary
// and its 11-character place ids, the word search over place names (nlists), place readings,
// the place under a point, outlines, centres and bearing records.
//
// Texts are Shift-JIS (code page 932), NUL-terminated. Every block these functions return is
// freed with VandelBearFree (also named VandelCharFree and VandelPolygonFree); nlists are
// freed with nlist_free. All calls must come from one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef QMSRCH_EXPORT
#define QMSRCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// One distinct full place name of a search result with the dictionary lines that bear it.
struct NlistNode {
    char* name;           // the full name, owned by the node
    std::int32_t unused;  // 0
    double first;         // the prefecture list's two numbers; 0 for search results
    double second;
    int* lines;       // 0-based dictionary line numbers, ended by -1, owned by the node
    NlistNode* next;  // null at the end of the list
};

// A place id with its record number in the reading index (16 bytes); an array of them ends
// with a row whose first byte is 0.
struct PlaceIdRow {
    char id[11];  // not terminated
    char zero;
    std::uint32_t line;
};
static_assert(sizeof(PlaceIdRow) == 16);

// An outline vertex in 1/10,000 degree.
struct PolygonVertex {
    std::int32_t longitude;
    std::int32_t latitude;
};
static_assert(sizeof(PolygonVertex) == 8);

// Decimal degree texts (21 bytes).
#pragma pack(push, 1)
struct PointText {
    char lon[11];
    char lat[10];
};
static_assert(sizeof(PointText) == 21);

// A place with its centre (1,045 bytes).
struct BearRecord {
    PointText point;
    char name[1024];
};
static_assert(sizeof(BearRecord) == 1045);
#pragma pack(pop)

// The place around a point: name, reading and outline. `points` holds one more entry than
// there are vertices (the last one zero) and is freed before the block.
struct BearPolygonBlock {
    char name[1024];
    char kana[1024];
    PointText* points;
    char unused[2052];
};

// ---- dictionary and place ids ----

// Sets the search data folder (ending with "\" or "/", at most 1,023 characters), reads the
// folder's hex-id flag file once and loads its patch tables. 0; -1 when the folder does not end
// with a separator (it is stored all the same) or is longer than 1,023 characters (not stored).
QMSRCH_EXPORT std::int16_t VandelBearInit(const char* folder);

// The place id of a search result node into `out` (12 bytes). 0; -1 none (`out` empty).
QMSRCH_EXPORT std::int16_t VandelNlist2PlaceID(NlistNode* node, char* out);
// One PlaceIdRow for the node and for every node after it. 0; -1 with `*out` null.
QMSRCH_EXPORT std::int16_t VandelNlist2PlaceIDInfo(NlistNode* node, PlaceIdRow** out);
// The full name of a place id into `out` (1,024 bytes; a longer name is cut on a character
// boundary). 0; 1 not in the dictionary (`out` empty); -1 the id is not 11 characters, or the
// dictionary cannot be read (too large).
QMSRCH_EXPORT std::int16_t VandelPlaceID2PlaceName(const char* id, char* out);
// The id of the level above into `out` (12 bytes). 0; 1 a prefecture ("00000000000"); -1 the
// id is not 11 characters.
QMSRCH_EXPORT std::int16_t VandelPlaceID2HighLevelPlaceID(const char* id, char* out);
// The name of the level above (as VandelPlaceID2PlaceName); -1 also for a prefecture.
QMSRCH_EXPORT std::int16_t VandelPlaceID2HighLevelPlaceName(const char* id, char* out);

// Frees a returned block. 0; -1 for null.
QMSRCH_EXPORT std::int16_t VandelBearFree(void* block);
QMSRCH_EXPORT std::int16_t VandelCharFree(void* block);
QMSRCH_EXPORT std::int16_t VandelPolygonFree(void* block);

// ---- nlists and the word search ----

QMSRCH_EXPORT int nlist_count(NlistNode* list);
QMSRCH_EXPORT void nlist_free(NlistNode* list);
QMSRCH_EXPORT NlistNode* nlist_look(NlistNode* list, int i);
QMSRCH_EXPORT char* nlist_look_name(NlistNode* node);

// The places whose full name contains all `count` words (at most `limit` distinct names).
// 0 (with `*out` null when nothing was found); -1 the dictionary cannot be opened or is too
// large; -2 no memory.
QMSRCH_EXPORT std::int16_t VandelWord2Nlist(int count, const char* const* words, NlistNode** out,
                                            int limit);
// With a null node the 47 prefectures (-1 when their file is missing or damaged); with a node,
// the places one level below its places (0, -1 dictionary too large, -2 no memory).
QMSRCH_EXPORT std::int16_t VandelNlist2Lower(NlistNode* node, NlistNode** out);

// ---- readings ----

// The reading of a place id without single-byte blanks into `out` (1,000 bytes). 0; 1 not in
// the index; -1 a file is missing or damaged, no memory, or the id is not a place id.
QMSRCH_EXPORT std::int16_t VandelPlaceID2PlaceKana(const char* id, char* out);
// The readings of a row list (ended by a zero row), which it updates in place; `*text`
// receives the readings' lines, null when no row matched. 0; -1.
QMSRCH_EXPORT int VandelPlaceID2Info(PlaceIdRow** rows, char** text);

// ---- the place under a point ----

// "longitude latitude" in degrees to the place id of the region holding it (12 bytes). 0; -1
// with `out` empty.
QMSRCH_EXPORT std::int16_t VandelCoor2PlaceID(const char* coordText, char* out);

// ---- outlines, centres and bearing records ----

// " %9.4lf %8.4lf" of the place's centre into `out` (20 bytes). 0; 1 no record; -1.
QMSRCH_EXPORT std::int16_t VandelPlaceID2CenterPoint(const char* id, char* out);
// The outline as one closed path: the vertex count with the array in `*out`; 0 none; -1.
QMSRCH_EXPORT int VandelPlaceID2Polygon(const char* id, PolygonVertex** out);
// The places of a text with their centres: mode 0 the place whose full name is the text (0 or
// 1 record), else every place found (at most 32,767). -1 on failure.
QMSRCH_EXPORT std::int16_t VandelText2Bear(const char* text, BearRecord** out, int mode);
// The place around a point with its reading and outline: the vertex count (0 when it has no
// outline) with the block in `*out`; -1 with `*out` null.
QMSRCH_EXPORT int VandelBear2Polygon(const PointText* point, BearPolygonBlock** out);
