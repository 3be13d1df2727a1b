// Sets a piece of the screen state that the program changes only through
// its unit's procedures: for a test that puts the state where it wants it.
// The change is noted as those procedures note it.
#pragma once

#include "platform/machine/machine.h"

namespace tb::testing {

template <typename T, typename V>
void SetScreenState(const T& global, const V& value) {
    platform::TheMachine().NoteScreenChange();
    const_cast<T&>(global) = static_cast<T>(value);
}

}  // namespace tb::testing
