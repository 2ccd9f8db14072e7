#pragma once

// Every frame is ESC, a type byte and a body whose length the type fixes; there
// is no length field, so a receiver that does not know a type cannot skip it.

#include <cstddef>

inline constexpr unsigned char kEsc = 0x1B;
inline constexpr int kFrameHeaderLength = 2;
inline constexpr int kFrameBufferSize = 4096;

enum class FrameDirection { ToProxy, FromProxy, Both };

struct FrameTypeInfo {
    unsigned char uType;
    int nFrameLength;  // header included
    FrameDirection eDirection;
};

inline constexpr FrameTypeInfo kFrameTypes[] = {
    // requests
    {0x01, 3668, FrameDirection::ToProxy},  // stock order
    {0x03, 3668, FrameDirection::ToProxy},  // stock alteration
    {0x15, 3668, FrameDirection::ToProxy},  // stock pre-alteration
    {0x05, 3716, FrameDirection::ToProxy},  // futures and options order
    {0x07, 3716, FrameDirection::ToProxy},  // futures and options alterations
    {0x16, 3716, FrameDirection::ToProxy},  // futures pre-alteration
    {0x11, 3697, FrameDirection::ToProxy},  // overseas stock order
    {0x18, 3697, FrameDirection::ToProxy},  // overseas stock pre-order parameters
    {0x09, 3796, FrameDirection::ToProxy},  // overseas futures order and alteration
    {0x17, 3796, FrameDirection::ToProxy},  // overseas futures pre-order parameters
    {0x13, 3697, FrameDirection::ToProxy},  // overseas bond order
    {0x50, 3690, FrameDirection::ToProxy},  // split order
    {0x20, 3651, FrameDirection::ToProxy},  // password login
    {0x22, 371, FrameDirection::ToProxy},   // session login
    {0x24, 371, FrameDirection::ToProxy},   // token update
    // heartbeat and notice
    {0x30, 6, FrameDirection::Both},      // heartbeat request, body "HTBT"
    {0x31, 6, FrameDirection::Both},      // heartbeat answer, body "HTBR"
    {0x32, 3, FrameDirection::FromProxy},  // going-disconnect notice, one reason byte
    // order replies
    {0x02, 914, FrameDirection::FromProxy},
    {0x04, 914, FrameDirection::FromProxy},
    {0x06, 914, FrameDirection::FromProxy},
    {0x08, 914, FrameDirection::FromProxy},
    {0x10, 914, FrameDirection::FromProxy},
    {0x12, 914, FrameDirection::FromProxy},
    {0x14, 914, FrameDirection::FromProxy},
    {0x51, 914, FrameDirection::FromProxy},
    // results
    {0x21, 874, FrameDirection::FromProxy},  // password login
    {0x25, 874, FrameDirection::FromProxy},  // token update
    {0x23, 774, FrameDirection::FromProxy},  // session login
};

// The row of a type; a type that is not in the table gets a row of length -1.
// By value, not by pointer: under GCC's UndefinedBehaviorSanitizer a pointer
// test cannot be evaluated at compile time, and the request tables are checked
// at compile time.
inline constexpr FrameTypeInfo FrameTypeRow(unsigned char uType) {
    for (const auto& t : kFrameTypes)
        if (t.uType == uType) return t;
    return FrameTypeInfo{uType, -1, FrameDirection::Both};
}

// Body length of a type the client accepts from the proxy, or -1 for a type it
// drops.
inline constexpr int ReceivedBodyLength(unsigned char uType) {
    const FrameTypeInfo t = FrameTypeRow(uType);
    if (t.nFrameLength < 0 || t.eDirection == FrameDirection::ToProxy) return -1;
    return t.nFrameLength - kFrameHeaderLength;
}

// Body length of a type the proxy accepts from a client, or -1.
inline constexpr int SentBodyLength(unsigned char uType) {
    const FrameTypeInfo t = FrameTypeRow(uType);
    if (t.nFrameLength < 0 || t.eDirection == FrameDirection::FromProxy) return -1;
    return t.nFrameLength - kFrameHeaderLength;
}
