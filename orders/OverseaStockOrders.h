// The overseas stock order and its pre-order parameters as tables. Both lay
// out one frame of 3697 bytes: the pre-order parameters send a subset of the
// order's fields at the order's offsets, so that the proxy reads both alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ZQProxyLib.h"
#include "protocol/RequestEngine.h"

using OverseaStockTexts = decltype(OverseaStockOrderRecord::apszText);

// The fields of a layout whose slots are listed, in the list's order. A slot
// that the layout lacks gives an empty row, which IsWellFormed rejects.
template <size_t N>
struct FieldSelection {
    FieldCopy aRows[N];
};
template <size_t N, size_t M>
constexpr FieldSelection<N> SelectFields(const FieldCopy (&aLayout)[M], const int (&aSlots)[N]) {
    FieldSelection<N> s{};
    for (size_t i = 0; i < N; ++i)
        for (const FieldCopy& f : aLayout)
            if (f.nSlot == aSlots[i]) s.aRows[i] = f;
    return s;
}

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
inline constexpr FieldCopy kOverseaStockFields[] = {
    {1, 2, 100},     {2, 102, 100},   {3, 202, 2},      {4, 204, 10},
    {5, 214, 10},    {6, 224, 4},     {7, 228, 7},      {8, 235, 1},
    {9, 236, 2},     {10, 238, 2},    {11, 240, 10},    {12, 250, 1},
    {13, 251, 15},   {14, 266, 15},   {15, 281, 15},    {16, 296, 20},
    {17, 316, 20},   {18, 336, 2},    {19, 338, 1},     {20, 339, 30},
    {21, 369, 20},   {22, 389, 2750}, {23, 3139, 250},  {kMachineIdentity, 3389, 50},
    {24, 3439, 2},   {25, 3441, 6},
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

inline constexpr int kOSPreOrderParamSlots[] = {
    1, 2, 4, 5, 6, 7, 10, 16, 17, 18, 19, 20, 21, 22, 23, kMachineIdentity, 24};
inline constexpr auto kOSPreOrderParamFields =
    SelectFields(kOverseaStockFields, kOSPreOrderParamSlots);

inline constexpr RequestTables kOverseaStockOrder{0x11, kOverseaStockOrderRules,
                                                  kOverseaStockFields, {}, kCommonCodes};
inline constexpr RequestTables kOSPreOrderParam{0x18, kOSPreOrderParamRules,
                                                kOSPreOrderParamFields.aRows, {}, kCommonCodes};

static_assert(IsWellFormed(kOverseaStockOrder) && IsWellFormed(kOSPreOrderParam));
static_assert(MaxSlot(kOverseaStockOrder) == static_cast<int>(std::extent_v<OverseaStockTexts>) &&
              MaxSlot(kOSPreOrderParam) <= MaxSlot(kOverseaStockOrder));
static_assert(sizeof(OverseaStockOrderRecord) == 26 * 8, "the host passes 8-byte pointers");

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
