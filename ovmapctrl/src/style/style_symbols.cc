// The symbol records: bitmap, anchor, hot spot and plane colours of every symbol number.
#include <array>

#include "style_lookup.h"
#include "symbol_bitmaps.h"

namespace {

constexpr int kHomeMarkSymbol = 243;

// Plane colours (palette indices) of each symbol's picture, plane by plane: filled pictures take
// the colour of their symbol family, pictures with a face have it white inside a coloured
// border, centre marks are white on a filled picture and coloured on a face.
struct SymbolPlanes {
    std::uint8_t planes[8];
};

constexpr SymbolPlanes kSymbolPlanes[kSymbolRecordCount] = {
    {11},  // 0: view entry 0
    {11},  // 1: view entry 1
    {11},  // 2: view entry 2
    {11},  // 3: view entry 3
    {11},  // 4: view entry 4
    {11},  // 5: view entry 5
    {11},  // 6: view entry 6
    {11},  // 7: view entry 7
    {11},  // 8: view entry 8
    {11},  // 9: view entry 9
    {11},  // 10: view entry 10
    {11},  // 11: view entry 11
    {11},  // 12: view entry 12
    {11},  // 13: view entry 13
    {44},  // 14: reserved
    {11},  // 15: view entry 15
    {11},  // 16: view entry 16
    {11},  // 17: view entry 17
    {11},  // 18: view entry 18
    {15},  // 19: view entry 189
    {15},  // 20: view entry 210
    {15},  // 21: view entry 211
    {15},  // 22: view entry 212
    {15},  // 23: view entry 213
    {15},  // 24: view entry 214
    {11},  // 25: view entry 25
    {11},  // 26: view entry 26
    {11},  // 27: view entry 27
    {11},  // 28: view entry 28
    {11},  // 29: view entry 29
    {11},  // 30: view entry 30
    {11},  // 31: view entry 31
    {11},  // 32: view entry 32
    {11},  // 33: view entry 33
    {11},  // 34: view entry 34
    {11},  // 35: view entry 35
    {11},  // 36: view entry 36
    {11},  // 37: view entry 37
    {11},  // 38: view entry 38
    {11},  // 39: view entry 39
    {11},  // 40: view entry 40
    {11},  // 41: view entry 41
    {11},  // 42: view entry 42
    {11},  // 43: view entry 43
    {11},  // 44: view entry 44
    {11},  // 45: view entry 45
    {11},  // 46: view entry 46
    {122},  // 47: view entry 178
    {216, 11},  // 48: view entry 48
    {216, 11},  // 49: view entry 49
    {216, 11},  // 50: view entry 50
    {216, 11},  // 51: view entry 51
    {216, 11},  // 52: view entry 52
    {216, 11},  // 53: view entry 53
    {216, 11},  // 54: view entry 54
    {216, 11},  // 55: view entry 55
    {216, 11},  // 56: view entry 56
    {216, 11},  // 57: view entry 57
    {216, 11},  // 58: view entry 58
    {216, 11},  // 59: view entry 59
    {216, 11},  // 60: view entry 60
    {216, 11},  // 61: view entry 61
    {216, 11},  // 62: view entry 62
    {216, 11},  // 63: view entry 63
    {216, 11},  // 64: view entry 64
    {216, 11},  // 65: view entry 65
    {216, 11},  // 66: view entry 66
    {216, 11},  // 67: view entry 67
    {216, 11},  // 68: view entry 68
    {216, 11},  // 69: view entry 69
    {216, 11},  // 70: view entry 70
    {216, 11},  // 71: view entry 71
    {216, 11},  // 72: view entry 72
    {216, 11},  // 73: view entry 73
    {216, 11},  // 74: view entry 74
    {216, 11},  // 75: view entry 75
    {216, 11},  // 76: view entry 76
    {216, 11},  // 77: view entry 77
    {216, 11},  // 78: view entry 78
    {216, 11},  // 79: view entry 79
    {216, 11},  // 80: view entry 80
    {216, 11},  // 81: view entry 81
    {216, 11},  // 82: view entry 82
    {216, 11},  // 83: view entry 83
    {216, 11},  // 84: view entry 84
    {216, 11},  // 85: view entry 85
    {216, 11},  // 86: view entry 86
    {216, 11},  // 87: view entry 87
    {216, 11},  // 88: view entry 88
    {216, 11},  // 89: view entry 89
    {216, 11},  // 90: view entry 90
    {216, 11},  // 91: view entry 91
    {216, 20},  // 92: view entry 92
    {216, 20},  // 93: view entry 93
    {216, 20},  // 94: view entry 94
    {216, 20},  // 95: view entry 95
    {20, 216},  // 96: view entry 96
    {20, 216},  // 97: view entry 97
    {20, 216},  // 98: view entry 98
    {20, 216},  // 99: view entry 99
    {20, 216},  // 100: view entry 100
    {20, 216},  // 101: view entry 101
    {20, 216},  // 102: view entry 102
    {20, 216},  // 103: view entry 103
    {20, 216},  // 104: view entry 104
    {20, 216},  // 105: view entry 105
    {20, 216},  // 106: view entry 106
    {20, 216},  // 107: view entry 107
    {193, 216},  // 108: view entry 108
    {193, 216},  // 109: view entry 109
    {193, 216},  // 110: view entry 110
    {193, 216},  // 111: view entry 111
    {193, 216},  // 112: view entry 112
    {193, 216},  // 113: view entry 113
    {193, 216},  // 114: view entry 114
    {193, 216},  // 115: view entry 115
    {193, 216},  // 116: view entry 116
    {193, 216},  // 117: view entry 117
    {193, 216},  // 118: view entry 118
    {193, 216},  // 119: view entry 119
    {193, 216},  // 120: view entry 120
    {193, 216},  // 121: view entry 121
    {193, 216},  // 122: view entry 122
    {193, 216},  // 123: view entry 123
    {82, 216},  // 124: view entry 124
    {82, 216},  // 125: view entry 125
    {82, 216},  // 126: view entry 126
    {82, 216},  // 127: view entry 127
    {82, 216},  // 128: view entry 128
    {82, 216},  // 129: view entry 129
    {82, 216},  // 130: view entry 130
    {82, 216},  // 131: view entry 131
    {82, 216},  // 132: view entry 132
    {82, 216},  // 133: view entry 133
    {82, 216},  // 134: view entry 134
    {82, 216},  // 135: view entry 135
    {82, 216},  // 136: view entry 136
    {82, 216},  // 137: view entry 137
    {82, 216},  // 138: view entry 138
    {82, 216},  // 139: view entry 139
    {82, 216},  // 140: view entry 140
    {44, 216},  // 141: not used by the point styles
    {82, 216},  // 142: view entry 142
    {82, 216},  // 143: view entry 143
    {216, 82, 82},  // 144: view entry 144
    {216, 145, 145},  // 145: view entry 145
    {216, 145, 145},  // 146: view entry 146
    {216, 145, 145},  // 147: view entry 147
    {216, 145, 145},  // 148: view entry 148
    {216, 145, 145},  // 149: view entry 149
    {216, 145, 145},  // 150: view entry 150
    {216, 145, 145},  // 151: view entry 151
    {216, 145, 145},  // 152: view entry 152
    {216, 145, 145},  // 153: view entry 153
    {216, 145, 145},  // 154: view entry 154
    {216, 145, 145},  // 155: view entry 155
    {216, 145, 145},  // 156: view entry 156
    {216, 145, 145},  // 157: view entry 157
    {216, 145, 145},  // 158: view entry 158
    {216, 145, 145},  // 159: view entry 159
    {216, 145, 145},  // 160: view entry 160
    {216, 145, 145},  // 161: view entry 161
    {216, 145, 145},  // 162: view entry 162
    {216, 145, 145},  // 163: view entry 163
    {216, 145, 145},  // 164: view entry 164
    {216, 145, 145},  // 165: view entry 165
    {216, 145, 145},  // 166: view entry 166
    {216, 145, 145},  // 167: view entry 167
    {216, 145, 145},  // 168: view entry 168
    {216, 145, 145},  // 169: view entry 169
    {216, 145, 145},  // 170: view entry 170
    {216, 145, 145},  // 171: view entry 171
    {216, 145, 145},  // 172: view entry 172
    {216, 145, 145},  // 173: view entry 173
    {216, 145, 145},  // 174: view entry 174
    {216, 145, 145},  // 175: view entry 175
    {216, 145, 145},  // 176: view entry 176
    {216, 122, 122},  // 177: view entry 177
    {216, 11, 11},  // 178: view entry 47
    {216, 122, 122},  // 179: view entry 179
    {216, 122, 122},  // 180: view entry 180
    {216, 122, 122},  // 181: view entry 181
    {216, 122, 122},  // 182: view entry 182
    {216, 122, 122},  // 183: view entry 183
    {216, 122, 122},  // 184: view entry 184
    {216, 122, 122},  // 185: view entry 185
    {216, 122, 122},  // 186: view entry 186
    {216, 122, 122},  // 187: view entry 187
    {216, 122, 122},  // 188: view entry 188
    {216, 11, 11},  // 189: view entry 19
    {216, 15, 15},  // 190: view entry 190
    {216, 15, 15},  // 191: view entry 191
    {15},  // 192: view entry 192
    {15},  // 193: view entry 193
    {15},  // 194: view entry 194
    {15},  // 195: view entry 195
    {15},  // 196: view entry 196
    {15},  // 197: view entry 197
    {15},  // 198: view entry 198
    {15},  // 199: view entry 199
    {15},  // 200: view entry 200
    {15},  // 201: view entry 201
    {15},  // 202: view entry 202
    {15},  // 203: view entry 203
    {15},  // 204: view entry 204
    {15},  // 205: view entry 205
    {15},  // 206: view entry 206
    {15},  // 207: view entry 207
    {15},  // 208: view entry 208
    {15},  // 209: view entry 209
    {11},  // 210: view entry 20
    {11},  // 211: view entry 21
    {11},  // 212: view entry 22
    {11},  // 213: view entry 23
    {11},  // 214: view entry 24
    {44},  // 215: not used by the point styles
    {44},  // 216: view entry 216
    {44},  // 217: view entry 217
    {44},  // 218: view entry 218
    {44},  // 219: view entry 219
    {44},  // 220: view entry 220
    {44},  // 221: view entry 221
    {44},  // 222: view entry 222
    {44},  // 223: view entry 223
    {44},  // 224: view entry 224
    {44},  // 225: view entry 225
    {44},  // 226: view entry 226
    {44},  // 227: view entry 227
    {44},  // 228: view entry 228
    {44},  // 229: view entry 229
    {44},  // 230: view entry 230
    {44},  // 231: view entry 231
    {44},  // 232: view entry 232
    {44},  // 233: view entry 233
    {44},  // 234: view entry 234
    {44},  // 235: view entry 235
    {44},  // 236: view entry 236
    {11},  // 237: view entry 14
    {44},  // 238: not used by the point styles
    {44},  // 239: not used by the point styles
    {44},  // 240: not used by the point styles
    {44},  // 241: not used by the point styles
    {44},  // 242: not used by the point styles
    {145},  // 243: home mark
};

std::array<SymbolRecord, kSymbolRecordCount> BuildRecords() {
    std::array<SymbolRecord, kSymbolRecordCount> records{};
    for (int n = 0; n < kSymbolRecordCount; ++n) {
        SymbolRecord& r = records[static_cast<std::size_t>(n)];
        r.bitmap = kMapSymbolBitmaps[n];
        r.anchor = 0x55;  // centred both ways
        for (int p = 0; p < 8; ++p) r.planes[p] = kSymbolPlanes[n].planes[p];
    }
    // The home mark stands with the tip of its pin on the point.
    SymbolRecord& home = records[kHomeMarkSymbol];
    home.bitmap = kHomeMarkBitmap;
    home.anchor = 0xFF;
    home.hotX = 7;
    home.hotY = 15;
    return records;
}

const std::array<SymbolRecord, kSymbolRecordCount>& Records() {
    static const std::array<SymbolRecord, kSymbolRecordCount> records = BuildRecords();
    return records;
}

}  // namespace

const SymbolRecord* StyleSymbolRecord(int number) {
    if (number < 0 || number >= kSymbolRecordCount) return nullptr;
    return &Records()[static_cast<std::size_t>(number)];
}

const SymbolRecord* StyleHomeMarkSymbol() { return &Records()[kHomeMarkSymbol]; }
