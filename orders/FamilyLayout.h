// One layout for all the calls of an order family. A family's calls put a
// text at the same offset whichever of them sends it, so the family keeps one
// table of fields, each marked with the calls that send it, and each call's
// field table is picked from it at compile time. Two calls can then never
// disagree on where a field stands.
#pragma once

#include <cstddef>

#include "protocol/RequestEngine.h"

struct SharedField {
    FieldCopy stCopy;
    unsigned uSentBy;  // a mask of the family's call bits
};

template <size_t N>
struct FieldRows {
    FieldCopy aRows[N];
};

template <size_t M>
constexpr size_t CountSentBy(const SharedField (&aLayout)[M], unsigned uCall) {
    size_t n = 0;
    for (const SharedField& f : aLayout) n += (f.uSentBy & uCall) != 0 ? 1 : 0;
    return n;
}

template <size_t N, size_t M>
constexpr FieldRows<N> PickSentBy(const SharedField (&aLayout)[M], unsigned uCall) {
    FieldRows<N> stRows{};
    size_t n = 0;
    for (const SharedField& f : aLayout)
        if ((f.uSentBy & uCall) != 0) stRows.aRows[n++] = f.stCopy;
    return stRows;
}

// The field table of call uCall: the rows of kLayout that it sends, in layout
// order. Use its aRows as the request's fields.
template <const auto& kLayout, unsigned uCall>
inline constexpr FieldRows<CountSentBy(kLayout, uCall)> kSentBy =
    PickSentBy<CountSentBy(kLayout, uCall)>(kLayout, uCall);

// Every text field has exactly one rule, and its maximum is the field's width:
// nothing goes out unchecked and nothing is ever cut. The machine identity is
// the one field without a rule.
constexpr bool IsRuledAtFullWidth(const RequestTables& s) {
    for (const FieldCopy& f : s.fields) {
        if (f.nSlot == kMachineIdentity) continue;
        int nRules = 0;
        bool bFullWidth = true;
        for (const FieldRule& r : s.rules) {
            if (r.nSlot != f.nSlot) continue;
            ++nRules;
            bFullWidth = bFullWidth && r.nMax == f.nWidth;
        }
        if (nRules != 1 || !bFullWidth) return false;
    }
    return s.rules.size() + 1 == s.fields.size();
}
