/*
 * Brings an imported macro's numbers into the range a keyboard takes and refuses events it cannot
 * play.
 */
#include "app/store/imported_values.h"

#include <algorithm>

namespace vantrel {

bool CheckImportedMacro(MacroRecord* macro, std::vector<MacroEventRecord>* events, std::string* why) {
    // For example, play_times 0 becomes 1 and 150 becomes 99; a delay_type of 0 or 4 becomes 1.
    macro->play_times = std::clamp(macro->play_times, kMinPlayTimes, kMaxPlayTimes);
    if (macro->delay_type < 1 || macro->delay_type > 3) macro->delay_type = 1;
    macro->delay_time = std::clamp(macro->delay_time, 0, kMaxEventDelay);
    // Events are changed in place, so on a refusal the events before the bad one are already
    // clamped; the message counts items from 1.
    for (size_t i = 0; i < events->size(); ++i) {
        MacroEventRecord& e = (*events)[i];
        if (e.type < 1 || e.type > 3) {
            *why = "item " + std::to_string(i + 1) + ": event kind " + std::to_string(e.type) +
                   " is not a delay (1), a press (2) or a release (3)";
            return false;
        }
        if (e.value < 0 || e.value > kMaxVirtualKey) {
            *why = "item " + std::to_string(i + 1) + ": key code " + std::to_string(e.value) + " is not 0 to 255";
            return false;
        }
        e.delay_time = std::clamp(e.delay_time, 0, kMaxEventDelay);
    }
    return true;
}

} // namespace vantrel
