// What a failure is called in the window: one line of the language file for its kind (full disk,
// read-only, damaged...), then the file and the cause as the operation reported them.
#pragma once

#include "app/core/language.h"
#include "app/core/status.h"

#include <string>

namespace vantrel::ui {

// The language texts behind the message: the caption, and one line for each kind of failure.
inline constexpr int kErrorCaptionText = 802;
inline constexpr int kErrorFullText = 803;
inline constexpr int kErrorReadOnlyText = 804;
inline constexpr int kErrorDamagedText = 805;
inline constexpr int kErrorLockedText = 806;
inline constexpr int kErrorIoText = 807;
inline constexpr int kErrorNotFoundText = 808;
inline constexpr int kErrorInvalidText = 809;

int ErrorKindText(StatusCode code);
// The kind's line, a blank line, then the status's own message (file and cause).
std::u16string ErrorText(const LanguageTexts& texts, const Status& status);

} // namespace vantrel::ui
