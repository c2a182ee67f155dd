// A small hand-written place dictionary (dname.txt and dcode.txt, scrambled) for the dictionary
// and word search tests, in a temporary search data folder. Names are ASCII pairs, so that
// every level's part starts at an even byte as double-byte names do.
//
//  line  name  code line       full name     place id
//   0    0AA   013000000000    AA            13000000000
//   1    1BB   1101000000      AABB          13101000000
//   2    2CC   2001000         AABBCC        13101001000
//   3    3DD   3001            AABBCCDD      13101001001
//   4    3DD   3002            AABBCCDD      13101001002   (same full name as line 3)
//   5    2CC   2003000!        AABBCC        13101003000!  (same name, secondary code)
//   6    3FF   3001            AABBCCFF      13101003001
//   7    2EE   2002000         AABBEE        13101002000
//   8    0XX   014000000000    XX            14000000000
//   9    1YY   1201000000      XXYY          14201000000
//  10    9ZZ   9000            refused: level digit 9
//  11    3QQ   3005            refused: level 3 under a city
//  12    1WW   1202000000      XXWW          14202000000
//  13    2 + 1,100 x "L"       refused: too long
//  14    1VV   1203000000      never seen: the file's last line has no LF
#pragma once

#include <string>

#include "../address/ash_fixture.h"
#include "datakit/search_scramble.h"
#include "dict_cache.h"
#include "nlist.h"
#include "qm_srch/place.h"
#include "qm_srch/search.h"

inline std::string FixtureNames() {
    return "0AA\n1BB\n2CC\n3DD\n3DD\n2CC\n3FF\n2EE\n0XX\n1YY\n9ZZ\n3QQ\n1WW\n2" +
           std::string(1100, 'L') + "\n1VV";
}
inline std::string FixtureCodes() {
    return "013000000000\n1101000000\n2001000\n3001\n3002\n2003000!\n3001\n2002000\n014000000000\n"
           "1201000000\n9000\n3005\n1202000000\n2999000\n1203000000";
}

// A search data folder holding the fixture dictionary (or the texts given).
class DictFolder : public AshFolder {
public:
    explicit DictFolder(const std::string& names = FixtureNames(),
                        const std::string& codes = FixtureCodes()) {
        WriteDictionary(names, codes);
        Use();
    }
    ~DictFolder() { QmsrchEnd(); }
    void WriteDictionary(const std::string& names, const std::string& codes) const {
        datakit::writeScrambledFile(path("dname.txt"), names);
        datakit::writeScrambledFile(path("dcode.txt"), codes);
    }
};

// An nlist node made by hand (freed with nlist_free).
inline NlistNode* HandNode(const char* name, std::initializer_list<int> lines) {
    NlistNode* node = nullptr;
    for (const int line : lines) node = qmsrch::NlistAddLine(node, name, line);
    return node;
}
