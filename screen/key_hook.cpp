#include "screen/key_hook.h"

namespace tb {

KeyProcedure KeyHook = nullptr;
bool ClockOn = false;

void InitKeyHook() {
    KeyHook = nullptr;
    ClockOn = false;
}

void CallKeyHook() {
    if (KeyHook != nullptr) KeyHook();
}

}  // namespace tb
