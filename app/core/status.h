// What an operation on a file failed with: a kind the caller can act on and one line for people
// that names the file and the cause.
#pragma once

#include <string>
#include <utility>

namespace vantrel {

enum class StatusCode {
    kOk,
    kFull,      // no space left on the device
    kReadOnly,  // the file or its folder cannot be written
    kDamaged,   // the file is not what it should be (damaged, foreign, from a newer program)
    kLocked,    // another program holds the file
    kIo,        // the device reported an error
    kNotFound,  // the row or file asked for does not exist
    kInvalid,   // the request itself was refused
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(StatusCode code, std::string message) : code_(code), message_(std::move(message)) {}

    bool ok() const { return code_ == StatusCode::kOk; }
    // So that call sites that only ask whether it worked read as they did with bool results.
    explicit operator bool() const { return ok(); }
    StatusCode code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    StatusCode code_ = StatusCode::kOk;
    std::string message_;
};

} // namespace vantrel
