#include "Windows/AddressPatterns.h"

#include <cstddef>
#include <cstdint>

// Why not std::regex: its matcher recurses once per character (a long server
// text overflows the calling thread's stack) and backtracks over the wildcard
// dots between the digit runs (a few hundred digits take seconds, a few
// thousand minutes). A linear-time engine from outside would be one more
// library in the DLL for five fixed shapes. Instead each shape is a short list
// of elements read as a tiny automaton, and the text is run through it once,
// carrying the set of live states in one machine word: time linear in the
// text, stack and memory constant. The tables are constant data, so there is
// nothing to build on first use and nothing to destroy at exit while a
// client's thread may still be matching.

namespace {

enum class CharClass : uint8_t {
    Digit,     // [0-9]
    Wildcard,  // . : any character but the ECMAScript line terminators of 8-bit text
    Space,     // \s : " \t\n\v\f\r", the "C" locale's white space
    Literal,
};

enum class Repeat : uint8_t { One, Optional, OneOrMore, ZeroOrMore };

struct Element {
    CharClass eClass;
    char cLiteral;  // for CharClass::Literal
    Repeat eRepeat;
};

constexpr Element Lit(char c, Repeat eRepeat = Repeat::One) {
    return {CharClass::Literal, c, eRepeat};
}
constexpr Element kDigits{CharClass::Digit, '\0', Repeat::OneOrMore};
constexpr Element kAnyOne{CharClass::Wildcard, '\0', Repeat::One};
constexpr Element kAnyRun{CharClass::Wildcard, '\0', Repeat::ZeroOrMore};
constexpr Element kSpace{CharClass::Space, '\0', Repeat::One};

constexpr size_t kMaxElements = 9;

struct Shape {
    size_t nElements;
    Element aElements[kMaxElements];
};

// In the order of AddressPattern.
constexpr Shape kShapes[] = {
    {9, {Lit('h'), Lit('t'), Lit('t'), Lit('p'), Lit('s', Repeat::Optional), Lit(':'), Lit('/'),
         Lit('/'), kAnyRun}},
    {7, {kDigits, kAnyOne, kDigits, kAnyOne, kDigits, kAnyOne, kDigits}},
    {9, {kDigits, kAnyOne, kDigits, kAnyOne, kDigits, kAnyOne, kDigits, Lit('/'), kAnyRun}},
    {9, {kDigits, kAnyOne, kDigits, kAnyOne, kDigits, kAnyOne, kDigits, kSpace, kDigits}},
    {9, {kDigits, kAnyOne, kDigits, kAnyOne, kDigits, kAnyOne, kDigits, Lit(':'), kDigits}},
};
static_assert(sizeof kShapes / sizeof kShapes[0] ==
                  static_cast<size_t>(AddressPattern::AddressColonPort) + 1,
              "one shape per pattern");

// States, one bit each: 2i is "element i comes next", 2i+1 is "inside element
// i's repetition" (one or more already taken for OneOrMore; for ZeroOrMore,
// any number), 2n is "the whole shape is matched".
using States = uint32_t;
static_assert(2 * kMaxElements + 1 <= 32, "the states of a shape fit in one word");

constexpr States Bit(size_t n) { return States{1} << n; }

constexpr bool InClass(const Element& e, unsigned char c) {
    switch (e.eClass) {
        case CharClass::Digit: return c >= '0' && c <= '9';
        case CharClass::Wildcard: return c != '\n' && c != '\r';
        case CharClass::Space:
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        case CharClass::Literal: return c == static_cast<unsigned char>(e.cLiteral);
    }
    return false;
}

// A shape's automaton as word operations, so that a character costs a table
// read and a few shifts. A state that takes the character moves up by two
// (element done), by one (into the repetition), or stays (repetition goes on).
struct Automaton {
    States aTakes[256];  // the states whose element accepts the byte
    States stUpTwo;      // the states 2i of elements taken once
    States stUpOne;      // the states 2i of repeated elements
    States stStay;       // the states 2i+1
    // Moves without a character: 2i of an optional element to 2i+2, 2i of a
    // ZeroOrMore element to 2i+1, and every 2i+1 to 2i+2.
    States stEpsilonTwo;
    States stEpsilonOne;
    States stStart;
    States stAccept;
};

constexpr States Close(const Automaton& a, States st) {
    for (;;) {  // every move goes up, so this ends within 2n rounds
        const States stMore = st | ((st & a.stEpsilonTwo) << 2) | ((st & a.stEpsilonOne) << 1);
        if (stMore == st) return st;
        st = stMore;
    }
}

constexpr Automaton Build(const Shape& s) {
    Automaton a{};
    for (size_t i = 0; i < s.nElements; ++i) {
        const Element& e = s.aElements[i];
        const bool bRepeats = e.eRepeat == Repeat::OneOrMore || e.eRepeat == Repeat::ZeroOrMore;
        (bRepeats ? a.stUpOne : a.stUpTwo) |= Bit(2 * i);
        if (bRepeats) a.stStay |= Bit(2 * i + 1);
        if (e.eRepeat == Repeat::Optional) a.stEpsilonTwo |= Bit(2 * i);
        if (e.eRepeat == Repeat::ZeroOrMore) a.stEpsilonOne |= Bit(2 * i);
        if (bRepeats) a.stEpsilonOne |= Bit(2 * i + 1);
        for (int c = 0; c < 256; ++c) {
            if (!InClass(e, static_cast<unsigned char>(c))) continue;
            a.aTakes[c] |= Bit(2 * i);
            if (bRepeats) a.aTakes[c] |= Bit(2 * i + 1);
        }
    }
    a.stAccept = Bit(2 * s.nElements);
    a.stStart = Close(a, Bit(0));
    return a;
}

constexpr Automaton kAutomata[] = {Build(kShapes[0]), Build(kShapes[1]), Build(kShapes[2]),
                                   Build(kShapes[3]), Build(kShapes[4])};

}  // namespace

bool MatchesAddressPattern(AddressPattern ePattern, std::string_view svText) {
    const Automaton& a = kAutomata[static_cast<size_t>(ePattern)];
    States st = a.stStart;
    for (const char c : svText) {
        const States stTaking = st & a.aTakes[static_cast<unsigned char>(c)];
        st = Close(a, ((stTaking & a.stUpTwo) << 2) | ((stTaking & a.stUpOne) << 1) |
                          (stTaking & a.stStay));
        if (st == 0) return false;
    }
    return (st & a.stAccept) != 0;
}
