/*
 * Hooks the carrier properties editor in as the dialog for carriers added from a policy.
 */
#include "accounts/CarrierPropsInstall.h"

#include "accounts/TFrmCarrierProps.h"
#include "core/CarrierOnTheFly.h"

namespace accounts {

void installCarrierProps()
{
    qmk::CarrierOnTheFly::setPropsDialog(&TFrmCarrierProps::editNewCarrier);
}

} // namespace accounts
