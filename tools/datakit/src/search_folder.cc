// The sample search data (real prefectures, cities, wards, districts and addresses) and the
// builder of a search data folder from it.
#include "datakit/search_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "datakit/search_outline.h"
#include "datakit/search_reading.h"
#include "datakit/search_scramble.h"
#include "platform/text.h"

namespace datakit {

namespace {

// Generates a small, self-consistent data set from constant tables and turns such a set into the
// files of a search folder. makeSample loads and sorts the places, spreads addresses around them,
// then lets addTexts and addShapes derive names, readings, regions and outlines; sampleSearchData
// keeps the one result for the whole run. buildSearchFolder reads a data set without changing it,
// first writing the files for the whole country, then those of one prefecture after another, and
// last the region index gathered on the way. Many steps rely on the places being in ID order,
// where a parent precedes what lies below it.
struct PlaceRow {
    const char* id;
    const char* name;
    const char* reading;
    double lon, lat;
};

// Prefectures (JIS X 0401) at their prefectural offices, cities and wards (JIS X 0402, without
// the check digit) at their offices, then districts and blocks (chome).
constexpr PlaceRow kPlaces[] = {
    {"01000000000", "北海道", "ホッカイドウ", 141.3469, 43.0642},
    {"02000000000", "青森県", "アオモリケン", 140.7400, 40.8244},
    {"03000000000", "岩手県", "イワテケン", 141.1527, 39.7036},
    {"04000000000", "宮城県", "ミヤギケン", 140.8719, 38.2689},
    {"05000000000", "秋田県", "アキタケン", 140.1024, 39.7186},
    {"06000000000", "山形県", "ヤマガタケン", 140.3633, 38.2404},
    {"07000000000", "福島県", "フクシマケン", 140.4678, 37.7503},
    {"08000000000", "茨城県", "イバラキケン", 140.4468, 36.3418},
    {"09000000000", "栃木県", "トチギケン", 139.8836, 36.5657},
    {"10000000000", "群馬県", "グンマケン", 139.0608, 36.3911},
    {"11000000000", "埼玉県", "サイタマケン", 139.6489, 35.8570},
    {"12000000000", "千葉県", "チバケン", 140.1233, 35.6050},
    {"13000000000", "東京都", "トウキョウト", 139.6917, 35.6895},
    {"14000000000", "神奈川県", "カナガワケン", 139.6425, 35.4478},
    {"15000000000", "新潟県", "ニイガタケン", 139.0236, 37.9026},
    {"16000000000", "富山県", "トヤマケン", 137.2113, 36.6953},
    {"17000000000", "石川県", "イシカワケン", 136.6256, 36.5947},
    {"18000000000", "福井県", "フクイケン", 136.2219, 36.0652},
    {"19000000000", "山梨県", "ヤマナシケン", 138.5684, 35.6642},
    {"20000000000", "長野県", "ナガノケン", 138.1810, 36.6513},
    {"21000000000", "岐阜県", "ギフケン", 136.7223, 35.3912},
    {"22000000000", "静岡県", "シズオカケン", 138.3831, 34.9769},
    {"23000000000", "愛知県", "アイチケン", 136.9066, 35.1802},
    {"24000000000", "三重県", "ミエケン", 136.5086, 34.7303},
    {"25000000000", "滋賀県", "シガケン", 135.8686, 35.0045},
    {"26000000000", "京都府", "キョウトフ", 135.7556, 35.0212},
    {"27000000000", "大阪府", "オオサカフ", 135.5200, 34.6863},
    {"28000000000", "兵庫県", "ヒョウゴケン", 135.1830, 34.6913},
    {"29000000000", "奈良県", "ナラケン", 135.8328, 34.6851},
    {"30000000000", "和歌山県", "ワカヤマケン", 135.1675, 34.2260},
    {"31000000000", "鳥取県", "トットリケン", 134.2383, 35.5039},
    {"32000000000", "島根県", "シマネケン", 133.0505, 35.4723},
    {"33000000000", "岡山県", "オカヤマケン", 133.9350, 34.6618},
    {"34000000000", "広島県", "ヒロシマケン", 132.4594, 34.3966},
    {"35000000000", "山口県", "ヤマグチケン", 131.4714, 34.1859},
    {"36000000000", "徳島県", "トクシマケン", 134.5594, 34.0658},
    {"37000000000", "香川県", "カガワケン", 134.0434, 34.3401},
    {"38000000000", "愛媛県", "エヒメケン", 132.7657, 33.8416},
    {"39000000000", "高知県", "コウチケン", 133.5311, 33.5597},
    {"40000000000", "福岡県", "フクオカケン", 130.4181, 33.6064},
    {"41000000000", "佐賀県", "サガケン", 130.2988, 33.2494},
    {"42000000000", "長崎県", "ナガサキケン", 129.8737, 32.7448},
    {"43000000000", "熊本県", "クマモトケン", 130.7417, 32.7898},
    {"44000000000", "大分県", "オオイタケン", 131.6126, 33.2382},
    {"45000000000", "宮崎県", "ミヤザキケン", 131.4239, 31.9111},
    {"46000000000", "鹿児島県", "カゴシマケン", 130.5581, 31.5602},
    {"47000000000", "沖縄県", "オキナワケン", 127.6809, 26.2124},

    // Hokkaido: Sapporo.
    {"01100000000", "札幌市", "サッポロシ", 141.3544, 43.0621},
    {"01101000000", "中央区", "チュウオウク", 141.3539, 43.0554},
    // Tokyo: the 23 special wards, Hachioji, Tachikawa.
    {"13101000000", "千代田区", "チヨダク", 139.7536, 35.6940},
    {"13102000000", "中央区", "チュウオウク", 139.7720, 35.6706},
    {"13103000000", "港区", "ミナトク", 139.7516, 35.6581},
    {"13104000000", "新宿区", "シンジュクク", 139.7036, 35.6938},
    {"13105000000", "文京区", "ブンキョウク", 139.7522, 35.7081},
    {"13106000000", "台東区", "タイトウク", 139.7800, 35.7126},
    {"13107000000", "墨田区", "スミダク", 139.8016, 35.7107},
    {"13108000000", "江東区", "コウトウク", 139.8171, 35.6729},
    {"13109000000", "品川区", "シナガワク", 139.7302, 35.6092},
    {"13110000000", "目黒区", "メグロク", 139.6982, 35.6415},
    {"13111000000", "大田区", "オオタク", 139.7160, 35.5613},
    {"13112000000", "世田谷区", "セタガヤク", 139.6533, 35.6465},
    {"13113000000", "渋谷区", "シブヤク", 139.6977, 35.6640},
    {"13114000000", "中野区", "ナカノク", 139.6638, 35.7074},
    {"13115000000", "杉並区", "スギナミク", 139.6365, 35.6994},
    {"13116000000", "豊島区", "トシマク", 139.7160, 35.7262},
    {"13117000000", "北区", "キタク", 139.7337, 35.7528},
    {"13118000000", "荒川区", "アラカワク", 139.7834, 35.7361},
    {"13119000000", "板橋区", "イタバシク", 139.7094, 35.7512},
    {"13120000000", "練馬区", "ネリマク", 139.6517, 35.7356},
    {"13121000000", "足立区", "アダチク", 139.8046, 35.7750},
    {"13122000000", "葛飾区", "カツシカク", 139.8471, 35.7436},
    {"13123000000", "江戸川区", "エドガワク", 139.8684, 35.7067},
    {"13201000000", "八王子市", "ハチオウジシ", 139.3160, 35.6664},
    {"13202000000", "立川市", "タチカワシ", 139.4077, 35.7139},
    // Kanagawa: Yokohama and its 18 wards, Kawasaki.
    {"14100000000", "横浜市", "ヨコハマシ", 139.6380, 35.4437},
    {"14101000000", "鶴見区", "ツルミク", 139.6760, 35.5081},
    {"14102000000", "神奈川区", "カナガワク", 139.6206, 35.4766},
    {"14103000000", "西区", "ニシク", 139.6169, 35.4537},
    {"14104000000", "中区", "ナカク", 139.6425, 35.4444},
    {"14105000000", "南区", "ミナミク", 139.6094, 35.4310},
    {"14106000000", "保土ケ谷区", "ホドガヤク", 139.5961, 35.4604},
    {"14107000000", "磯子区", "イソゴク", 139.6182, 35.4024},
    {"14108000000", "金沢区", "カナザワク", 139.6212, 35.3374},
    {"14109000000", "港北区", "コウホクク", 139.6175, 35.5193},
    {"14110000000", "戸塚区", "トツカク", 139.5340, 35.3959},
    {"14111000000", "港南区", "コウナンク", 139.5914, 35.3912},
    {"14112000000", "旭区", "アサヒク", 139.5449, 35.4748},
    {"14113000000", "緑区", "ミドリク", 139.5370, 35.5127},
    {"14114000000", "瀬谷区", "セヤク", 139.4988, 35.4660},
    {"14115000000", "栄区", "サカエク", 139.5540, 35.3646},
    {"14116000000", "泉区", "イズミク", 139.5146, 35.4183},
    {"14117000000", "青葉区", "アオバク", 139.5372, 35.5527},
    {"14118000000", "都筑区", "ツヅキク", 139.5708, 35.5451},
    {"14130000000", "川崎市", "カワサキシ", 139.7029, 35.5308},
    {"14131000000", "川崎区", "カワサキク", 139.7029, 35.5308},
    // Aichi: Nagoya.
    {"23100000000", "名古屋市", "ナゴヤシ", 136.9066, 35.1815},
    {"23106000000", "中区", "ナカク", 136.9100, 35.1681},
    // Kyoto.
    {"26100000000", "京都市", "キョウトシ", 135.7681, 35.0116},
    {"26104000000", "中京区", "ナカギョウク", 135.7508, 35.0106},
    // Osaka.
    {"27100000000", "大阪市", "オオサカシ", 135.5023, 34.6937},
    {"27127000000", "北区", "キタク", 135.5104, 34.7055},
    {"27128000000", "中央区", "チュウオウク", 135.5101, 34.6813},
    // Hyogo: Kobe.
    {"28100000000", "神戸市", "コウベシ", 135.1955, 34.6901},
    {"28110000000", "中央区", "チュウオウク", 135.1955, 34.6951},
    // Fukuoka.
    {"40130000000", "福岡市", "フクオカシ", 130.4017, 33.5902},
    {"40133000000", "中央区", "チュウオウク", 130.3927, 33.5892},
    // Okinawa: Naha.
    {"47201000000", "那覇市", "ナハシ", 127.6792, 26.2125},

    // Districts and blocks.
    {"13101001000", "千代田", "チヨダ", 139.7528, 35.6852},
    {"13101004000", "丸の内", "マルノウチ", 139.7649, 35.6800},
    {"13101004001", "一丁目", "イッチョウメ", 139.7665, 35.6815},
    {"13101004002", "二丁目", "ニチョウメ", 139.7640, 35.6797},
    {"13101004003", "三丁目", "サンチョウメ", 139.7632, 35.6765},
    {"13101005000", "大手町", "オオテマチ", 139.7655, 35.6868},
    {"13101005001", "一丁目", "イッチョウメ", 139.7640, 35.6875},
    {"13101005002", "二丁目", "ニチョウメ", 139.7680, 35.6860},
    {"13101009000", "霞が関", "カスミガセキ", 139.7508, 35.6738},
    {"13101009001", "一丁目", "イッチョウメ", 139.7530, 35.6745},
    {"13101009002", "二丁目", "ニチョウメ", 139.7500, 35.6737},
    {"13101009003", "三丁目", "サンチョウメ", 139.7485, 35.6730},
    {"13101014000", "永田町", "ナガタチョウ", 139.7436, 35.6750},
    {"13101014001", "一丁目", "イッチョウメ", 139.7450, 35.6759},
    {"13101014002", "二丁目", "ニチョウメ", 139.7414, 35.6735},
    {"13102007000", "銀座", "ギンザ", 139.7670, 35.6712},
    {"13102007004", "四丁目", "ヨンチョウメ", 139.7650, 35.6717},
    {"13104017000", "西新宿", "ニシシンジュク", 139.6920, 35.6900},
    {"13104017002", "二丁目", "ニチョウメ", 139.6917, 35.6895},
    {"13201035000", "元本郷町", "モトホンゴウチョウ", 139.3165, 35.6668},
    {"13201035003", "三丁目", "サンチョウメ", 139.3160, 35.6664},
    {"13202012000", "泉町", "イズミチョウ", 139.4077, 35.7139},
    {"14103019000", "みなとみらい", "ミナトミライ", 139.6320, 35.4570},
    {"14103019002", "二丁目", "ニチョウメ", 139.6315, 35.4547},
    {"14104023000", "日本大通", "ニホンオオドオリ", 139.6425, 35.4478},
    {"14104041000", "本町", "ホンチョウ", 139.6360, 35.4500},
    {"14104041006", "六丁目", "ロクチョウメ", 139.6330, 35.4513},
    {"27128005000", "大阪城", "オオサカジョウ", 135.5262, 34.6873},
};

// A second dictionary line of 大手町 under another district code.
const SecondaryCode kSecondary[] = {{"13101005000", "13101006000"}};
// 霞が関 is divided into chome: only its blocks have reading records.
const char* const kWithoutReadingRecord[] = {"13101009000"};

// Banchi of a place; each banchi gets go 1 .. 1 + banchi % 4, spread around the place.
struct BanchiRow {
    // Must name a row of kPlaces, since makeSample throws for an unknown place. It may be a
    // district without blocks, such as 13101001000.
    const char* id;
    // The list does not own its numbers; they live as long as the table because the braces stand
    // in the table's own initializer.
    std::initializer_list<int> banchi;
};

const BanchiRow kBanchi[] = {
    {"13101001000", {1, 2, 3}},
    {"13101004001", {1, 2, 3, 4, 5, 6, 8, 9, 10, 12}},
    {"13101004002", {1, 2, 3, 4, 6, 7}},
    {"13101004003", {1, 2, 3, 4, 5}},
    {"13101005001", {1, 2, 3, 4, 5, 6, 7, 9}},
    {"13101005002", {1, 2, 3, 6}},
    {"13101009001", {1, 2, 3, 4}},
    {"13101009002", {1, 2, 3, 5}},
    {"13101009003", {1, 2, 3, 4, 5, 7}},
    {"13101014001", {3, 7}},
    {"13101014002", {1, 2, 3, 4, 5}},
    {"13102007004", {1, 2, 3, 4, 5, 6, 7, 8, 10}},
    {"13104017002", {1, 2, 3, 4, 8}},
    {"13201035003", {10, 24}},
    {"13202012000", {1156}},
    {"14103019002", {1, 2, 3}},
    {"14104023000", {1, 3, 11}},
    {"14104041006", {45, 50, 52}},
    {"27128005000", {1, 2, 3}},
};

// Real addresses at their real positions (replacing the spread position where one exists).
struct LandmarkRow {
    const char* id;
    // A go of 0 stands for an address without go. The generated numbers start at 1, so such a row
    // is added as a new address instead of moving an existing one.
    int banchi, go;
    double lon, lat;
};

constexpr LandmarkRow kLandmarks[] = {
    {"13101001000", 1, 1, 139.7528, 35.6852},    // the Imperial Palace
    {"13101004001", 9, 1, 139.7671, 35.6812},    // Tokyo station
    {"13101004002", 7, 2, 139.7645, 35.6798},
    {"13101004003", 5, 1, 139.7640, 35.6768},
    {"13101009002", 2, 1, 139.7500, 35.6737},
    {"13101009003", 1, 1, 139.7485, 35.6733},
    {"13101014001", 7, 1, 139.7450, 35.6759},    // the Diet building
    {"13101014002", 3, 1, 139.7414, 35.6735},
    {"13102007004", 6, 16, 139.7650, 35.6717},
    {"13104017002", 8, 1, 139.6917, 35.6895},    // the Tokyo metropolitan government
    {"13201035003", 24, 1, 139.3160, 35.6664},   // Hachioji city hall
    {"13202012000", 1156, 9, 139.4077, 35.7139}, // Tachikawa city hall
    {"14103019002", 2, 1, 139.6315, 35.4547},
    {"14104023000", 1, 0, 139.6425, 35.4478},    // the Kanagawa prefectural office (no go)
    {"14104041006", 50, 10, 139.6330, 35.4513},  // Yokohama city hall
    {"27128005000", 1, 1, 135.5262, 34.6873},    // Osaka castle
};

// Tests the finest group first, because a block also has non-zero district and city groups.
// 13101004001 ends in 001 and is a Block; 13101004000 falls through to District.
PlaceLevel levelOf(std::string_view id) {
    if (id.substr(8, 3) != "000") return PlaceLevel::Block;
    if (id.substr(5, 3) != "000") return PlaceLevel::District;
    if (id.substr(2, 3) != "000") return PlaceLevel::City;
    return PlaceLevel::Prefecture;
}


// The copy supplies the terminating null that atoi needs and a string_view lacks. Leading zeros
// are harmless: "004" gives 4.
int groupValue(std::string_view g) { return std::atoi(std::string(g).c_str()); }

// A designated city: a city group 100..199 whose place is named "...市"; its wards follow it.
bool isDesignatedCity(const SearchPlace& p) {
    // The number alone is not enough: wards such as 14104 also lie in 100..199, and the ending of
    // the name tells them from their city.
    const int city = groupValue(std::string_view(p.placeId).substr(2, 3));
    return p.level == PlaceLevel::City && city >= 100 && city < 200 && p.nameUtf8.ends_with("市");
}

// The designated city a ward belongs to: the designated city of the same prefecture with the
// largest city group below the ward's.
const SearchPlace* wardCityOf(const SearchData& d, const SearchPlace& p) {
    // Places that are not cities, and the designated cities themselves, have no such parent.
    if (p.level != PlaceLevel::City || isDesignatedCity(p)) return nullptr;
    const int city = groupValue(std::string_view(p.placeId).substr(2, 3));
    const SearchPlace* best = nullptr;
    // The prefix is a temporary string, which is fine here because under returns a vector of its
    // own and keeps no view of it.
    for (const auto* c : d.under(p.placeId.substr(0, 2))) {
        const int code = groupValue(std::string_view(c->placeId).substr(2, 3));
        // The last match wins, which is the largest number only because the places are sorted by
        // ID. Ward 14131 passes 14100 and then 14130 and ends at 川崎市, while 14118 stops at 横浜市.
        // The wards of Tokyo find no match and get null.
        if (isDesignatedCity(*c) && code < city) best = c;
    }
    return best;
}

std::string fullWidthDigits(int n) {
    std::string utf8;
    // A full-width digit takes three bytes in UTF-8, so digit 2 starts at byte 6 of the table.
    for (char c : std::to_string(n)) utf8 += std::string("０１２３４５６７８９").substr((c - '0') * 3, 3);
    return utf8;
}

// The ancestors of a place by its ID, from the prefecture down (the place itself excluded).
std::vector<const SearchPlace*> ancestorsOf(const SearchData& d, const SearchPlace& p) {
    std::vector<const SearchPlace*> out;
    const std::string& id = p.placeId;
    const int level = static_cast<int>(p.level);
    // Fills the lower groups with zeros: 13101004001 gives 13000000000, 13101000000 and
    // 13101004000.
    const std::string ids[3] = {id.substr(0, 2) + "000000000", id.substr(0, 5) + "000000",
                                id.substr(0, 8) + "000"};
    // The numeric value of the level equals the number of ancestors, so a prefecture yields an
    // empty list. A ward's designated city is not among them, because the two differ within the
    // city group.
    for (int l = 0; l < level; ++l) {
        const SearchPlace* a = d.find(ids[l]);
        // A gap in the tables is a mistake in the program's own data, hence logic_error and not
        // invalid_argument.
        if (!a) throw std::logic_error("sample place without its parent: " + id);
        out.push_back(a);
    }
    return out;
}

// Dictionary names and readings: wards carry their city's name, chome blocks are numbered.
void addTexts(SearchData& d) {
    for (auto& p : d.places) {
        // Works on copies, because wardCityOf still reads the original names when later places are
        // handled.
        std::string nameUtf8 = p.nameUtf8, readingUtf8 = p.readingUtf8;
        if (const SearchPlace* city = wardCityOf(d, p)) {
            // 中区 (14104) becomes 横浜市中区. Without the prefix the city would be missing from the full
            // name too, as ancestorsOf goes straight from the ward to the prefecture.
            nameUtf8 = city->nameUtf8 + nameUtf8;
            readingUtf8 = city->readingUtf8 + readingUtf8;
        }
        const int block = groupValue(std::string_view(p.placeId).substr(8, 3));
        const bool chome = p.level == PlaceLevel::Block && p.nameUtf8.ends_with("丁目");
        // The number comes from the ID, not from the kanji: 六丁目 with block group 006 becomes ６丁目.
        if (chome) nameUtf8 = fullWidthDigits(block) + "丁目";
        p.dictName = plat::Sjis(nameUtf8);
        p.kanaText = chome ? std::to_string(block) + halfWidthKatakana("チョウメ", true)
                           : halfWidthKatakana(readingUtf8, true);
        // A block gets its full reading in the second pass, from its parent's reading and its
        // number.
        p.fullReading = p.level == PlaceLevel::Block ? "" : halfWidthKatakana(readingUtf8);
    }
    // Full names and readings from the ancestors (in ID order a parent comes before its places).
    for (auto& p : d.places) {
        // Ancestors have their final fullReading by now, since they come earlier in the list.
        // Taking the places in another order would join unfinished readings.
        const auto up = ancestorsOf(d, p);
        p.fullName.clear();
        // Uses the dictionary names, so 13101004001 reads 東京都千代田区丸の内１丁目.
        for (const auto* a : up) p.fullName += a->dictName;
        p.fullName += p.dictName;
        if (p.level == PlaceLevel::Block) {
            // The block number follows the parent's reading without a space, whereas the levels
            // above are separated by one. A block has three ancestors, so up is not empty here.
            p.fullReading = up.back()->fullReading +
                            std::to_string(groupValue(std::string_view(p.placeId).substr(8, 3)));
        } else if (!up.empty()) {
            p.fullReading = up.back()->fullReading + " " + p.fullReading;
        }
    }
}

// ---- shapes ----------------------------------------------------------------------------------

constexpr std::int32_t kMaxHalfSide = 100;       // 0.01 degree
// Added on all four sides of the box around the regions below a place, so that the outline
// encloses them with room to spare.
constexpr std::int32_t kOutlineMargin = 10;      // 0.001 degree
// Half the side of the square given to a place with no region below it, such as a prefecture that
// is listed without cities.
constexpr std::int32_t kLonePrefectureHalf = 500;  // 0.05 degree

// Two opposite corners, lo with the smaller and hi with the larger coordinates; distanceToBox
// depends on that order.
struct Box {
    GridPoint lo, hi;
};

// The larger of the two axis distances, which is the right measure for upright squares: squares of
// half side h around two points stay apart when this distance exceeds 2h.
std::int32_t chebyshev(GridPoint a, GridPoint b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The Chebyshev distance from a point to a box (0 inside it).
std::int32_t distanceToBox(GridPoint p, const Box& b) {
    // At most one of the outer terms is positive; the 0 covers a coordinate between the two edges.
    // For edges 10 and 20, x = 7 gives 3, x = 15 gives 0 and x = 24 gives 4.
    const std::int32_t dx = std::max({b.lo.x - p.x, 0, p.x - b.hi.x});
    const std::int32_t dy = std::max({b.lo.y - p.y, 0, p.y - b.hi.y});
    return std::max(dx, dy);
}

Box boxOf(const std::vector<RegionPolygon>& polys) {
    // regionRecordBox wants a whole record, so the polygons travel in a temporary one with no
    // number set.
    RegionRecord r;
    r.polygons = polys;
    Box b;
    regionRecordBox(r, &b.lo, &b.hi);
    return b;
}

// A ring starting at (x0, y) and running along y to x1 first, then to the other side at y2.
Ring ringFromEdge(std::int32_t x0, std::int32_t x1, std::int32_t y, std::int32_t y2) {
    return {{x0, y}, {x1, y}, {x1, y2}, {x0, y2}, {x0, y}};
}

// The hand-made regions: Naha with the tidal flat as a hole, and 大手町 1 and 2 on both sides
// of one border.
std::map<std::string, std::vector<RegionPolygon>> fixedRegions() {
    std::map<std::string, std::vector<RegionPolygon>> m;
    // Grid units are 0.0001 degree, so 1276500 is 127.65 degrees east. The second rectangle lies
    // inside the first and becomes its hole.
    m["47201000000"] = {{rectangleRing(1276500, 261800, 1277200, 262400),
                         {rectangleRing(1276780, 261900, 1276940, 262040)}}};
    m["13101005001"] = {{ringFromEdge(1397615, 1397700, 356867, 356895), {}}};
    // Runs the shared edge at y = 356867 backwards and then turns to the lower side. The two rings
    // therefore meet exactly on the border, and both go round counterclockwise.
    m["13101005002"] = {{ringFromEdge(1397700, 1397615, 356867, 356840), {}}};
    return m;
}

// 丸の内一丁目 inside its square of half side h: a western polygon with a courtyard and an
// eastern strip beyond a street.
std::vector<RegionPolygon> marunouchiShape(GridPoint c, std::int32_t h) {
    // The shape reaches 11 units from the centre in all four directions, so a smaller square would
    // let it spill over towards its neighbours.
    if (h < 11) throw std::logic_error("sample square of 丸の内一丁目 too small");
    // The western part spans x from -11 to 4 and the strip from 6 to 11, which leaves a street two
    // units wide. The courtyard from -8 to -3 keeps clear of the western part's edges.
    return {{rectangleRing(c.x - 11, c.y - 11, c.x + 4, c.y + 11),
             {rectangleRing(c.x - 8, c.y - 5, c.x - 3, c.y + 5)}},
            {rectangleRing(c.x + 6, c.y - 11, c.x + 11, c.y + 11), {}}};
}

// A ring without the repeated first vertex at its end.
Ring openRing(Ring r) {
    // The size test protects a ring of one vertex, whose front and back are the same element and
    // which would otherwise end up empty.
    if (r.size() > 1 && r.front() == r.back()) r.pop_back();
    return r;
}

// Settles the regions first and the outlines second, because the outline of a higher place is the
// box around the finished regions below it. Names must already be loaded, as designated cities are
// recognised by them.
void addShapes(SearchData& d) {
    // Places with a region: those without places below them, save prefectures and designated
    // cities (their wards cover them).
    const auto hasBelow = [&](const SearchPlace& p) {
        // The prefix covers the groups down to the place's own level: five characters for a city,
        // eight for a district. A block uses all eleven and so finds just itself.
        const std::size_t n = p.level == PlaceLevel::City ? 5 : p.level == PlaceLevel::District ? 8 : 11;
        for (const auto* q : d.under(p.placeId.substr(0, n)))
            if (q != &p) return true;
        return false;
    };
    // Holds pointers into d.places, so no place may be added or moved while they are in use.
    std::vector<SearchPlace*> leaves;
    for (auto& p : d.places)
        if (p.level != PlaceLevel::Prefecture && !isDesignatedCity(p) && !hasBelow(p)) leaves.push_back(&p);

    const auto fixed = fixedRegions();
    // The hand-made regions do not shrink, so the squares have to keep clear of their boxes.
    std::vector<Box> fixedBoxes;
    for (const auto& [id, polys] : fixed) fixedBoxes.push_back(boxOf(polys));
    for (SearchPlace* p : leaves) {
        const GridPoint c = gridPoint(p->longitude, p->latitude);
        if (auto it = fixed.find(p->placeId); it != fixed.end()) {
            p->region = it->second;
            continue;
        }
        // Starts from the largest size allowed; the neighbours below can only reduce it.
        std::int32_t h = kMaxHalfSide;
        for (const SearchPlace* q : leaves) {
            // Fixed places are measured by their box further down, not by their position.
            if (q == p || fixed.count(q->placeId)) continue;
            // Takes 45 percent of the distance, so two squares together fill at most 90 percent of
            // it and a gap remains. For 丸の内一丁目 the nearest neighbour is 二丁目, 25 units away in x
            // and 18 in y: 25 * 9 / 20 = 11, just what marunouchiShape needs. Multiplying first
            // keeps the integer division from losing precision.
            h = std::min(h, chebyshev(c, gridPoint(q->longitude, q->latitude)) * 9 / 20);
        }
        // The box does not grow to meet the square, so the square may use 90 percent of the
        // distance. A position inside a box gives 0 and fails the next test.
        for (const auto& b : fixedBoxes) h = std::min(h, distanceToBox(c, b) * 9 / 10);
        // Two leaves closer than three units, or at the same position, would leave no area: 2 * 9
        // / 20 is 0.
        if (h < 1) throw std::logic_error("sample region of no size: " + p->placeId);
        // The two-part shape replaces the plain square for this one block, giving the sample a
        // region with several polygons and a hole.
        p->region = p->placeId == "13101004001"
                        ? marunouchiShape(c, h)
                        : std::vector<RegionPolygon>{{rectangleRing(c.x - h, c.y - h, c.x + h, c.y + h), {}}};
    }

    // Outlines: the region, else the box of the position and the regions below, widened.
    for (auto& p : d.places) {
        if (!p.region.empty()) {
            // Blocks keep all polygons and holes of their region, with the repeated closing vertex
            // taken off.
            if (p.level == PlaceLevel::Block) {
                p.outline.clear();
                for (const auto& poly : p.region) {
                    RegionPolygon o{openRing(poly.outer), {}};
                    for (const auto& h : poly.holes) o.holes.push_back(openRing(h));
                    p.outline.push_back(std::move(o));
                }
            } else {
                // Places above block level have a single closed ring as outline, so later polygons
                // and holes are left out; the hole of 那覇市 goes no further than its region.
                p.outline = {{p.region.front().outer, {}}};
            }
            continue;
        }
        const GridPoint c = gridPoint(p.longitude, p.latitude);
        // Starting from the place's own position keeps that point inside the outline even when the
        // regions lie to one side of it.
        Box b{c, c};
        bool any = false;
        for (const auto& q : d.places) {
            // No block gets this far, since blocks have nothing below them and were given a region
            // above.
            const std::size_t n = p.level == PlaceLevel::Prefecture ? 2 : p.level == PlaceLevel::City ? 5 : 8;
            // Finds the city or ward that q lies in. The wards of a designated city do not share
            // its five-digit prefix, so block 14104041006 reaches the box of 横浜市 through its ward
            // 14104000000.
            const SearchPlace* qCity = d.find(q.placeId.substr(0, 5) + "000000");
            const bool below = (q.placeId != p.placeId && q.placeId.starts_with(p.placeId.substr(0, n))) ||
                               (isDesignatedCity(p) && qCity && wardCityOf(d, *qCity) == &p);
            // Places without a region of their own add nothing; the leaves beneath them are
            // visited by the same loop.
            if (!below || q.region.empty()) continue;
            const Box r = boxOf(q.region);
            b.lo.x = std::min(b.lo.x, r.lo.x), b.lo.y = std::min(b.lo.y, r.lo.y);
            b.hi.x = std::max(b.hi.x, r.hi.x), b.hi.y = std::max(b.hi.y, r.hi.y);
            any = true;
        }
        // A box around regions needs a narrow margin, while a bare position has no extent and
        // needs a square large enough to show.
        const std::int32_t m = any ? kOutlineMargin : kLonePrefectureHalf;
        p.outline = {{rectangleRing(b.lo.x - m, b.lo.y - m, b.hi.x + m, b.hi.y + m), {}}};
    }
}

// The order of the steps matters: places are sorted before texts and shapes are derived, and
// landmark positions are set before degrees are converted to mesh positions.
SearchData makeSample() {
    SearchData d;
    for (const auto& r : kPlaces) {
        SearchPlace p;
        p.placeId = r.id;
        p.level = levelOf(p.placeId);
        p.nameUtf8 = r.name;
        p.readingUtf8 = r.reading;
        p.name = plat::Sjis(r.name);
        p.reading = plat::Sjis(r.reading);
        p.longitude = r.lon;
        p.latitude = r.lat;
        p.pos = searchAbsFromDegrees(r.lon, r.lat);
        d.places.push_back(std::move(p));
    }
    // The table lists prefectures first and districts last. Since the IDs have equal length and
    // fill unused groups with zeros, comparing them as text puts a parent directly ahead of its
    // subtree.
    std::sort(d.places.begin(), d.places.end(),
              [](const SearchPlace& a, const SearchPlace& b) { return a.placeId < b.placeId; });

    for (const auto& b : kBanchi) {
        const SearchPlace* place = d.find(b.id);
        // The position of the place is the centre of the spread below, so an unknown ID cannot be
        // passed over.
        if (!place) throw std::logic_error(std::string("sample address of unknown place ") + b.id);
        for (int banchi : b.banchi) {
            // Yields one to four go: banchi 7 has 1 + 3 = 4 and banchi 8 has one.
            const int gos = 1 + banchi % 4;
            for (int go = 1; go <= gos; ++go) {
                SearchAddress a;
                a.placeId = b.id;
                a.banchi = static_cast<std::uint16_t>(banchi);
                a.go = static_cast<std::uint16_t>(go);
                // Banchi in rows of five about 70 m apart, go about 10 m apart along a row.
                a.longitude = place->longitude + ((banchi % 5) - 2) * 0.0008 + go * 0.0001;
                // Rows repeat after four, so banchi twenty apart share a spot for the same go.
                // Banchi 12 lies in row 2, one step north of the place, and column 2, centred on
                // it.
                a.latitude = place->latitude + ((banchi / 5) % 4 - 1) * 0.0007;
                d.addresses.push_back(std::move(a));
            }
        }
    }
    for (const auto& l : kLandmarks) {
        // Matches on place, banchi and go together, so a landmark moves one address and leaves the
        // others of its banchi where they are.
        auto it = std::find_if(d.addresses.begin(), d.addresses.end(), [&](const SearchAddress& a) {
            return a.placeId == l.id && a.banchi == l.banchi && a.go == l.go;
        });
        // Numbers beyond the generated ones are appended, such as go 16 of banchi 6 in 銀座四丁目,
        // where the spread stops at go 3.
        if (it == d.addresses.end()) {
            d.addresses.push_back({});
            // Fetched again because push_back may move the elements and invalidate the old
            // iterator.
            it = d.addresses.end() - 1;
            it->placeId = l.id;
            it->banchi = static_cast<std::uint16_t>(l.banchi);
            it->go = static_cast<std::uint16_t>(l.go);
        }
        it->longitude = l.lon;
        it->latitude = l.lat;
    }
    // Done after the landmarks, so that a moved address gets its mesh position from the real
    // coordinates and not from the spread.
    for (auto& a : d.addresses) a.pos = addrMeshFromSearchAbs(searchAbsFromDegrees(a.longitude, a.latitude));
    // Brings the appended landmarks into their place among the generated addresses.
    std::sort(d.addresses.begin(), d.addresses.end(), [](const SearchAddress& a, const SearchAddress& b) {
        return std::tie(a.placeId, a.banchi, a.go) < std::tie(b.placeId, b.banchi, b.go);
    });

    for (const auto& c : kSecondary) d.secondaryCodes.push_back(c);
    for (const char* id : kWithoutReadingRecord) d.withoutReadingRecord.emplace_back(id);
    // The wards of Osaka's former 東区 became 中央区 in 1989: a cell of the castle still coded
    // with the old ward is patched to the new one.
    d.mapPatches.push_back({areaCellKeyOf(135.5262, 34.6873), "27105005000", "27128005000"});
    // Tokyo station (丸の内一丁目9番1号) given at the centre of the station building.
    d.addrPatches.push_back({"13101004001", 9, 1, addrPatchLonText(139.7666), addrPatchLatText(35.6810)});

    // The last two steps look up other places and keep pointers to them for a while, so the list
    // must be complete and sorted by now.
    addTexts(d);
    addShapes(d);
    return d;
}

}  // namespace

// Searches from the front and returns null for an unknown ID. The pointer stays good only as long
// as places is not changed.
const SearchPlace* SearchData::find(std::string_view placeId) const {
    for (const auto& p : places)
        if (p.placeId == placeId) return &p;
    return nullptr;
}

std::vector<const SearchPlace*> SearchData::level(PlaceLevel lvl) const {
    std::vector<const SearchPlace*> out;
    for (const auto& p : places)
        if (p.level == lvl) out.push_back(&p);
    return out;
}

// The result includes the place that the prefix itself names and follows the order of places,
// which wardCityOf depends on.
std::vector<const SearchPlace*> SearchData::under(std::string_view prefix) const {
    std::vector<const SearchPlace*> out;
    for (const auto& p : places)
        if (std::string_view(p.placeId).starts_with(prefix)) out.push_back(&p);
    return out;
}

const SearchData& sampleSearchData() {
    // Built on the first call and then shared. If makeSample throws, the next call tries again.
    static const SearchData data = makeSample();
    return data;
}

// The builder and placeIdText have to be given the same hexIds, since the ID text differs between
// the two forms.
AddressSearchFile addressSearchFileOf(const SearchData& data, bool hexIds) {
    AddressSearchBuilder b(hexIds);
    for (const auto& a : data.addresses) b.add(placeIdText(a.placeId, hexIds), a.banchi, a.go, a.pos);
    return b.build();
}

std::string placeIdText(std::string_view placeId, bool hexIds) {
    // Called for its exception alone; the fixed substr positions below depend on the length it has
    // checked.
    regionNumberOf(placeId, false);  // checks the form: 11 decimal digits
    if (!hexIds) return std::string(placeId);
    char district[8];
    // Only the district group changes: 13104017002 becomes 13104011002. The largest group, 999, is
    // 3e7 in hex, so the ID keeps its eleven characters.
    std::snprintf(district, sizeof district, "%03x", groupValue(placeId.substr(5, 3)));
    return std::string(placeId.substr(0, 5)) + district + std::string(placeId.substr(8, 3));
}

// Emits one line per place in data order and puts a secondary line after the whole subtree of its
// place. This needs sorted places, as a subtree must be contiguous.
std::vector<DictionaryEntry> dictionaryOf(const SearchData& data, bool hexIds) {
    std::vector<DictionaryEntry> out;
    // Secondary lines waiting for the end of their place's subtree: (ID prefix, entry).
    std::vector<std::pair<std::string, DictionaryEntry>> pending;
    const auto prefixOf = [](const SearchPlace& p) {
        static constexpr std::size_t kLen[] = {2, 5, 8, 11};
        return p.placeId.substr(0, kLen[static_cast<int>(p.level)]);
    };
    const auto flush = [&](const std::string& nextId) {
        // Works as a stack: entries whose prefix no longer fits the coming ID are written,
        // innermost first. The second line of 大手町 waits through 13101005001 and 13101005002 and
        // comes out when 13101009000 arrives.
        while (!pending.empty() && !nextId.starts_with(pending.back().first)) {
            out.push_back(pending.back().second);
            pending.pop_back();
        }
    };
    for (const auto& p : data.places) {
        // Comes before the place's own line, so that waiting lines close the previous subtree and
        // do not slip into the new one.
        flush(p.placeId);
        out.push_back({placeIdText(p.placeId, hexIds), static_cast<int>(p.level), p.dictName, p.kanaText, false});
        // The extra line repeats the level, name and reading of its place under the other code,
        // without repeating the places below it.
        for (const auto& s : data.secondaryCodes)
            if (s.placeId == p.placeId)
                pending.push_back({prefixOf(p), {placeIdText(s.secondaryId, hexIds), static_cast<int>(p.level),
                                                 p.dictName, p.kanaText, true}});
    }
    // An empty ID starts with none of the waiting prefixes, so this writes what is left at the end
    // of the list.
    flush("");
    return out;
}

// Secondary lines are counted but not matched, so the result is the zero-based line number in the
// dictionary files. Builds the whole dictionary on each call; returns -1 for an unknown place.
int dictionaryLineOf(const SearchData& data, std::string_view placeId) {
    const auto entries = dictionaryOf(data);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].secondary && entries[i].placeId == placeId) return static_cast<int>(i);
    return -1;
}

namespace {

// Writes files into the folder and notes their names in order. A name is added after its write has
// returned, so a file whose write throws is not listed.
class FolderWriter {
public:
    explicit FolderWriter(SearchFolder& f) : f_(f) {}
    void plain(const std::string& name, const Bytes& bytes) {
        writeFile(f_.folder + name, bytes);
        f_.files.push_back(name);
    }
    void plain(const std::string& name, std::string_view text) {
        writeFile(f_.folder + name, text);
        f_.files.push_back(name);
    }
    void scrambled(const std::string& name, const Bytes& bytes) {
        writeScrambledFile(f_.folder + name, bytes);
        f_.files.push_back(name);
    }
    void scrambled(const std::string& name, std::string_view text) {
        writeScrambledFile(f_.folder + name, text);
        f_.files.push_back(name);
    }

private:
    // Refers to the caller's SearchFolder, which must outlive the writer and have its folder set
    // before the first write.
    SearchFolder& f_;
};

std::string prefectureOf(const SearchPlace& p) { return p.placeId.substr(0, 2); }

}  // namespace

SearchFolder buildSearchFolder(const std::string& folder, const SearchData& data,
                               const SearchFolderOptions& options) {
    if (folder.empty()) throw std::invalid_argument("search folder path is empty");
    const bool hex = options.hexIds;
    SearchFolder out;
    // The writer simply puts folder and name together, so the path has to end with a slash.
    out.folder = folder.back() == '/' ? folder : folder + "/";
    std::filesystem::create_directories(out.folder);
    FolderWriter w(out);
    w.plain(std::string(kAddressSearchFileName), writeAddressSearchFile(addressSearchFileOf(data, hex)));

    // The dictionary and the prefecture list.
    const auto entries = dictionaryOf(data, hex);
    w.scrambled(std::string(kPlaceNameFileName), placeNameText(entries));
    w.scrambled(std::string(kPlaceCodeFileName), placeCodeText(entries));
    w.scrambled(std::string(kReadingFileName), readingText(entries));
    std::vector<PrefectureListRecord> prefectures;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].level == 0) {
            // The lookup uses decimal IDs but works in hex mode too, because the district group of
            // a prefecture is 000 in both forms.
            const SearchPlace* p = data.find(entries[i].placeId);
            // i counts secondary lines as well, so it is the prefecture's true line in the
            // dictionary files.
            prefectures.push_back({p->dictName, p->longitude, p->latitude, static_cast<int>(i)});
        }
    w.scrambled(std::string(kPrefectureListFileName), prefectureListBytes(prefectures));
    // The flag file exists only when the IDs are in hex form.
    if (hex) w.plain(std::string(kHexIdFlagFileName), hexIdFlagBytes(1));

    // Patch tables.
    std::vector<MapPatch> mapPatches = data.mapPatches;
    // The old ID need not belong to a place of the data set; only its form is checked.
    for (auto& m : mapPatches) m.oldId = placeIdText(m.oldId, hex), m.newId = placeIdText(m.newId, hex);
    w.plain(std::string(kMapPatchFileName), mapPatchCsv(mapPatches));
    std::vector<AddrPatch> addrPatches = data.addrPatches;
    for (auto& a : addrPatches) a.placeId = placeIdText(a.placeId, hex);
    w.plain(std::string(kAddrPatchFileName), addrPatchCsv(addrPatches));

    // Per prefecture, in ID order: readings, centres, outlines; regions per city.
    std::map<std::string, std::vector<const SearchPlace*>> byPrefecture;
    // The map sorts the prefectures by their two digits and keeps the places of one prefecture in
    // data order.
    for (const auto& p : data.places) byPrefecture[prefectureOf(p)].push_back(&p);
    // Applies to the reading files alone; a skipped place still gets its centre and outline.
    const auto skipReading = [&](const SearchPlace& p) {
        return std::find(data.withoutReadingRecord.begin(), data.withoutReadingRecord.end(), p.placeId) !=
               data.withoutReadingRecord.end();
    };
    std::vector<RegionSection> sections;
    for (const auto& [pp, places] : byPrefecture) {
        std::vector<KanaRecord> kana;
        // Five slots let the file numbers 1 to 4 serve as indexes directly; slot 0 is not written.
        std::vector<CentreRecord> centres[5];
        std::vector<AreaOutline> areas;
        std::vector<BlockOutline> blocks;
        std::map<std::string, std::vector<RegionRecord>> regionsByCity;
        for (const SearchPlace* p : places) {
            // Converted once here, so the records made below for one place agree on the form of
            // its ID.
            const std::string id = placeIdText(p->placeId, hex);
            if (!skipReading(*p)) kana.push_back({id, p->fullReading});
            centres[centreFileNumber(id)].push_back(
                {numericPlaceKey(id, hex), gridPoint(p->longitude, p->latitude)});
            // Blocks go with all their polygons under a name built from prefecture and city, such
            // as b13101 for 千代田区. Higher places go with a single ring.
            if (p->level == PlaceLevel::Block)
                blocks.push_back({id.substr(2), "b" + id.substr(0, 5), p->outline});
            else
                areas.push_back({id.substr(2), numericPlaceKey(id, hex), p->outline.front().outer, -1});
            if (!p->region.empty()) {
                RegionRecord r;
                r.number = regionNumberOf(id, hex);
                r.polygons = p->region;
                // Grouped by the three city digits, so a ward gets a region file of its own, apart
                // from its designated city.
                regionsByCity[id.substr(2, 3)].push_back(std::move(r));
            }
        }
        // Files without records are not written, here and in the groups that follow.
        if (!kana.empty()) {
            w.scrambled(kanaIndexFileName(pp), kanaIndexBytes(kana));
            w.scrambled(kanaDataFileName(pp), kanaDataBytes(kana));
        }
        for (int n = 1; n <= 4; ++n)
            if (!centres[n].empty()) w.scrambled(centreFileName(pp, n), centreFileBytes(centres[n]));
        if (!areas.empty()) {
            const AreaOutlineFiles f = areaOutlineFiles(areas);
            w.scrambled(areaOutlineIndexName(pp), f.index);
            w.scrambled(areaOutlineDataName(pp), f.data);
        }
        if (!blocks.empty()) {
            const BlockOutlineFiles f = blockOutlineFiles(blocks);
            w.scrambled(blockOutlineIndexName(pp), f.index);
            // Only the index is scrambled; the data files are stored as they are, under the names
            // that blockOutlineFiles returned.
            for (const auto& [name, bytes] : f.data) w.plain(name, bytes);
        }
        if (!regionsByCity.empty()) {
            RegionSection section;
            section.prefecture = groupValue(pp);
            for (const auto& [city, records] : regionsByCity) {
                // The file number is the count of boxes so far, so the file must be written before
                // its box is added. The first city gets number 0, and box line n then describes
                // file n.
                w.plain(regionFileName(section.prefecture, static_cast<int>(section.boxes.size())),
                        regionFileBytes(records));
                section.boxes.push_back(regionBoxLineOf(records, groupValue(city)));
            }
            // A prefecture without regions, such as 青森県 in the sample, adds no section to the
            // index.
            sections.push_back(std::move(section));
        }
    }
    // Written last because the index needs the boxes of all the region files above.
    w.scrambled(std::string(kRegionIndexFileName), regionIndexText(sections));
    return out;
}

}  // namespace datakit
