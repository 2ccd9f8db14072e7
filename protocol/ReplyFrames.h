#pragma once

// The fields of the frames the proxy sends back. Offsets count from the first
// body byte, the byte after the type. Texts are zero-padded and have no
// terminator when they fill their width.

#include <cstddef>

// Every result and reply body begins with its code.
inline constexpr size_t kCodeOffset = 0;
inline constexpr size_t kCodeWidth = 4;

// The token of a password-login or token-update result.
inline constexpr size_t kTokenOffset = 516;
inline constexpr size_t kTokenWidth = 100;

// An order reply: the same layout for every reply type. Every type carries the
// first five fields; only the stock replies carry texts D and E.
struct ReplyField {
    size_t nOffset;
    size_t nWidth;
};
enum ReplyFieldIndex { kReplyCode, kReplyMessage, kReplyTextA, kReplyTextB, kReplyTextC,
                       kReplyTextD, kReplyTextE };
inline constexpr ReplyField kReplyFields[] = {
    {kCodeOffset, kCodeWidth}, {4, 512}, {516, 20}, {536, 20}, {556, 100}, {656, 1}, {657, 8},
};
inline constexpr size_t kReplyFieldsCommon = kReplyTextC + 1;
