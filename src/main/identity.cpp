#include "src/main/identity.hpp"

namespace corvelo::main {

// CORVELO_VERSION comes from the project version in the top CMakeLists.txt.
const Identity kIdentity{"corvelo", "Corvelo", CORVELO_VERSION};

}  // namespace corvelo::main
