// ViewGenreTable: the names of the view style genres, kinds and items, the counts listed to the
// user, and the palette-cell check.
#include "view_tables.h"

#include "platform/text.h"

namespace qmv20 {

namespace {

// Items of the colour and visibility kinds.
const char* const kBackground[] = {
    "島および陸地",  // 1
    "市街地",  // 2
    "緑地",  // 3
    "ゴルフ場",  // 4
    "スキー場",  // 5
    "海/湖/川/運河",  // 6
    "役所",  // 7
    "公共施設",  // 8
    "教育施設",  // 9
    "医療施設",  // 10
    "宿泊施設",  // 11
    "商業施設",  // 12
    "娯楽施設",  // 13
    "飲食店",  // 14
    "鉄道施設",  // 15
    "空港",  // 16
    "港湾施設",  // 17
    "ディーラー",  // 18
    "行政界",  // 19
    "その他の構造物",  // 20
};

// Position is meaning here: entry n - 1 names item n, the number that the engine calls and the
// style records use. Inserting or reordering entries would put names on the wrong styles.
const char* const kRoadRail[] = {
    "高速/有料道路",  // 1
    "国道",  // 2
    "都道府県道",  // 3
    "主要地方道",  // 4
    "その他道路",  // 5
    "JR",  // 6
    "その他鉄道",  // 7
    "ルート",  // 8
};

// The 11 entries match the runs of items 1 to 11 that the record table has for kind 3 of types 1
// and 2.
const char* const kText[] = {
    "高速道路/有料道路",  // 1
    "国道",  // 2
    "都道府県道",  // 3
    "主要地方道",  // 4
    "その他の道路",  // 5
    "鉄道(路線名/駅名)",  // 6
    "建物",  // 7
    "行政区分名称",  // 8
    "水系名称",  // 9
    "交差点名称",  // 10
    "その他",  // 11
};

// Each item is a band of 500 m with its top at 500 times the item number: item 3 runs from 1001 to
// 1500. Their colours are records 39 to 46 of the style table.
const char* const kContour[] = {
    "標高    0～ 500m",  // 1
    "標高  501～1000m",  // 2
    "標高 1001～1500m",  // 3
    "標高 1501～2000m",  // 4
    "標高 2001～2500m",  // 5
    "標高 2501～3000m",  // 6
    "標高 3001～3500m",  // 7
    "標高 3501～4000m",  // 8
};

// Listed only for the colour genre, and only while the map server is used; the visibility genre
// stops at kind 4.
const char* const kOther[] = {
    "データ無し",  // 1
};

// Items of the map symbol kinds; the chains and firms are named as in the symbol set of the
// sample data.
const char* const kSymStandard[] = {
    "都道府県庁",  // 1
    "市役所/都内区役所",  // 2
    "町村役場",  // 3
    "警察署",  // 4
    "官公庁/気象台",  // 5
    "裁判所/検察庁",  // 6
    "税務署",  // 7
    "営林所",  // 8
    "測候所",  // 9
    "駐在所/派出所",  // 10
    "消防署",  // 11
    "保健所",  // 12
    "郵便局",  // 13
    "電話会社",  // 14
    "自衛隊",  // 15
    "工場",  // 16
    "発電所/変電所",  // 17
    "小/中学校",  // 18
    "高等/ろう/養護学校",  // 19
    "大学",  // 20
    "高専",  // 21
    "短期大学",  // 22
    "病院",  // 23
    "神社",  // 24
    "寺院",  // 25
    "高塔",  // 26
    "記念碑",  // 27
    "煙突",  // 28
    "電波塔",  // 29
    "油井/ガス井",  // 30
    "灯台",  // 31
    "坑口/洞窟",  // 32
    "城跡",  // 33
    "史跡/名勝/天然記念物",  // 34
    "噴火口/噴気口",  // 35
    "温泉/鉱泉",  // 36
    "採鉱地",  // 37
    "採石地",  // 38
    "重要港",  // 39
    "地方港",  // 40
    "漁港",  // 41
    "海水浴場",  // 42
    "ゴルフ場",  // 43
    "飛行場",  // 44
    "公園",  // 45
    "IC/ランプ/JCT",  // 46
    "交差点",  // 47
    "トンネル",  // 48
    "ホテル",  // 49
    "デパート",  // 50
    "フェリー発着所",  // 51
    "マリーナ",  // 52
    "駐車場",  // 53
    "駅(JR)",  // 54
    "駅(JR以外)",  // 55
    "サービスエリア",  // 56
    "パーキングエリア",  // 57
    "山",  // 58
    "レジャーランド",  // 59
    "美術館/博物館",  // 60
    "主要フェリー港",  // 61
    "スキー場",  // 62
    "市場",  // 63
    "動物園",  // 64
    "植物園",  // 65
    "水族館",  // 66
    "運動施設",  // 67
    "キャンプ場",  // 68
    "遊園地",  // 69
    "ガソリンスタンド1",  // 70
    "ガソリンスタンド2",  // 71
    "ガソリンスタンド3",  // 72
    "ガソリンスタンド4",  // 73
    "ガソリンスタンド5",  // 74
    "ガソリンスタンド6",  // 75
    "ガソリンスタンド7",  // 76
    "ガソリンスタンド8",  // 77
    "ガソリンスタンド9",  // 78
    "ガソリンスタンド10",  // 79
    "ガソリンスタンド11",  // 80
    "その他ガソリンスタンド",  // 81
    "その他",  // 82
    "遊技場",  // 83
    "大使館",  // 84
    "公共施設",  // 85
    "図書館",  // 86
    "その他店舗",  // 87
    "幼稚園/保育園",  // 88
    "ホームセンター",  // 89
    "アパート/マンション",  // 90
    "キリスト教会",  // 91
    "料金所",  // 92
};

// The general entry stands at 13, in the middle of the chains, so chain and item numbers part
// after it: chain 13 is item 14.
const char* const kSymConvenience[] = {
    "コンビニチェーン1",  // 1
    "コンビニチェーン2",  // 2
    "コンビニチェーン3",  // 3
    "コンビニチェーン4",  // 4
    "コンビニチェーン5",  // 5
    "コンビニチェーン6",  // 6
    "コンビニチェーン7",  // 7
    "コンビニチェーン8",  // 8
    "コンビニチェーン9",  // 9
    "コンビニチェーン10",  // 10
    "コンビニチェーン11",  // 11
    "コンビニチェーン12",  // 12
    "コンビニ",  // 13
    "コンビニチェーン13",  // 14
    "コンビニチェーン14",  // 15
    "コンビニチェーン15",  // 16
};

// Here the general entry is item 6, so chain 6 is item 7 and chain 15 is item 16.
const char* const kSymSupermarket[] = {
    "スーパーチェーン1",  // 1
    "スーパーチェーン2",  // 2
    "スーパーチェーン3",  // 3
    "スーパーチェーン4",  // 4
    "スーパーチェーン5",  // 5
    "スーパー",  // 6
    "スーパーチェーン6",  // 7
    "スーパーチェーン7",  // 8
    "スーパーチェーン8",  // 9
    "スーパーチェーン9",  // 10
    "スーパーチェーン10",  // 11
    "スーパーチェーン11",  // 12
    "スーパーチェーン12",  // 13
    "スーパーチェーン13",  // 14
    "スーパーチェーン14",  // 15
    "スーパーチェーン15",  // 16
};

// Shop types and chains are mixed, and the chain numbers start again for each trade; the clothing
// chains 1 to 5 are items 9, 10, 11, 13 and 14.
const char* const kSymShop[] = {
    "ディスカウントストア",  // 1
    "パン/ケーキ",  // 2
    "ドラックストア",  // 3
    "花屋",  // 4
    "本屋",  // 5
    "食料品",  // 6
    "雑貨",  // 7
    "ショッピングセンター",  // 8
    "衣料品チェーン1",  // 9
    "衣料品チェーン2",  // 10
    "衣料品チェーン3",  // 11
    "洋品店",  // 12
    "衣料品チェーン4",  // 13
    "衣料品チェーン5",  // 14
    "スポーツ用品チェーン1",  // 15
    "スポーツ用品チェーン2",  // 16
    "スポーツ用品店",  // 17
    "大型家具店舗",  // 18
    "大型靴店舗",  // 19
    "大型電気店舗",  // 20
    "電気店チェーン1",  // 21
};

// Items 22 to 26 are general types between two groups of chains, so from there on a chain's item
// is its number plus 5: chain 22 is item 27.
const char* const kSymRestaurant[] = {
    "レストランチェーン1",  // 1
    "レストランチェーン2",  // 2
    "レストランチェーン3",  // 3
    "レストランチェーン4",  // 4
    "レストランチェーン5",  // 5
    "レストランチェーン6",  // 6
    "レストランチェーン7",  // 7
    "レストランチェーン8",  // 8
    "レストランチェーン9",  // 9
    "レストランチェーン10",  // 10
    "レストランチェーン11",  // 11
    "レストランチェーン12",  // 12
    "レストランチェーン13",  // 13
    "レストランチェーン14",  // 14
    "レストランチェーン15",  // 15
    "レストランチェーン16",  // 16
    "レストランチェーン17",  // 17
    "レストランチェーン18",  // 18
    "レストランチェーン19",  // 19
    "レストランチェーン20",  // 20
    "レストランチェーン21",  // 21
    "レストラン",  // 22
    "喫茶店",  // 23
    "和食",  // 24
    "洋食",  // 25
    "中華",  // 26
    "レストランチェーン22",  // 27
    "レストランチェーン23",  // 28
    "レストランチェーン24",  // 29
    "レストランチェーン25",  // 30
    "レストランチェーン26",  // 31
    "レストランチェーン27",  // 32
};

// The general entry is item 10, which moves chains 10 and 11 to items 11 and 12.
const char* const kSymFastFood[] = {
    "ファーストフードチェーン1",  // 1
    "ファーストフードチェーン2",  // 2
    "ファーストフードチェーン3",  // 3
    "ファーストフードチェーン4",  // 4
    "ファーストフードチェーン5",  // 5
    "ファーストフードチェーン6",  // 6
    "ファーストフードチェーン7",  // 7
    "ファーストフードチェーン8",  // 8
    "ファーストフードチェーン9",  // 9
    "ファーストフード",  // 10
    "ファーストフードチェーン10",  // 11
    "ファーストフードチェーン11",  // 12
};

// Names 25 items, while the style table keeps 27 records for this kind. Records 26 and 27 are
// loaded and saved like the others but are never listed by name.
const char* const kSymBusiness[] = {
    "銀行",  // 1
    "ガス会社",  // 2
    "電力会社",  // 3
    "機械会社",  // 4
    "電気機器会社",  // 5
    "食品会社",  // 6
    "倉庫",  // 7
    "繊維会社",  // 8
    "建設会社",  // 9
    "その他会社",  // 10
    "通信会社1",  // 11
    "通信会社2",  // 12
    "通信会社3",  // 13
    "通信会社4",  // 14
    "通信会社5",  // 15
    "通信会社6",  // 16
    "運送会社",  // 17
    "保険会社",  // 18
    "金融会社(サラリーローン)",  // 19
    "証券会社",  // 20
    "農業協同組合",  // 21
    "銀行1",  // 22
    "銀行2",  // 23
    "銀行3",  // 24
    "銀行4",  // 25
};

const char* const kSymCar[] = {
    "自動車メーカー1",  // 1
    "自動車メーカー2",  // 2
    "自動車メーカー3",  // 3
    "自動車メーカー4",  // 4
    "自動車メーカー5",  // 5
    "自動車メーカー6",  // 6
    "自動車メーカー7",  // 7
    "自動車メーカー8",  // 8
    "自動車メーカー9",  // 9
    "自動車メーカー10",  // 10
    "自動車メーカー11",  // 11
    "自動車メーカー12",  // 12
    "自動車メーカー13",  // 13
    "自動車メーカー14",  // 14
    "その他自動車販売",  // 15
    "カー用品チェーン1",  // 16
    "カー用品チェーン2",  // 17
    "カー用品チェーン3",  // 18
    "カーショップ",  // 19
    "レンタカー",  // 20
    "教習所",  // 21
};

// Items of the block-map kinds.
const char* const kBlock[] = {
    "街区1",  // 1
    "街区2",  // 2
    "街区3",  // 3
    "街区4",  // 4
    "街区5",  // 5
    "街区6",  // 6
};

// A building and its grounds are separate items and not always neighbours: the hospital is 6 and
// its grounds 15, while the factory is 2 and its grounds 3.
const char* const kBlockBuilding[] = {
    "公園緑地",  // 1
    "工場",  // 2
    "工場敷地",  // 3
    "学校",  // 4
    "学校敷地",  // 5
    "病院",  // 6
    "娯楽施設",  // 7
    "娯楽施設敷地",  // 8
    "銀行",  // 9
    "デパート",  // 10
    "官公庁",  // 11
    "マンション/アパート",  // 12
    "ビル(一般建物)",  // 13
    "ホテル",  // 14
    "病院敷地",  // 15
};

// Not interchangeable with kRoadRail: items 3 and 4 stand the other way round here, and items 6 to
// 8 are parts of a road instead of railways and the route.
const char* const kBlockRoad[] = {
    "有料道路",  // 1
    "国道",  // 2
    "主要地方道",  // 3
    "都道府県道",  // 4
    "その他道",  // 5
    "中央帯",  // 6
    "トンネル",  // 7
    "歩道",  // 8
};

const char* const kBlockRail[] = {
    "鉄道路線(JR)",  // 1
    "鉄道路線(JR以外)",  // 2
    "駅(JR)",  // 3
    "駅(JR以外)",  // 4
};

// The no-data item has to stay last, because ViewItemCount hides it by giving 4 instead of 5. Its
// record also lies apart from items 1 to 4, at the end of the style table.
const char* const kBlockOther[] = {
    "土地",  // 1
    "水系",  // 2
    "行政界",  // 3
    "その他",  // 4
    "データ無し",  // 5
};

// Takes the array by reference, so the length comes from its type and follows the list when
// entries change; a plain pointer would not compile.
template <std::size_t N>
constexpr int Count(const char* const (&)[N]) {
    return static_cast<int>(N);
}

// Writes the array once for both the count and the pointer, so the two cannot disagree.
#define KIND(name, items) ViewKindNames{name, Count(items), items}

// Serves both the colour and the visibility genre. Kind 5 must stay last, since ViewKindCount
// hides it by returning 4.
const ViewKindNames kColourKinds[] = {
    KIND("背景", kBackground), KIND("道路/鉄道", kRoadRail), KIND("表示文字", kText),
    KIND("等高線", kContour),  KIND("その他", kOther),
};
// The order gives the kind numbers 1 to 8, the same as the kinds of the type 3 records.
const ViewKindNames kSymbolKinds[] = {
    KIND("標準", kSymStandard),         KIND("コンビニ", kSymConvenience),
    KIND("大手スーパー", kSymSupermarket), KIND("店舗", kSymShop),
    KIND("レストラン", kSymRestaurant),   KIND("ファーストフード", kSymFastFood),
    KIND("ビジネス", kSymBusiness),       KIND("自動車関連", kSymCar),
};
const ViewKindNames kBlockKinds[] = {
    KIND("街区", kBlock),      KIND("施設建物", kBlockBuilding), KIND("道路", kBlockRoad),
    KIND("鉄道", kBlockRail),  KIND("その他", kBlockOther),
};

#undef KIND

// Both ends are included. With hi at 0, as for an unknown genre, nothing from 1 up is in range,
// and the callers rely on that.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

// The index is the genre less one, and the genre number is also the type of the style records, 1
// to 4. The kind counts here are the full ones; what is offered comes from ViewKindCount.
const ViewGenreNames ViewGenreTable[kViewGenreCount] = {
    {"表 示 色", 5, kColourKinds},
    {"表示有無", 5, kColourKinds},
    {"地図記号", 8, kSymbolKinds},
    {"街区図設定", 5, kBlockKinds},
};

// Returns 0 for a good cell and otherwise the error id itself, which ColRowCheck passes straight
// to RefuseStyle. Columns and rows count from 1.
int PalCellCheck(int col, int row) {
    if (!InRange(col, 1, kPalColumns)) return kErrPalColumn;
    if (!InRange(row, 1, kPalRows)) return kErrPalRow;
    return 0;
}

// These counts are written out, not taken from ViewGenreTable, so a kind added there stays
// unlisted until it is counted here as well. An unknown genre has 0 kinds.
int ViewKindCount(int genre, bool serverUsed) {
    switch (genre) {
    case 1: return serverUsed ? 5 : 4;
    case 2: return 4;
    case 3: return 8;
    case 4: return 5;
    default: return 0;
    }
}

int ViewItemCount(int genre, int kind, bool serverUsed) {
    // Also protects the table access below: a bad genre has 0 kinds, so no kind passes and genre -
    // 1 is never used as an index.
    if (!InRange(kind, 1, ViewKindCount(genre, serverUsed))) return 0;
    if (genre == 3 && kind == 7) return 25;  // the last two items of the kind have no name
    // Drops item 5, the no-data block, from the full count of 5.
    if (genre == 4 && kind == 5 && !serverUsed) return 4;
    return ViewGenreTable[genre - 1].kinds[kind - 1].count;
}

// Goes from the outside in and returns the first error: genre 2 with kind 5 gives the kind error,
// genre 3, kind 7, item 26 the item error. Item 0 stands for "not given" and is not checked.
int ViewNameCheck(int genre, int kind, int item, bool serverUsed) {
    if (!InRange(genre, 1, kViewGenreCount)) return kErrStyleGenre;
    if (!InRange(kind, 1, ViewKindCount(genre, serverUsed))) return kErrStyleKind;
    if (item != 0 && !InRange(item, 1, ViewItemCount(genre, kind, serverUsed))) return kErrStyleItem;
    return 0;
}

// Needs no server flag, because all four genres are offered with or without the server.
std::string ViewGenreCaption(int genre) {
    if (!InRange(genre, 1, kViewGenreCount)) return {};
    return plat::Sjis(ViewGenreTable[genre - 1].caption);
}

std::string ViewKindName(int genre, int kind, bool serverUsed) {
    // An unknown or hidden kind gives an empty string and records no error; the control's members
    // make the same check first to report one.
    if (ViewNameCheck(genre, kind, 0, serverUsed) != 0) return {};
    return plat::Sjis(ViewGenreTable[genre - 1].kinds[kind - 1].name);
}

std::string ViewItemName(int genre, int kind, int item, bool serverUsed) {
    // Item 0 must be refused separately: ViewNameCheck accepts it, and items[item - 1] would then
    // read before the start of the list.
    if (item == 0 || ViewNameCheck(genre, kind, item, serverUsed) != 0) return {};
    return plat::Sjis(ViewGenreTable[genre - 1].kinds[kind - 1].items[item - 1]);
}

// Takes the engine's size value, 0 or 1, not the icon number of the control's members, which is
// one higher. Other sizes give an empty string.
std::string SymbolSizeName(int size) {
    if (size == 0) return plat::Sjis("小");
    if (size == 1) return plat::Sjis("大");
    return {};
}

}  // namespace qmv20
