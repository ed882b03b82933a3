/*
 * Turns a Status into the text of an error box. ErrorKindText picks the language line for the
 * status's kind, and ErrorText puts that line above the operation's own message, using either one
 * alone when the other is empty.
 */
#include "app/ui/error_text.h"

#include "app/core/text_encoding.h"

namespace vantrel::ui {

int ErrorKindText(StatusCode code) {
    switch (code) {
    case StatusCode::kFull: return kErrorFullText;
    case StatusCode::kReadOnly: return kErrorReadOnlyText;
    case StatusCode::kDamaged: return kErrorDamagedText;
    case StatusCode::kLocked: return kErrorLockedText;
    case StatusCode::kIo: return kErrorIoText;
    case StatusCode::kNotFound: return kErrorNotFoundText;
    case StatusCode::kInvalid: return kErrorInvalidText;
    case StatusCode::kOk: break;
    }
    return 0;
}

std::u16string ErrorText(const LanguageTexts& texts, const Status& status) {
    const std::u16string detail = Utf8ToWide(status.message());
    const int kind = ErrorKindText(status.code());
    // kOk, and any code not listed above, gives 0, so only the detail shows. A language line that
    // comes back empty does the same.
    const std::u16string line = kind ? texts.GetLanguageText(kind) : std::u16string();
    if (line.empty()) return detail;
    return detail.empty() ? line : line + u"\n\n" + detail;
}

} // namespace vantrel::ui
