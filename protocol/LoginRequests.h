// The three login requests as tables. They carry no machine identity: a
// constant byte after #1 and the library version take its place.
#pragma once

#include "protocol/RequestEngine.h"
#include "session/Settings.h"

inline constexpr FieldRule kPassRules[] = {
    {1, 10, Shape::Required},  {2, 1, Shape::Required},    {3, 50, Shape::Required},
    {5, 2, Shape::Required},   {6, 1, Shape::Required},    {7, 30, Shape::Required},
    {8, 20, Shape::Required},  {9, 2750, Shape::Required}, {10, 250, Shape::Required},
    {12, 2, Shape::Required},
};
inline constexpr FieldCopy kPassFields[] = {
    {1, 2, 10},    {2, 13, 1},      {3, 14, 50},       {4, 64, 10},
    {5, 74, 2},    {6, 76, 1},      {7, 77, 30},       {8, 107, 20},
    {9, 127, 2750}, {10, 2877, 250}, {11, 3127, 256},  {12, 3383, 2},
};
inline constexpr ConstantBytes kPassConstants[] = {{12, "7"}, {3385, zq::kLibVersion}};
inline constexpr RequestTables kInitializeWithPass{0x20, kPassRules, kPassFields, kPassConstants,
                                                 kCommonCodes};

inline constexpr FieldRule kSessionRules[] = {
    {1, 10, Shape::Required}, {2, 100, Shape::Required}, {3, 2, Shape::Required}};
inline constexpr FieldCopy kSessionFields[] = {{1, 2, 10}, {2, 13, 100}, {3, 113, 2}};
inline constexpr ConstantBytes kSessionConstants[] = {{12, "2"}, {115, zq::kLibVersion}};
inline constexpr RequestTables kInitializeWithSession{0x22, kSessionRules, kSessionFields,
                                                    kSessionConstants, kCommonCodes};
inline constexpr RequestTables kUpdateTokenWithSession{0x24, kSessionRules, kSessionFields,
                                                     kSessionConstants, kCommonCodes};

// The password login of a client that is not null: checks, lays out and
// sends. Host thread; takes the client's send lock inside SSLSendAll. May throw.
int32_t BuildInitializeWithPass(CZQClient& client, const char* const (&apszText)[12]);
