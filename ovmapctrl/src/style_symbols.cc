// The symbol records: bitmap, anchor, hot spot and plane colours of every symbol number.
#include "style_lookup.h"

namespace {

// {bitmap, anchor, hot spot x, y, plane colours}. Anchor 0x55 centres the symbol both ways;
// the home mark stands with the tip of its pin (hot spot 7, 15) on the point.
constexpr SymbolRecord kSymbolRecords[kSymbolRecordCount] = {
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 0: view entry 0
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 1: view entry 1
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 2: view entry 2
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 3: view entry 3
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 4: view entry 4
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 5: view entry 5
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 6: view entry 6
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 7: view entry 7
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 8: view entry 8
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 9: view entry 9
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 10: view entry 10
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 11: view entry 11
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 12: view entry 12
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 13: view entry 13
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 14: reserved
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 15: view entry 15
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 16: view entry 16
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 17: view entry 17
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 18: view entry 18
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 19: view entry 189
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 20: view entry 210
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 21: view entry 211
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 22: view entry 212
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 23: view entry 213
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 24: view entry 214
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 25: view entry 25
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 26: view entry 26
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 27: view entry 27
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 28: view entry 28
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 29: view entry 29
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 30: view entry 30
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 31: view entry 31
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 32: view entry 32
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 33: view entry 33
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 34: view entry 34
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 35: view entry 35
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 36: view entry 36
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 37: view entry 37
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 38: view entry 38
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 39: view entry 39
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 40: view entry 40
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 41: view entry 41
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 42: view entry 42
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 43: view entry 43
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 44: view entry 44
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 45: view entry 45
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 46: view entry 46
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 47: view entry 178
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 48: view entry 48
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 49: view entry 49
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 50: view entry 50
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 51: view entry 51
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 52: view entry 52
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 53: view entry 53
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 54: view entry 54
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 55: view entry 55
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 56: view entry 56
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 57: view entry 57
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 58: view entry 58
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 59: view entry 59
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 60: view entry 60
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 61: view entry 61
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 62: view entry 62
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 63: view entry 63
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 64: view entry 64
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 65: view entry 65
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 66: view entry 66
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 67: view entry 67
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 68: view entry 68
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 69: view entry 69
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 70: view entry 70
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 71: view entry 71
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 72: view entry 72
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 73: view entry 73
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 74: view entry 74
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 75: view entry 75
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 76: view entry 76
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 77: view entry 77
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 78: view entry 78
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 79: view entry 79
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 80: view entry 80
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 81: view entry 81
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 82: view entry 82
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 83: view entry 83
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 84: view entry 84
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 85: view entry 85
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 86: view entry 86
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 87: view entry 87
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 88: view entry 88
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 89: view entry 89
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 90: view entry 90
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 91: view entry 91
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 92: view entry 92
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 93: view entry 93
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 94: view entry 94
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 95: view entry 95
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 96: view entry 96
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 97: view entry 97
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 98: view entry 98
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 99: view entry 99
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 100: view entry 100
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 101: view entry 101
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 102: view entry 102
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 103: view entry 103
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 104: view entry 104
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 105: view entry 105
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 106: view entry 106
    {nullptr, 0x55, 0, 0, {216, 20, 1, 0, 0, 0, 0, 0}},  // 107: view entry 107
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 108: view entry 108
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 109: view entry 109
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 110: view entry 110
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 111: view entry 111
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 112: view entry 112
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 113: view entry 113
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 114: view entry 114
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 115: view entry 115
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 116: view entry 116
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 117: view entry 117
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 118: view entry 118
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 119: view entry 119
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 120: view entry 120
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 121: view entry 121
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 122: view entry 122
    {nullptr, 0x55, 0, 0, {216, 193, 1, 0, 0, 0, 0, 0}},  // 123: view entry 123
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 124: view entry 124
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 125: view entry 125
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 126: view entry 126
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 127: view entry 127
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 128: view entry 128
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 129: view entry 129
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 130: view entry 130
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 131: view entry 131
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 132: view entry 132
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 133: view entry 133
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 134: view entry 134
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 135: view entry 135
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 136: view entry 136
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 137: view entry 137
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 138: view entry 138
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 139: view entry 139
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 140: view entry 140
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 141: not used by the point styles
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 142: view entry 142
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 143: view entry 143
    {nullptr, 0x55, 0, 0, {216, 82, 1, 0, 0, 0, 0, 0}},  // 144: view entry 144
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 145: view entry 145
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 146: view entry 146
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 147: view entry 147
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 148: view entry 148
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 149: view entry 149
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 150: view entry 150
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 151: view entry 151
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 152: view entry 152
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 153: view entry 153
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 154: view entry 154
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 155: view entry 155
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 156: view entry 156
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 157: view entry 157
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 158: view entry 158
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 159: view entry 159
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 160: view entry 160
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 161: view entry 161
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 162: view entry 162
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 163: view entry 163
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 164: view entry 164
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 165: view entry 165
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 166: view entry 166
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 167: view entry 167
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 168: view entry 168
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 169: view entry 169
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 170: view entry 170
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 171: view entry 171
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 172: view entry 172
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 173: view entry 173
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 174: view entry 174
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 175: view entry 175
    {nullptr, 0x55, 0, 0, {216, 145, 1, 0, 0, 0, 0, 0}},  // 176: view entry 176
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 177: view entry 177
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 178: view entry 47
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 179: view entry 179
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 180: view entry 180
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 181: view entry 181
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 182: view entry 182
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 183: view entry 183
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 184: view entry 184
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 185: view entry 185
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 186: view entry 186
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 187: view entry 187
    {nullptr, 0x55, 0, 0, {216, 122, 1, 0, 0, 0, 0, 0}},  // 188: view entry 188
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 189: view entry 19
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 190: view entry 190
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 191: view entry 191
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 192: view entry 192
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 193: view entry 193
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 194: view entry 194
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 195: view entry 195
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 196: view entry 196
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 197: view entry 197
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 198: view entry 198
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 199: view entry 199
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 200: view entry 200
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 201: view entry 201
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 202: view entry 202
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 203: view entry 203
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 204: view entry 204
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 205: view entry 205
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 206: view entry 206
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 207: view entry 207
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 208: view entry 208
    {nullptr, 0x55, 0, 0, {216, 15, 1, 0, 0, 0, 0, 0}},  // 209: view entry 209
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 210: view entry 20
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 211: view entry 21
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 212: view entry 22
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 213: view entry 23
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 214: view entry 24
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 215: not used by the point styles
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 216: view entry 216
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 217: view entry 217
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 218: view entry 218
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 219: view entry 219
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 220: view entry 220
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 221: view entry 221
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 222: view entry 222
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 223: view entry 223
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 224: view entry 224
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 225: view entry 225
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 226: view entry 226
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 227: view entry 227
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 228: view entry 228
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 229: view entry 229
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 230: view entry 230
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 231: view entry 231
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 232: view entry 232
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 233: view entry 233
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 234: view entry 234
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 235: view entry 235
    {nullptr, 0x55, 0, 0, {216, 44, 1, 0, 0, 0, 0, 0}},  // 236: view entry 236
    {nullptr, 0x55, 0, 0, {216, 11, 1, 0, 0, 0, 0, 0}},  // 237: view entry 14
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 238: not used by the point styles
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 239: not used by the point styles
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 240: not used by the point styles
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 241: not used by the point styles
    {nullptr, 0x55, 0, 0, {216, 1, 1, 0, 0, 0, 0, 0}},  // 242: not used by the point styles
    {nullptr, 0xFF, 7, 15, {145, 216, 1, 0, 0, 0, 0, 0}},  // 243: home mark
};

constexpr int kHomeMarkSymbol = 243;

}  // namespace

const SymbolRecord* StyleSymbolRecord(int number) {
    return number >= 0 && number < kSymbolRecordCount ? &kSymbolRecords[number] : nullptr;
}

const SymbolRecord* StyleHomeMarkSymbol() { return &kSymbolRecords[kHomeMarkSymbol]; }
