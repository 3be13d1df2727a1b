// The one list of start-ups: every unit of the system set afresh, in the
// order the run needs. The run, the test fixtures and the fuzz harness all
// start the units through it.
#pragma once

namespace tb {

// Runs each unit's start-up procedure in its fixed order. The banner is
// drawn as part of it. Needs the machine installed.
void StartSharedUnits();

}  // namespace tb
