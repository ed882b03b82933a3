// The clipboard the edit boxes copy to and paste from: the desktop's (through SDL) when SDL runs,
// else one kept in the process, so that editing works the same without a display.
#pragma once

#include <memory>
#include <string>

#include "pelta/core/api.h"

namespace Pelta {

class PELTA_API Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::u16string GetText() = 0;
    virtual bool SetText(const std::u16string& text) = 0;

    // The installed clipboard, or the default one for the running window system.
    static Clipboard& Current();
    // Tests and embedders may put their own (null returns to the default).
    static void Install(std::unique_ptr<Clipboard> clipboard);
};

} // namespace Pelta
