// Futures and options orders: the order (0x05), three alterations (0x07 all
// three: by book and sequence number, by sequence number alone, by book number
// alone) and the pre-alteration (0x16). One record and one 3716-byte layout
// serve all five; each sends its own subset of the fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orders/OrderTables.h"

// The exports that use a row of the family's tables.
inline constexpr unsigned kFuturesOrderUse = 1u;
inline constexpr unsigned kFuturesAlterUse = 2u;
inline constexpr unsigned kFuturesAlterBySeqnoUse = 4u;
inline constexpr unsigned kFuturesAlterByBooknoUse = 8u;
inline constexpr unsigned kPreAlterFuturesUse = 16u;
inline constexpr unsigned kAlterationUses =
    kFuturesAlterUse | kFuturesAlterBySeqnoUse | kFuturesAlterByBooknoUse;
inline constexpr unsigned kAllFuturesUses =
    kFuturesOrderUse | kAlterationUses | kPreAlterFuturesUse;

// #33 is the book number, #34 the sequence number.
inline constexpr UsedBy<FieldCopy> kFuturesLayout[] = {
    {{1, 2, 100}, kAllFuturesUses},
    {{2, 102, 100}, kAllFuturesUses},
    {{3, 202, 2}, kFuturesOrderUse},
    {{4, 204, 10}, kAllFuturesUses},
    {{5, 214, 10}, kAllFuturesUses},
    {{6, 224, 7}, kAllFuturesUses},
    {{7, 231, 3}, kAllFuturesUses},
    {{8, 234, 7}, kAllFuturesUses},
    {{9, 241, 1}, kFuturesOrderUse | kAlterationUses},
    {{10, 242, 1}, kAllFuturesUses},
    {{11, 243, 7}, kFuturesOrderUse},
    {{12, 250, 1}, kFuturesOrderUse},
    {{13, 251, 6}, kFuturesOrderUse | kPreAlterFuturesUse},
    {{14, 257, 8}, kFuturesOrderUse},
    {{15, 265, 1}, kFuturesOrderUse},
    {{16, 266, 7}, kFuturesOrderUse},
    {{17, 273, 1}, kFuturesOrderUse},
    {{18, 274, 6}, kFuturesOrderUse | kPreAlterFuturesUse},
    {{19, 280, 8}, kFuturesOrderUse},
    {{20, 288, 1}, kFuturesOrderUse},
    {{21, 289, 8}, kAllFuturesUses},
    {{22, 297, 1}, kFuturesOrderUse},
    {{23, 298, 15}, kAllFuturesUses},
    {{24, 313, 1}, kAllFuturesUses},
    {{25, 314, 1}, kFuturesOrderUse},
    {{26, 315, 2}, kAllFuturesUses},
    {{27, 317, 250}, kAllFuturesUses},
    {{28, 567, 2750}, kAllFuturesUses},
    {{29, 3317, 30}, kAllFuturesUses},
    {{30, 3347, 20}, kAllFuturesUses},
    {{31, 3367, 1}, kAllFuturesUses},
    {{32, 3368, 2}, kAllFuturesUses},
    {{33, 3370, 20}, kFuturesAlterUse | kFuturesAlterByBooknoUse | kPreAlterFuturesUse},
    {{34, 3390, 20}, kFuturesAlterUse | kFuturesAlterBySeqnoUse | kPreAlterFuturesUse},
    {{kMachineIdentity, 3410, 50}, kAllFuturesUses},
    {{35, 3460, 6}, kFuturesOrderUse | kAlterationUses},
    {{36, 3466, 1}, kPreAlterFuturesUse},
    {{37, 3467, 15}, kPreAlterFuturesUse},
    {{38, 3482, 15}, kPreAlterFuturesUse},
};
inline constexpr auto kFuturesOrderFields =
    RowsOf<CountRowsOf(kFuturesLayout, kFuturesOrderUse)>(kFuturesLayout, kFuturesOrderUse);
inline constexpr auto kFuturesAlterFields =
    RowsOf<CountRowsOf(kFuturesLayout, kFuturesAlterUse)>(kFuturesLayout, kFuturesAlterUse);
inline constexpr auto kFuturesAlterBySeqnoFields =
    RowsOf<CountRowsOf(kFuturesLayout, kFuturesAlterBySeqnoUse)>(kFuturesLayout,
                                                                 kFuturesAlterBySeqnoUse);
inline constexpr auto kFuturesAlterByBooknoFields =
    RowsOf<CountRowsOf(kFuturesLayout, kFuturesAlterByBooknoUse)>(kFuturesLayout,
                                                                  kFuturesAlterByBooknoUse);
inline constexpr auto kPreAlterFuturesFields =
    RowsOf<CountRowsOf(kFuturesLayout, kPreAlterFuturesUse)>(kFuturesLayout, kPreAlterFuturesUse);

inline constexpr FieldRule kFuturesOrderRules[] = {
    {2, 100, Shape::Required},  {1, 100, Shape::Required},
    {3, 2, Shape::Required},    {4, 10, Shape::Required},
    {5, 10, Shape::Required},   {6, 7, Shape::Required},
    {7, 3, Shape::Required},    {8, 7, Shape::Required},
    {9, 1, Shape::Optional},    {10, 1, Shape::Required},
    {11, 7, Shape::Required},   {12, 1, Shape::Conditional, When(Equals(3, "TO"))},
    {13, 6, Shape::Required},   {14, 8, Shape::Conditional, When(Equals(3, "TO"))},
    {15, 1, Shape::Required},   {16, 7, Shape::Optional},
    {17, 1, Shape::Optional},   {18, 6, Shape::Optional},
    {19, 8, Shape::Optional},   {20, 1, Shape::Optional},
    {21, 8, Shape::Required},   {22, 1, Shape::Required},
    {23, 15, Shape::Required},  {24, 1, Shape::Optional},
    {25, 1, Shape::Optional},   {26, 2, Shape::Optional},
    {27, 250, Shape::Optional}, {28, 2750, Shape::Optional},
    {29, 30, Shape::Optional},  {30, 20, Shape::Optional},
    {31, 1, Shape::Optional},   {32, 2, Shape::Required},
    {35, 6, Shape::Optional},
};

// The three alterations share their rules up to #32 and differ in the
// identifiers they carry: #33 the book number, #34 the sequence number.
inline constexpr UsedBy<FieldRule> kAlterationRules[] = {
    {{2, 100, Shape::Required}, kAlterationUses},
    {{1, 100, Shape::Required}, kAlterationUses},
    {{4, 10, Shape::Required}, kAlterationUses},
    {{5, 10, Shape::Required}, kAlterationUses},
    {{6, 7, Shape::Required}, kAlterationUses},
    {{7, 3, Shape::Required}, kAlterationUses},
    {{8, 7, Shape::Required}, kAlterationUses},
    {{9, 1, Shape::Optional}, kAlterationUses},
    {{10, 1, Shape::Required}, kAlterationUses},
    {{21, 8, Shape::Conditional, When(Equals(10, "D", "C"))}, kAlterationUses},
    {{23, 15, Shape::Conditional, When(Equals(10, "P"))}, kAlterationUses},
    {{24, 1, Shape::Optional}, kAlterationUses},
    {{26, 2, Shape::Optional}, kAlterationUses},
    {{27, 250, Shape::Optional}, kAlterationUses},
    {{28, 2750, Shape::Optional}, kAlterationUses},
    {{29, 30, Shape::Optional}, kAlterationUses},
    {{30, 20, Shape::Optional}, kAlterationUses},
    {{31, 1, Shape::Optional}, kAlterationUses},
    {{32, 2, Shape::Required}, kAlterationUses},
    {{33, 20, Shape::Required}, kFuturesAlterUse | kFuturesAlterByBooknoUse},
    {{34, 20, Shape::Required}, kFuturesAlterUse | kFuturesAlterBySeqnoUse},
    {{35, 6, Shape::Optional}, kAlterationUses},
};
inline constexpr auto kFuturesAlterRules =
    RowsOf<CountRowsOf(kAlterationRules, kFuturesAlterUse)>(kAlterationRules, kFuturesAlterUse);
inline constexpr auto kFuturesAlterBySeqnoRules =
    RowsOf<CountRowsOf(kAlterationRules, kFuturesAlterBySeqnoUse)>(kAlterationRules,
                                                                   kFuturesAlterBySeqnoUse);
inline constexpr auto kFuturesAlterByBooknoRules =
    RowsOf<CountRowsOf(kAlterationRules, kFuturesAlterByBooknoUse)>(kAlterationRules,
                                                                    kFuturesAlterByBooknoUse);

// Checked in this order, not in slot order: #38 follows #10, #13 and #18 come
// last. Unlike the alterations, only "C" in #10 makes #21 required.
inline constexpr FieldRule kPreAlterFuturesRules[] = {
    {2, 100, Shape::Required},
    {1, 100, Shape::Required},
    {4, 10, Shape::Required},
    {5, 10, Shape::Required},
    {6, 7, Shape::Optional},
    {7, 3, Shape::Optional},
    {8, 7, Shape::Optional},
    {10, 1, Shape::Required},
    {38, 15, Shape::Optional},
    {21, 8, Shape::Conditional, When(Equals(10, "C"))},
    {23, 15, Shape::Conditional, When(Equals(10, "P"))},
    {24, 1, Shape::Optional},
    {26, 2, Shape::Optional},
    {27, 250, Shape::Optional},
    {28, 2750, Shape::Optional},
    {29, 30, Shape::Optional},
    {30, 20, Shape::Optional},
    {31, 1, Shape::Optional},
    {32, 2, Shape::Required},
    {33, 20, Shape::Optional},
    {34, 20, Shape::Optional},
    {36, 1, Shape::Optional},
    {37, 15, Shape::Optional},
    {13, 6, Shape::Optional},
    {18, 6, Shape::Optional},
};

inline constexpr RequestTables kFuturesOptionOrder{
    0x05, kFuturesOrderRules, kFuturesOrderFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kFuturesOptionAlter{
    0x07, kFuturesAlterRules.aRows, kFuturesAlterFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kFuturesOptionAlterBySeqno{
    0x07, kFuturesAlterBySeqnoRules.aRows, kFuturesAlterBySeqnoFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kFuturesOptionAlterByBookno{
    0x07, kFuturesAlterByBooknoRules.aRows, kFuturesAlterByBooknoFields.aRows, {}, kCommonCodes};
inline constexpr RequestTables kPreAlterFutures{
    0x16, kPreAlterFuturesRules, kPreAlterFuturesFields.aRows, {}, kCommonCodes};

// The texts of a FuturesOrderRecord, #1 to #38.
using FuturesTexts = const decltype(FuturesOrderRecord::apszText)&;

// The family's checks and builders. Host thread; the builders take the
// client's send lock inside SSLSendAll. All may throw (Trim allocates).
class CFuturesData {
public:
    virtual ~CFuturesData() = default;

    // The first failing rule's code, or the all-passed value n+3.
    int32_t CheckFuturesOptionOrder(FuturesTexts apszText) const {
        return CheckRequest(kFuturesOptionOrder, apszText);
    }
    int32_t CheckFuturesOptionAlter(FuturesTexts apszText) const {
        return CheckRequest(kFuturesOptionAlter, apszText);
    }
    int32_t CheckFuturesOptionAlterBySeqno(FuturesTexts apszText) const {
        return CheckRequest(kFuturesOptionAlterBySeqno, apszText);
    }
    int32_t CheckFuturesOptionAlterByBookno(FuturesTexts apszText) const {
        return CheckRequest(kFuturesOptionAlterByBookno, apszText);
    }
    int32_t CheckPreAlterFutures(FuturesTexts apszText) const {
        return CheckRequest(kPreAlterFutures, apszText);
    }

    // A failing rule's code, or the frame is written: 0, or the write-failed code.
    int32_t BuildFuturesOptionOrder(CZQClient& client, FuturesTexts apszText) const {
        return BuildRequest(kFuturesOptionOrder, client, apszText);
    }
    int32_t BuildFuturesOptionAlter(CZQClient& client, FuturesTexts apszText) const {
        return BuildRequest(kFuturesOptionAlter, client, apszText);
    }
    int32_t BuildFuturesOptionAlterBySeqno(CZQClient& client, FuturesTexts apszText) const {
        return BuildRequest(kFuturesOptionAlterBySeqno, client, apszText);
    }
    int32_t BuildFuturesOptionAlterByBookno(CZQClient& client, FuturesTexts apszText) const {
        return BuildRequest(kFuturesOptionAlterByBookno, client, apszText);
    }
    int32_t BuildPreAlterFutures(CZQClient& client, FuturesTexts apszText) const {
        return BuildRequest(kPreAlterFutures, client, apszText);
    }
};
