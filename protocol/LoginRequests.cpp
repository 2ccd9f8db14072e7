#include "protocol/LoginRequests.h"

#include <iterator>

static_assert(IsWellFormed(kInitializeWithPass) && IsWellFormed(kInitializeWithSession) &&
              IsWellFormed(kUpdateTokenWithSession));
static_assert(static_cast<size_t>(MaxSlot(kInitializeWithPass)) ==
              std::size(LoginWithPassRecord{}.apszText));
static_assert(static_cast<size_t>(MaxSlot(kInitializeWithSession)) ==
              std::size(LoginWithSessionRecord{}.apszText));
static_assert(sizeof(LoginWithPassRecord) == 13 * 8 && sizeof(LoginWithSessionRecord) == 4 * 8,
              "the host passes records of 8-byte pointers");

int32_t BuildInitializeWithPass(CZQClient& client, const char* const (&apszText)[12]) {
    return BuildRequest(kInitializeWithPass, client, apszText);
}
