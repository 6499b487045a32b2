#pragma once

namespace accounts {

// Makes "Carrier Properties" the dialog shown for a carrier added from a policy
// (qmk::CarrierOnTheFly), in the account window and in the batch patient selection alike. The
// program calls it once at start.
void installCarrierProps();

} // namespace accounts
