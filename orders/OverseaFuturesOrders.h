// Overseas futures: the order, its alteration (both type 0x09) and the
// pre-order parameters (0x17), all three from one record of 45 texts in one
// 3796-byte layout. Nothing in a 0x09 frame names its kind: an order always
// carries #3, an alteration always carries #27.
//
// Every rule's maximum is its field's width, so no text is ever sent cut.
#pragma once

#include <cstdint>

#include "ZQProxyLib.h"
#include "orders/OrderTables.h"

// The exports that use a row of the family's layout.
inline constexpr unsigned kByOverseaFuturesOrder = 1u;
inline constexpr unsigned kByOverseaFuturesAlter = 2u;
inline constexpr unsigned kByOFPreOrderParam = 4u;
inline constexpr unsigned kByEveryOverseaFuturesCall =
    kByOverseaFuturesOrder | kByOverseaFuturesAlter | kByOFPreOrderParam;

inline constexpr UsedBy<FieldCopy> kOverseaFuturesLayout[] = {
    {{1, 2, 100}, kByEveryOverseaFuturesCall},
    {{2, 102, 100}, kByEveryOverseaFuturesCall},
    {{3, 202, 2}, kByOverseaFuturesOrder},
    {{4, 204, 10}, kByEveryOverseaFuturesCall},
    {{5, 214, 10}, kByEveryOverseaFuturesCall},
    {{6, 224, 7}, kByEveryOverseaFuturesCall},
    {{7, 231, 3}, kByEveryOverseaFuturesCall},
    {{8, 234, 7}, kByEveryOverseaFuturesCall},
    {{9, 241, 1}, kByEveryOverseaFuturesCall},
    {{10, 242, 7}, kByEveryOverseaFuturesCall},
    {{11, 249, 1}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{12, 250, 1}, kByOverseaFuturesOrder},
    {{13, 251, 1}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{14, 252, 7}, kByEveryOverseaFuturesCall},
    {{15, 259, 6}, kByEveryOverseaFuturesCall},
    {{16, 265, 8}, kByEveryOverseaFuturesCall},
    {{17, 273, 1}, kByEveryOverseaFuturesCall},
    {{18, 274, 1}, kByEveryOverseaFuturesCall},
    {{19, 275, 7}, kByEveryOverseaFuturesCall},
    {{20, 282, 6}, kByEveryOverseaFuturesCall},
    {{21, 288, 8}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{22, 296, 1}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{23, 297, 1}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{24, 298, 1}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{25, 299, 8}, kByEveryOverseaFuturesCall},
    {{26, 307, 8}, kByEveryOverseaFuturesCall},
    {{27, 315, 20}, kByOverseaFuturesAlter | kByOFPreOrderParam},
    {{28, 335, 20}, kByOverseaFuturesAlter | kByOFPreOrderParam},
    {{29, 355, 2}, kByEveryOverseaFuturesCall},
    {{30, 357, 250}, kByEveryOverseaFuturesCall},
    {{31, 607, 2750}, kByEveryOverseaFuturesCall},
    {{32, 3357, 30}, kByEveryOverseaFuturesCall},
    {{33, 3387, 20}, kByEveryOverseaFuturesCall},
    {{34, 3407, 1}, kByEveryOverseaFuturesCall},
    {{35, 3408, 2}, kByEveryOverseaFuturesCall},
    {{36, 3410, 15}, kByEveryOverseaFuturesCall},
    {{37, 3425, 15}, kByEveryOverseaFuturesCall},
    {{38, 3440, 10}, kByEveryOverseaFuturesCall},
    {{39, 3450, 15}, kByOverseaFuturesOrder | kByOFPreOrderParam},
    {{40, 3465, 15}, kByOverseaFuturesOrder | kByOFPreOrderParam},
    {{41, 3480, 10}, kByOverseaFuturesOrder | kByOFPreOrderParam},
    {{kMachineIdentity, 3490, 50}, kByEveryOverseaFuturesCall},
    {{42, 3540, 6}, kByOverseaFuturesOrder | kByOverseaFuturesAlter},
    {{43, 3546, 15}, kByOFPreOrderParam},
    {{44, 3561, 15}, kByOFPreOrderParam},
    {{45, 3576, 10}, kByOFPreOrderParam},
};

// #16 and #17 belong to an order on the "OO" kind only.
inline constexpr Condition kOnKindOO = When(Equals(3, "OO"));
// #25 is needed for condition "5", #36 for condition "7".
inline constexpr Condition kOnCondition5 = When(Equals(9, "5"));
inline constexpr Condition kOnCondition7 = When(Equals(9, "7"));

inline constexpr FieldRule kOverseaFuturesOrderRules[] = {
    {2, 100, Shape::Required},   {1, 100, Shape::Required},
    {3, 2, Shape::Required},     {4, 10, Shape::Required},
    {5, 10, Shape::Required},    {6, 7, Shape::Required},
    {7, 3, Shape::Required},     {8, 7, Shape::Required},
    {9, 1, Shape::Required},     {10, 7, Shape::Required},
    {11, 1, Shape::Required},    {12, 1, Shape::Optional},
    {13, 1, Shape::Required},    {14, 7, Shape::Required},
    {15, 6, Shape::Required},    {16, 8, Shape::Conditional, kOnKindOO},
    {17, 1, Shape::Conditional, kOnKindOO},
    {18, 1, Shape::Required},    {19, 7, Shape::Optional},
    {20, 6, Shape::Optional},    {21, 8, Shape::Optional},
    {22, 1, Shape::Optional},    {23, 1, Shape::Optional},
    {24, 1, Shape::Required},    {25, 8, Shape::Required},
    {26, 8, Shape::Optional},    {29, 2, Shape::Optional},
    {30, 250, Shape::Optional},  {31, 2750, Shape::Optional},
    {32, 30, Shape::Optional},   {33, 20, Shape::Optional},
    {34, 1, Shape::Optional},    {35, 2, Shape::Required},
    {36, 15, Shape::Required},   {37, 15, Shape::Optional},
    {38, 10, Shape::Optional},   {39, 15, Shape::Optional},
    {40, 15, Shape::Optional},   {41, 10, Shape::Optional},
    {42, 6, Shape::Optional},
};

inline constexpr FieldRule kOverseaFuturesAlterRules[] = {
    {2, 100, Shape::Required},   {1, 100, Shape::Required},
    {4, 10, Shape::Required},    {5, 10, Shape::Required},
    {6, 7, Shape::Required},     {7, 3, Shape::Required},
    {8, 7, Shape::Required},     {9, 1, Shape::Required},
    {10, 7, Shape::Optional},    {11, 1, Shape::Optional},
    {13, 1, Shape::Optional},    {14, 7, Shape::Optional},
    {15, 6, Shape::Optional},    {16, 8, Shape::Optional},
    {17, 1, Shape::Optional},    {18, 1, Shape::Optional},
    {19, 7, Shape::Optional},    {20, 6, Shape::Optional},
    {21, 8, Shape::Optional},    {22, 1, Shape::Optional},
    {23, 1, Shape::Optional},    {24, 1, Shape::Optional},
    {25, 8, Shape::Conditional, kOnCondition5},
    {26, 8, Shape::Optional},    {27, 20, Shape::Required},
    {28, 20, Shape::Optional},   {29, 2, Shape::Optional},
    {30, 250, Shape::Optional},  {31, 2750, Shape::Optional},
    {32, 30, Shape::Optional},   {33, 20, Shape::Optional},
    {34, 1, Shape::Optional},    {35, 2, Shape::Required},
    {36, 15, Shape::Conditional, kOnCondition7},
    {37, 15, Shape::Optional},   {38, 10, Shape::Optional},
    {42, 6, Shape::Optional},
};

// The last two rows, #19 and #20, run after every other rule although their
// slots come earlier, and take the codes after the all-passed value (38, 39).
inline constexpr FieldRule kOFPreOrderParamRules[] = {
    {2, 100, Shape::Required},   {1, 100, Shape::Required},
    {4, 10, Shape::Required},    {5, 10, Shape::Required},
    {6, 7, Shape::Optional},     {7, 3, Shape::Optional},
    {8, 7, Shape::Optional},     {9, 1, Shape::Required},
    {10, 7, Shape::Optional},    {14, 7, Shape::Optional},
    {15, 6, Shape::Optional},    {16, 8, Shape::Optional},
    {17, 1, Shape::Optional},    {18, 1, Shape::Optional},
    {25, 8, Shape::Conditional, kOnCondition5},
    {26, 8, Shape::Optional},    {27, 20, Shape::Optional},
    {28, 20, Shape::Optional},   {29, 2, Shape::Optional},
    {30, 250, Shape::Optional},  {31, 2750, Shape::Optional},
    {32, 30, Shape::Optional},   {33, 20, Shape::Optional},
    {34, 1, Shape::Optional},    {35, 2, Shape::Required},
    {36, 15, Shape::Conditional, kOnCondition7},
    {37, 15, Shape::Optional},   {38, 10, Shape::Optional},
    {39, 15, Shape::Optional},   {40, 15, Shape::Optional},
    {41, 10, Shape::Optional},   {43, 15, Shape::Optional},
    {44, 15, Shape::Optional},   {45, 10, Shape::Optional},
    {19, 7, Shape::Optional},    {20, 6, Shape::Optional},
};

inline constexpr auto kOverseaFuturesOrderFields =
    RowsOf<CountRowsOf(kOverseaFuturesLayout, kByOverseaFuturesOrder)>(kOverseaFuturesLayout,
                                                                       kByOverseaFuturesOrder);
inline constexpr auto kOverseaFuturesAlterFields =
    RowsOf<CountRowsOf(kOverseaFuturesLayout, kByOverseaFuturesAlter)>(kOverseaFuturesLayout,
                                                                       kByOverseaFuturesAlter);
inline constexpr auto kOFPreOrderParamFields =
    RowsOf<CountRowsOf(kOverseaFuturesLayout, kByOFPreOrderParam)>(kOverseaFuturesLayout,
                                                                   kByOFPreOrderParam);

inline constexpr RequestTables kOverseaFuturesOrder{
    0x09, kOverseaFuturesOrderRules, kOverseaFuturesOrderFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kOverseaFuturesAlter{
    0x09, kOverseaFuturesAlterRules, kOverseaFuturesAlterFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kOFPreOrderParam{
    0x17, kOFPreOrderParamRules, kOFPreOrderParamFields.aRows, {}, kTwoLateRulesCodes};

using OverseaFuturesTexts = const char* const (&)[45];

// The family's checks and builders. Checks give the first failing rule's code
// or the all-passed value; builders check, lay out and send, giving 0, a rule
// code or the write-failed code. Host thread; the builders take the client's
// send lock inside SSLSendAll. All may throw.
class COverseaFuturesData {
public:
    virtual ~COverseaFuturesData() = default;

    int32_t CheckOverseaFuturesOrder(OverseaFuturesTexts apszText) const;
    int32_t CheckOverseaFuturesAlter(OverseaFuturesTexts apszText) const;
    int32_t CheckOFPreOrderParam(OverseaFuturesTexts apszText) const;

    int32_t BuildOverseaFuturesOrder(CZQClient& client, OverseaFuturesTexts apszText) const;
    int32_t BuildOverseaFuturesAlter(CZQClient& client, OverseaFuturesTexts apszText) const;
    int32_t BuildOFPreOrderParam(CZQClient& client, OverseaFuturesTexts apszText) const;
};
