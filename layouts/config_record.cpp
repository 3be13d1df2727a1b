#include "layouts/config_record.h"

namespace tb {

ConfigRecord Config;
bool ConfigChanged = false;

void StartConfig() {
    Config = {};
    ConfigChanged = false;
}

}  // namespace tb
