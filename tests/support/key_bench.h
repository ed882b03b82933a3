// A store and a simulated keyboard with a US layout, for key and macro writes.
#pragma once

#include "app/keys/key_payloads.h"
#include "tests/support/link_rig.h"

namespace vantrel::testing {

class KeyRig : public LinkRig {
public:
    using LinkRig::LinkRig;
    KeyWriteContext Context() { return KeyWriteContext{store_, link_, profile_, positions_, layout_}; }

    UsKeyboardLayout layout_;
};

} // namespace vantrel::testing
