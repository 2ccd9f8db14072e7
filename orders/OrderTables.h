// What the order families share on top of the request engine.
//
// The exports of a family send one frame layout, each a subset of its fields,
// and some of them share most of their rules. A family writes such a table
// once, each row tagged with the exports that use it, and takes each export's
// own table out of it at compile time, so that the rows the exports share
// cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/RequestEngine.h"

// A row of a family table and the exports (a bit each) that use it.
template <class T>
struct UsedBy {
    T stRow;
    unsigned uExports;
};

// The rows of one export, as a constant array the engine's tables can view.
template <class T, size_t N>
struct RowsOfExport {
    T aRows[N];
};

template <class T, size_t M>
constexpr size_t CountRowsOf(const UsedBy<T> (&aTable)[M], unsigned uExport) {
    size_t n = 0;
    for (const UsedBy<T>& r : aTable)
        if (r.uExports & uExport) ++n;
    return n;
}

// The rows of aTable that uExport uses, in table order. N must be
// CountRowsOf(aTable, uExport).
template <size_t N, class T, size_t M>
constexpr RowsOfExport<T, N> RowsOf(const UsedBy<T> (&aTable)[M], unsigned uExport) {
    RowsOfExport<T, N> stRows{};
    size_t n = 0;
    for (const UsedBy<T>& r : aTable)
        if (r.uExports & uExport) stRows.aRows[n++] = r.stRow;
    return stRows;
}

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

// The builder of an order family as the engine's RunRequest calls it: the
// family's object, made on the export's stack, runs one of its builders.
template <class Data, class Texts>
auto BuildWith(const Data& stData, int32_t (Data::*pfnBuild)(CZQClient&, Texts) const) {
    return [&stData, pfnBuild](CZQClient& client, Texts apszText) {
        return (stData.*pfnBuild)(client, apszText);
    };
}
