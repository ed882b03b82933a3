// Registers the keyboard controls' constructors with the control factory.
#pragma once

namespace Pelta {

// Called once by the factory before its first lookup; each family adds its makers here.
void RegisterKeyboardControls();

} // namespace Pelta
