#include "core/unit_state.h"

namespace tb {

std::vector<RegisteredUnitState>& RegisteredUnitStates() {
    static std::vector<RegisteredUnitState> states;
    return states;
}

}  // namespace tb
