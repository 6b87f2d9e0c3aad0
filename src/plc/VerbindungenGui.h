#pragma once
// Connection lists in widgets.
#include <cstdint>

class QComboBox;

namespace plc {

// Clears the box, adds one item "%s (%s)" (description, kind name) per connection in table order,
// selects the item of the connection with `id` and returns its index; -1 (nothing selected) when
// no connection has that id.
int VerbindungenInComboBox(QComboBox* box, std::uint32_t id);

}  // namespace plc
