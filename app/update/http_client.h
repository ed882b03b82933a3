// Plain HTTP(S) GET of a short text or of a file, for the update checks.
#pragma once

#include "app/core/status.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vantrel {

// A failure names the address (and the file, for a download) and the cause: kNotFound when the
// server has no such file, kInvalid when no HTTP client could be made, a file's own status when
// the download cannot be written, kIo for the rest (no answer, refused, too slow, cancelled).
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual Status FetchText(const std::string& url, std::string* text) = 0;
    // Progress 0 to 100 as the download goes; a failed download leaves no file behind.
    virtual Status DownloadFile(const std::string& url, const std::filesystem::path& file,
                                const std::function<void(int)>& progress) = 0;
};

struct HttpTimeouts {
    std::chrono::seconds connect{10};
    // A transfer slower than the minimum rate for this long is given up.
    std::chrono::seconds stalled{20};
    // Bytes a second below which a transfer counts as stalled; with the announced size (or the
    // largest accepted size when none is announced) it also sets the overall deadline:
    // grace + size / minimum rate.
    long minimumRate = 1024;
    std::chrono::seconds grace{60};
    // A package larger than this is refused.
    uint64_t maxDownloadSize = uint64_t{1} << 30;
};

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpTimeouts timeouts = {});
    ~CurlHttpClient() override;
    Status FetchText(const std::string& url, std::string* text) override;
    Status DownloadFile(const std::string& url, const std::filesystem::path& file,
                        const std::function<void(int)>& progress) override;
    // From any thread: ends the transfer in progress (it fails, a partial file is removed) and
    // refuses new ones until Resume. Used when the program stops while a download runs.
    void Cancel() { cancelled_ = true; }
    void Resume() { cancelled_ = false; }

    static constexpr size_t kMaxTextLength = 64 * 1024; // a version file, never a page

private:
    HttpTimeouts timeouts_;
    bool initialised_ = false;
    std::atomic<bool> cancelled_{false};
};

} // namespace vantrel
