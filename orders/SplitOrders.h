// The split order: 31 texts and the machine identity in one 3690-byte frame of
// type 0x50. No rule depends on another text. Its codes put the all-passed
// value right after the rules (32), then the null handle (33) and the failed
// write (34).
#pragma once

#include <cstdint>

#include "ZQProxyLib.h"
#include "orders/OrderTables.h"

inline constexpr FieldRule kSplitOrderRules[] = {
    {2, 100, Shape::Required},  {1, 100, Shape::Required},   {3, 1, Shape::Required},
    {4, 10, Shape::Required},   {5, 10, Shape::Required},    {6, 7, Shape::Required},
    {7, 3, Shape::Optional},    {8, 7, Shape::Required},     {9, 7, Shape::Optional},
    {10, 1, Shape::Required},   {11, 3, Shape::Required},    {12, 6, Shape::Required},
    {13, 1, Shape::Required},   {14, 1, Shape::Required},    {15, 1, Shape::Required},
    {16, 1, Shape::Required},   {17, 1, Shape::Required},    {18, 8, Shape::Required},
    {19, 8, Shape::Required},   {20, 15, Shape::Required},   {21, 6, Shape::Optional},
    {22, 2, Shape::Required},   {23, 15, Shape::Required},   {24, 2, Shape::Optional},
    {25, 250, Shape::Optional}, {26, 2750, Shape::Optional}, {27, 30, Shape::Optional},
    {28, 20, Shape::Optional},  {29, 1, Shape::Optional},    {30, 20, Shape::Optional},
    {31, 20, Shape::Optional},
};

inline constexpr FieldCopy kSplitOrderFields[] = {
    {1, 2, 100},    {2, 102, 100},   {3, 202, 1},     {4, 203, 10},    {5, 213, 10},
    {6, 223, 7},    {7, 230, 3},     {8, 233, 7},     {9, 240, 7},     {10, 247, 1},
    {11, 248, 3},   {12, 251, 6},    {13, 257, 1},    {14, 258, 1},    {15, 259, 1},
    {16, 260, 1},   {17, 261, 1},    {18, 262, 8},    {19, 270, 8},    {20, 278, 15},
    {21, 293, 6},   {22, 299, 2},    {23, 301, 15},   {24, 316, 2},    {25, 318, 250},
    {26, 568, 2750}, {27, 3318, 30}, {28, 3348, 20},  {29, 3368, 1},   {30, 3369, 20},
    {31, 3389, 20}, {kMachineIdentity, 3409, 50},
};

inline constexpr RequestTables kSplitOrder{0x50, kSplitOrderRules, kSplitOrderFields, {},
                                           kHandleAfterAllValidCodes};

using SplitTexts = const char* const (&)[31];

// Check gives the first failing rule's code or 32; Build checks, lays out and
// sends, giving 0, a rule code or 34. Host thread; Build takes the client's
// send lock inside SSLSendAll. Both may throw.
class CSplitData {
public:
    virtual ~CSplitData() = default;

    int32_t CheckSplitOrder(SplitTexts apszText) const;
    int32_t BuildSplitOrder(CZQClient& client, SplitTexts apszText) const;
};
