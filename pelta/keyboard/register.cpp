#include "pelta/keyboard/register.h"

#include "pelta/core/factory.h"

namespace Pelta {

void RegisterKeyboardControls() {}

} // namespace Pelta
