/*
 * Registers ConfigUnit under its name during static initialization; StartConfig resets it to
 * defaults.
 */
#include "layouts/config_record.h"

#include "core/unit_state.h"

namespace tb {

namespace {
[[maybe_unused]] const bool Registered = RegisterUnitState("config_record", ConfigUnit);
}  // namespace

void StartConfig() {
    ConfigUnit = {};
}

}  // namespace tb
