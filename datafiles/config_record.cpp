/*
 * Defines the shared Config record and its change flag, initially false.
 */
#include "datafiles/config_record.h"

namespace tb {

ConfigRecord Config;
bool ConfigChanged = false;

}  // namespace tb
