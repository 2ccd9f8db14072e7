// Stock orders: the order (0x01), its alteration (0x03) and the
// pre-alteration (0x15). One record and one 3668-byte layout serve all three;
// each sends its own subset of the fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orders/OrderTables.h"

// The exports that use a row of the family's tables.
inline constexpr unsigned kStockOrderUse = 1u;
inline constexpr unsigned kStockAlterUse = 2u;
inline constexpr unsigned kPreAlterStockUse = 4u;
inline constexpr unsigned kAllStockUses = kStockOrderUse | kStockAlterUse | kPreAlterStockUse;

inline constexpr UsedBy<FieldCopy> kStockLayout[] = {
    {{1, 2, 100}, kAllStockUses},
    {{2, 102, 100}, kAllStockUses},
    {{3, 202, 10}, kAllStockUses},
    {{4, 212, 10}, kAllStockUses},
    {{5, 222, 4}, kAllStockUses},
    {{6, 226, 7}, kAllStockUses},
    {{7, 233, 6}, kAllStockUses},
    {{8, 239, 1}, kAllStockUses},
    {{9, 240, 1}, kStockOrderUse | kStockAlterUse},
    {{10, 241, 1}, kAllStockUses},
    {{11, 242, 1}, kStockOrderUse | kStockAlterUse},
    {{12, 243, 8}, kAllStockUses},
    {{13, 251, 15}, kAllStockUses},
    {{14, 266, 1}, kAllStockUses},
    {{15, 267, 20}, kStockAlterUse | kPreAlterStockUse},
    {{16, 287, 20}, kStockAlterUse | kPreAlterStockUse},
    {{17, 307, 2}, kAllStockUses},
    {{18, 309, 2}, kAllStockUses},
    {{19, 311, 250}, kAllStockUses},
    {{20, 561, 2750}, kAllStockUses},
    {{21, 3311, 30}, kAllStockUses},
    {{22, 3341, 20}, kAllStockUses},
    {{23, 3361, 1}, kAllStockUses},
    {{kMachineIdentity, 3362, 50}, kAllStockUses},
    {{24, 3412, 6}, kStockOrderUse | kStockAlterUse},
    {{25, 3418, 8}, kPreAlterStockUse},
    {{26, 3426, 1}, kPreAlterStockUse},
    {{27, 3427, 15}, kPreAlterStockUse},
};
inline constexpr auto kStockOrderFields =
    RowsOf<CountRowsOf(kStockLayout, kStockOrderUse)>(kStockLayout, kStockOrderUse);
inline constexpr auto kStockAlterFields =
    RowsOf<CountRowsOf(kStockLayout, kStockAlterUse)>(kStockLayout, kStockAlterUse);
inline constexpr auto kPreAlterStockFields =
    RowsOf<CountRowsOf(kStockLayout, kPreAlterStockUse)>(kStockLayout, kPreAlterStockUse);

inline constexpr FieldRule kStockOrderRules[] = {
    {2, 100, Shape::Required}, {1, 100, Shape::Required},  {3, 10, Shape::Required},
    {4, 10, Shape::Required},  {5, 4, Shape::Required},    {6, 7, Shape::Required},
    {7, 6, Shape::Required},   {8, 1, Shape::Required},    {9, 1, Shape::Required},
    {10, 1, Shape::Required},  {11, 1, Shape::Required},   {12, 8, Shape::Required},
    {13, 15, Shape::Required}, {14, 1, Shape::Required},   {17, 2, Shape::Required},
    {18, 2, Shape::Optional},  {19, 250, Shape::Optional}, {20, 2750, Shape::Optional},
    {21, 30, Shape::Optional}, {22, 20, Shape::Optional},  {23, 1, Shape::Optional},
    {24, 6, Shape::Optional},
};

inline constexpr FieldRule kStockAlterRules[] = {
    {2, 100, Shape::Required},
    {1, 100, Shape::Required},
    {3, 10, Shape::Required},
    {4, 10, Shape::Required},
    {5, 4, Shape::Required},
    {6, 7, Shape::Required},
    {7, 6, Shape::Required},
    {8, 1, Shape::Required},
    {9, 1, Shape::Required},
    {10, 1, Shape::Required},
    {11, 1, Shape::Required},
    {12, 8, Shape::Required},
    {13, 15, Shape::Conditional, When(Equals(8, "C"))},
    {14, 1, Shape::Required},
    {15, 13, Shape::Required},
    {16, 5, Shape::Required},
    {17, 2, Shape::Required},
    {18, 2, Shape::Optional},
    {19, 250, Shape::Optional},
    {20, 2750, Shape::Optional},
    {21, 30, Shape::Optional},
    {22, 20, Shape::Optional},
    {23, 1, Shape::Optional},
    {24, 6, Shape::Optional},
};

// Checked in this order, not in slot order: #13, #25, #12 and #10 follow #8.
inline constexpr FieldRule kPreAlterStockRules[] = {
    {2, 100, Shape::Required},   {1, 100, Shape::Required}, {3, 10, Shape::Required},
    {4, 10, Shape::Required},    {5, 4, Shape::Optional},   {6, 7, Shape::Optional},
    {7, 6, Shape::Optional},     {8, 1, Shape::Required},   {13, 15, Shape::Optional},
    {25, 8, Shape::Optional},    {12, 8, Shape::Optional},  {10, 1, Shape::Optional},
    {14, 1, Shape::Optional},    {15, 13, Shape::Optional}, {16, 5, Shape::Optional},
    {17, 2, Shape::Required},    {18, 2, Shape::Optional},  {19, 250, Shape::Optional},
    {20, 2750, Shape::Optional}, {21, 30, Shape::Optional}, {22, 20, Shape::Optional},
    {23, 1, Shape::Optional},    {26, 1, Shape::Optional},  {27, 15, Shape::Optional},
};

inline constexpr RequestTables kStockOrder{
    0x01, kStockOrderRules, kStockOrderFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kStockAlter{
    0x03, kStockAlterRules, kStockAlterFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kPreAlterStock{
    0x15, kPreAlterStockRules, kPreAlterStockFields.aRows, {}, kCommonCodes};

// The texts of a StockOrderRecord, #1 to #27.
using StockTexts = const decltype(StockOrderRecord::apszText)&;

// The family's checks and builders. Host thread; the builders take the
// client's send lock inside SSLSendAll. All may throw (Trim allocates).
class CStockData {
public:
    virtual ~CStockData() = default;

    // The first failing rule's code, or the all-passed value n+3.
    int32_t CheckStockOrder(StockTexts apszText) const {
        return CheckRequest(kStockOrder, apszText);
    }
    int32_t CheckStockAlter(StockTexts apszText) const {
        return CheckRequest(kStockAlter, apszText);
    }
    int32_t CheckPreAlterStock(StockTexts apszText) const {
        return CheckRequest(kPreAlterStock, apszText);
    }

    // A failing rule's code, or the frame is written: 0, or the write-failed code.
    int32_t BuildStockOrder(CZQClient& client, StockTexts apszText) const {
        return BuildRequest(kStockOrder, client, apszText);
    }
    int32_t BuildStockAlter(CZQClient& client, StockTexts apszText) const {
        return BuildRequest(kStockAlter, client, apszText);
    }
    int32_t BuildPreAlterStock(CZQClient& client, StockTexts apszText) const {
        return BuildRequest(kPreAlterStock, client, apszText);
    }
};
