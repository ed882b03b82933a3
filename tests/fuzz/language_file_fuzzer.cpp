// Reads arbitrary bytes as a language file: texts are at most 259 characters and never end in
// half a surrogate pair.
#include "app/core/language.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    fuzzing::WriteInput(fuzzing::Folder() / "language" / "1033.lan", data, size);
    static const LanguageTexts texts(fuzzing::Folder() / "language");
    for (int number : {0, 1, 2, 10, 150, 9999}) {
        const std::u16string text = texts.GetLanguageText(number);
        if (text.size() > kMaxLanguageTextLength) std::abort();
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) std::abort();
    }
    return 0;
}
