// The overseas bond order as tables. Its frame has the size and offsets of the
// overseas stock order; the record's #12 is never read, so byte 250 stays zero.
#pragma once

#include <cstdint>

#include "ZQProxyLib.h"
#include "orders/OrderTables.h"

using OverseaBondTexts = decltype(OverseaBondOrderRecord::apszText);

inline constexpr FieldRule kOverseaBondOrderRules[] = {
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
};

// Byte 250 and bytes 3441 to 3696 stay zero.
inline constexpr FieldCopy kOverseaBondFields[] = {
    {1, 2, 100},     {2, 102, 100},   {3, 202, 2},      {4, 204, 10},
    {5, 214, 10},    {6, 224, 4},     {7, 228, 7},      {8, 235, 1},
    {9, 236, 2},     {10, 238, 2},    {11, 240, 10},    {13, 251, 15},
    {14, 266, 15},   {15, 281, 15},   {16, 296, 20},    {17, 316, 20},
    {18, 336, 2},    {19, 338, 1},    {20, 339, 30},    {21, 369, 20},
    {22, 389, 2750}, {23, 3139, 250}, {kMachineIdentity, 3389, 50},
    {24, 3439, 2},
};

inline constexpr RequestTables kOverseaBondOrder{0x13, kOverseaBondOrderRules, kOverseaBondFields,
                                                 {}, kCommonCodes};

// Any thread; Build takes the client's send lock inside SSLSendAll. Both may
// throw (Trim allocates).
class COverseaBondData {
public:
    virtual ~COverseaBondData() = default;

    int32_t CheckOverseaBondOrder(const OverseaBondTexts& apszText) const {
        return CheckRequest(kOverseaBondOrder, apszText);
    }
    int32_t BuildOverseaBondOrder(CZQClient& client, const OverseaBondTexts& apszText) const {
        return BuildRequest(kOverseaBondOrder, client, apszText);
    }
};
