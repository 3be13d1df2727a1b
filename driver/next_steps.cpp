#include "driver/next_steps.h"

namespace tb {

NextStepRecord NextSteps;

}  // namespace tb
