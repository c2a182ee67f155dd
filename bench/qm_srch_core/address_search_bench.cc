// The address text search (the Str family's list creation, as a client calls it) over two sets
// of texts: the typed forms of the search tests' address table and texts built by their grammar
// from every house, chome and district of the sample. Each set runs on the sample's search data
// folder and on the same folder whose Tokyo reading index holds 20,000 more records before the
// sample's own (places the dictionary does not hold, so every answer stays the same).
//
// Every iteration searches each text of the set twice, with the check that keeps only places the
// text names and without it, and times both; the case reports the time per text of each
// (check_us, nocheck_us) and their ratio, side by side in one run. The folders are written long
// enough before the first timed search that the readings the check keeps between searches are
// kept, as a host's searches find them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../../qm_srch/tests/textsearch/address_grammar.h"
#include "../../qm_srch/tests/textsearch/typed_forms.h"
#include "datakit/search_folder.h"
#include "datakit/search_scramble.h"
#include "platform/text.h"
#include "qm_srch/lists.h"
#include "qm_srch/search.h"
#include "typed_address.h"

namespace {

constexpr int kExtraReadings = 20000;

std::string MakeFolder(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl + "/";
}

datakit::Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return datakit::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts `records` reading records of places under a city the dictionary does not hold (13100)
// before the sample's Tokyo records.
void EnlargeTokyoReadings(const std::string& folder, int records) {
    const std::string indexPath = folder + "kanaIndex13", dataPath = folder + "kanaData13";
    const datakit::Bytes index = datakit::descrambleBytes(ReadBytes(indexPath));
    const datakit::Bytes data = datakit::descrambleBytes(ReadBytes(dataPath));
    std::string moreIndex, moreData;
    for (int i = 0; i < records; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "13100%03d%03d", 1 + i / 100, i % 100);
        moreIndex += std::string(id) + "\r\n";
        moreData += "ﾄｳｷｮｳﾄ ﾐﾅｼﾞｭｳｼｮ " + std::to_string(i) + "\r\n";
    }
    const std::string sjisData = plat::Sjis(moreData.c_str());
    datakit::Bytes newIndex(moreIndex.begin(), moreIndex.end());
    newIndex.insert(newIndex.end(), index.begin(), index.end());
    datakit::Bytes newData(sjisData.begin(), sjisData.end());
    newData.insert(newData.end(), data.begin(), data.end());
    datakit::writeScrambledFile(indexPath, newIndex);
    datakit::writeScrambledFile(dataPath, newData);
}

struct Folders {
    std::string sample, large;
    Folders() {
        sample = MakeFolder("qmsrch-bench-sample");
        large = MakeFolder("qmsrch-bench-large");
        datakit::buildSearchFolder(sample, datakit::sampleSearchData());
        datakit::buildSearchFolder(large, datakit::sampleSearchData());
        EnlargeTokyoReadings(large, kExtraReadings);
        // Past the 2.1 s in which a file's times may not yet tell a later change.
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    }
    ~Folders() {
        std::error_code ec;
        std::filesystem::remove_all(sample, ec);
        std::filesystem::remove_all(large, ec);
    }
};

const Folders& TheFolders() {
    static const Folders f;
    return f;
}

std::vector<std::string> TypedFormTexts() {
    std::vector<std::string> out;
    for (const typed_forms::Row& row : typed_forms::Rows()) out.push_back(plat::Sjis(row.text.c_str()));
    return out;
}

std::vector<std::string> GeneratedTexts() {
    std::vector<std::string> out;
    for (const auto& g : address_grammar::GenerateTexts(datakit::sampleSearchData(), 86, 2, 4))
        out.push_back(plat::Sjis(g.text.c_str()));
    return out;
}

// Searches every text once; the seconds it took.
double SearchAll(const std::vector<std::string>& texts, bool check) {
    qmsrch::SetNamedEntriesCheck(check);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& t : texts) benchmark::DoNotOptimize(CreateStrSearchAddrList(t.c_str()));
    const auto end = std::chrono::steady_clock::now();
    qmsrch::SetNamedEntriesCheck(true);
    return std::chrono::duration<double>(end - start).count();
}

void Run(benchmark::State& state, bool large, const std::vector<std::string>& texts) {
    const Folders& f = TheFolders();
    if (VandelBearInit((large ? f.large : f.sample).c_str()) != 0) {
        state.SkipWithError("the search data folder did not load");
        return;
    }
    // Once untimed: the dictionary and the kept readings loaded, as a host's earlier searches left them.
    SearchAll(texts, true);
    double withCheck = 0, without = 0;
    for (auto _ : state) {
        const double a = SearchAll(texts, true);
        const double b = SearchAll(texts, false);
        withCheck += a;
        without += b;
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(texts.size()) * static_cast<double>(state.iterations());
    state.counters["texts"] = static_cast<double>(texts.size());
    state.counters["check_us"] = withCheck / n * 1e6;
    state.counters["nocheck_us"] = without / n * 1e6;
    state.counters["ratio"] = without > 0 ? withCheck / without : 0;
    FreeStrSearchAddrList();
    QmsrchEnd();
}

void BM_TypedForms_Sample(benchmark::State& s) { Run(s, false, TypedFormTexts()); }
void BM_TypedForms_LargeReadingIndex(benchmark::State& s) { Run(s, true, TypedFormTexts()); }
void BM_Generated_Sample(benchmark::State& s) { Run(s, false, GeneratedTexts()); }
void BM_Generated_LargeReadingIndex(benchmark::State& s) { Run(s, true, GeneratedTexts()); }

BENCHMARK(BM_TypedForms_Sample)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TypedForms_LargeReadingIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Generated_Sample)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Generated_LargeReadingIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
