// The five forms of a server text that GetIP tells apart, matched without a
// regular-expression engine. Private to Windows/ServerAddress.cpp and its tests.
#pragma once

#include <string_view>

// Each form is the ECMAScript pattern in its comment, matched against the whole
// text: an unescaped '.' is the wildcard (any character but '\n' and '\r'), and
// "\s" is the white-space class of the "C" locale.
enum class AddressPattern {
    Web,               // ^https?://.*$
    Address,           // ^[0-9]+.[0-9]+.[0-9]+.[0-9]+$
    AddressPath,       // ^[0-9]+.[0-9]+.[0-9]+.[0-9]+/.*$
    AddressBlankPort,  // ^[0-9]+.[0-9]+.[0-9]+.[0-9]+\s[0-9]+$
    AddressColonPort,  // ^[0-9]+.[0-9]+.[0-9]+.[0-9]+:[0-9]+$
};

// True when the whole text has the form. Time linear in the text's length,
// constant stack, no allocation, nothing kept between calls; any thread.
bool MatchesAddressPattern(AddressPattern ePattern, std::string_view svText);
