#pragma once
// Text areas that grow with their content. The stylesheet asks for it with `field-sizing:
// content`, which this web view does not support yet; where it does not, the page script in
// grow.js sets each text area of the panel to the height of its content: at once while the
// user types, and after a batch only for a text area whose value changed since it was last
// sized. Installed once per page.
#include <cstddef>
#include <string>

namespace corvelo::components::detail {

extern const char kGrowJs[];
extern const std::size_t kGrowJs_size;

// The script that installs the growing, to run once in the page.
inline std::string grow_text_areas_script() { return std::string(kGrowJs, kGrowJs_size) + "\ndeckGrowTextAreas();\n"; }

}  // namespace corvelo::components::detail
