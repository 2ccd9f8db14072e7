// The overseas stock order and its pre-order parameters as tables. Both lay
// out one frame of 3697 bytes: the pre-order parameters send a subset of the
// order's fields at the order's offsets, so that the proxy reads both alike.
#pragma once

#include <cstdint>

#include "ZQProxyLib.h"
#include "orders/OrderTables.h"

using OverseaStockTexts = decltype(OverseaStockOrderRecord::apszText);

// The exports that use a row of the family's layout.
inline constexpr unsigned kByOverseaStockOrder = 1u;
inline constexpr unsigned kByOSPreOrderParam = 2u;
inline constexpr unsigned kByEveryOverseaStockCall = kByOverseaStockOrder | kByOSPreOrderParam;

inline constexpr FieldRule kOverseaStockOrderRules[] = {
    {2, 100, Shape::Required},
    {1, 100, Shape::Required},
    // Looks at #9 before #9's own rule has vouched for it.
    {3, 2, Shape::Conditional, OnlyIfFilled(9, When(Equals(9, "01", "02")))},
    {4, 10, Shape::Required},
    {5, 10, Shape::Required},
    {6, 4, Shape::Required},
    {7, 7, Shape::Required},
    {8, 1, Shape::Conditional, When(Equals(3, "OS"))},
    {9, 2, Shape::Required},
    {10, 2, Shape::Required},
    {11, 10, Shape::Required},
    {12, 1, Shape::Conditional, When(Equals(3, "OS"), Equals(9, "02"), Equals(10, "US"))},
    {13, 15, Shape::Conditional, When(Equals(3, "OS"))},
    {14, 15, Shape::Conditional, When(Equals(3, "OS"))},
    {15, 15, Shape::Conditional, When(Equals(3, "OS"))},
    // #3 given, but blank.
    {16, 20, Shape::Conditional, When(Equals(3, ""))},
    {17, 20, Shape::Conditional, When(Equals(3, ""))},
    {18, 2, Shape::Optional},
    {19, 1, Shape::Optional},
    {20, 30, Shape::Optional},
    {21, 20, Shape::Optional},
    {22, 2750, Shape::Optional},
    {23, 250, Shape::Optional},
    {24, 2, Shape::Required},
    {25, 6, Shape::Optional},
};

// Bytes 3447 to 3696 stay zero.
inline constexpr UsedBy<FieldCopy> kOverseaStockLayout[] = {
    {{1, 2, 100}, kByEveryOverseaStockCall},
    {{2, 102, 100}, kByEveryOverseaStockCall},
    {{3, 202, 2}, kByOverseaStockOrder},
    {{4, 204, 10}, kByEveryOverseaStockCall},
    {{5, 214, 10}, kByEveryOverseaStockCall},
    {{6, 224, 4}, kByEveryOverseaStockCall},
    {{7, 228, 7}, kByEveryOverseaStockCall},
    {{8, 235, 1}, kByOverseaStockOrder},
    {{9, 236, 2}, kByOverseaStockOrder},
    {{10, 238, 2}, kByEveryOverseaStockCall},
    {{11, 240, 10}, kByOverseaStockOrder},
    {{12, 250, 1}, kByOverseaStockOrder},
    {{13, 251, 15}, kByOverseaStockOrder},
    {{14, 266, 15}, kByOverseaStockOrder},
    {{15, 281, 15}, kByOverseaStockOrder},
    {{16, 296, 20}, kByEveryOverseaStockCall},
    {{17, 316, 20}, kByEveryOverseaStockCall},
    {{18, 336, 2}, kByEveryOverseaStockCall},
    {{19, 338, 1}, kByEveryOverseaStockCall},
    {{20, 339, 30}, kByEveryOverseaStockCall},
    {{21, 369, 20}, kByEveryOverseaStockCall},
    {{22, 389, 2750}, kByEveryOverseaStockCall},
    {{23, 3139, 250}, kByEveryOverseaStockCall},
    {{kMachineIdentity, 3389, 50}, kByEveryOverseaStockCall},
    {{24, 3439, 2}, kByEveryOverseaStockCall},
    {{25, 3441, 6}, kByOverseaStockOrder},
};

inline constexpr FieldRule kOSPreOrderParamRules[] = {
    {2, 100, Shape::Required},
    {1, 100, Shape::Required},
    {4, 10, Shape::Required},
    {5, 10, Shape::Required},
    {6, 4, Shape::Required},
    {7, 7, Shape::Required},
    {10, 2, Shape::Optional},
    {16, 20, Shape::Optional},
    {17, 20, Shape::Optional},
    {18, 2, Shape::Optional},
    {19, 1, Shape::Optional},
    {20, 30, Shape::Optional},
    {21, 20, Shape::Optional},
    {22, 2750, Shape::Optional},
    {23, 250, Shape::Optional},
    {24, 2, Shape::Required},
};

inline constexpr auto kOverseaStockOrderFields =
    RowsOf<CountRowsOf(kOverseaStockLayout, kByOverseaStockOrder)>(kOverseaStockLayout,
                                                                   kByOverseaStockOrder);
inline constexpr auto kOSPreOrderParamFields =
    RowsOf<CountRowsOf(kOverseaStockLayout, kByOSPreOrderParam)>(kOverseaStockLayout,
                                                                 kByOSPreOrderParam);

inline constexpr RequestTables kOverseaStockOrder{
    0x11, kOverseaStockOrderRules, kOverseaStockOrderFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kOSPreOrderParam{
    0x18, kOSPreOrderParamRules, kOSPreOrderParamFields.aRows, {}, kCommonCodes};

// Both requests read their own slots of the same record; the engine looks
// only at the slots its tables name. Any thread; Build takes the client's send
// lock inside SSLSendAll. Both may throw (Trim allocates).
class COverseaStockData {
public:
    virtual ~COverseaStockData() = default;

    int32_t CheckOverseaStockOrder(const OverseaStockTexts& apszText) const {
        return CheckRequest(kOverseaStockOrder, apszText);
    }
    int32_t CheckOSPreOrderParam(const OverseaStockTexts& apszText) const {
        return CheckRequest(kOSPreOrderParam, apszText);
    }
    int32_t BuildOverseaStockOrder(CZQClient& client, const OverseaStockTexts& apszText) const {
        return BuildRequest(kOverseaStockOrder, client, apszText);
    }
    int32_t BuildOSPreOrderParam(CZQClient& client, const OverseaStockTexts& apszText) const {
        return BuildRequest(kOSPreOrderParam, client, apszText);
    }
};
