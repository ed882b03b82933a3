// Decodes arbitrary bytes as a request line of the single-instance socket: a command decoded
// from it encodes back to a request that decodes to the same words.
#include "app/cli/handover.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const std::string request(reinterpret_cast<const char*>(data), size);
    const auto words = DecodeCommand(request);
    if (words) {
        const auto encoded = EncodeCommand(*words);
        if (encoded) {
            const auto again = DecodeCommand(*encoded);
            if (!again || *again != *words) std::abort();
        }
    }
    int code = 0;
    std::string output;
    DecodeAnswer(request, &code, &output);
    return 0;
}
