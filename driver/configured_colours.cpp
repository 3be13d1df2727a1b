/*
 * Turns the configuration's colour table into the active colour scheme, then into shared texts and
 * key labels. ConfigUnit.Config must be filled before ApplyConfiguredColours runs, since it reads
 * the table directly.
 */
#include "driver/configured_colours.h"

#include <string>

#include "core/unit_state.h"
#include "datafiles/shared_tables.h"
#include "driver/config_file.h"
#include "screen/message_lines.h"

namespace tb {

namespace {

[[maybe_unused]] const bool Registered = RegisterUnitState("configured_colours", ConfiguredColours);

constexpr uint8_t ScrollIndicatorColour = 0x8F;

}  // namespace

void ApplyConfiguredColours() {
    const auto& table = ConfigUnit.Config.ColourAttributes;
    ColourScheme scheme{};
    scheme.Normal = table[6];
    scheme.Highlight = table[7];
    scheme.LineColour = table[4];
    scheme.ScrollColour = ScrollIndicatorColour;
    scheme.NumColour = table[6];
    scheme.CapsColour = table[7];
    scheme.FieldColour = table[3];
    scheme.HintColour = table[5];
    SetColourScheme(scheme, true);

    // Only the second character is replaced, as Chars counts from 0; the rest of each shared text
    // stays as it was.
    SharedTables.EveryText.Chars[1] = MessageLines.HighlightSwitch.Chars[1];
    SharedTables.EnterText.Chars[1] = MessageLines.NormalSwitch.Chars[1];

    for (size_t i = 0; i < ConfiguredColours.FunctionKeyLabels.size(); ++i) {
        std::string label(MessageLines.HighlightSwitch.View());
        // i counts from 0, so i = 9 gives "F10"; with its space that takes four characters,
        // leaving four of the label's eight for both switches.
        label += "F" + std::to_string(i + 1);
        label += MessageLines.NormalSwitch.View();
        label += " ";
        ConfiguredColours.FunctionKeyLabels[i].Assign(label);
    }
}

void StartConfiguredColours() {
    ConfiguredColours = {};
}

}  // namespace tb
