#include "input/date_picker.h"

namespace tb {

std::array<uint8_t, MonthGridCells> MonthGrid{};
uint16_t MarkCell = 0;

void PickDate(Date5&, std::string_view) {}

}  // namespace tb
