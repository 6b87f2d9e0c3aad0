#pragma once
// Drop-down lists of data types for the signal dialogs. Refilling a list emits no change
// signals (the dialogs react to what the user picks, not to a refill).
#include <cstdint>
#include <string_view>

class QComboBox;

namespace core {

// Fills `box` with the type names of the same byte size as `typName` (all seven for an unknown
// name) and selects `typName`. When `typName` is empty or not in the list, the entry that was
// selected before is selected again if the new list has it; otherwise nothing is selected.
void TypenInComboBox(QComboBox* box, std::string_view typName);
// Fills `box` with the type names that fit an operand code; nothing is selected.
void TypenZuBereichInComboBox(QComboBox* box, std::uint16_t code);

}  // namespace core
