#include "pelta/controls/register.h"

#include "pelta/core/factory.h"

namespace Pelta {

void RegisterStandardControls() {}

} // namespace Pelta
