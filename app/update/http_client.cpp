/*
 * Implements the HTTP client on libcurl. Each call builds a Request around one easy handle,
 * attaches a body sink and a Watch that can abort the transfer, performs it and turns the outcome
 * into a Status. The write callbacks abort by returning 0 and the Watch by a nonzero progress
 * return; the reasons they keep replace curl's generic abort message. Watch holds references to
 * the client's timeouts and cancel flag, so it must not outlive the client.
 */
#include "app/update/http_client.h"

#include "app/core/files.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vantrel {
namespace {

constexpr const char* kUserAgent = "IIC2.0/PC 5.5.0000";
constexpr long kMaxRedirects = 5;

// Owns one easy handle, set up for a no-cache GET that follows a few redirects, speaks only
// http and https, and gives up on a dead server.
class Request {
public:
    Request(const std::string& url, const HttpTimeouts& timeouts) : curl_(curl_easy_init()) {
        if (!curl_) return;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Redirects, like the first request, are limited to http and https.
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connect.count()));
        // The rate is clamped to at least 1 byte a second, the same floor Watch uses when dividing
        // by it.
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, timeouts.minimumRate));
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stalled.count()));
        // NOSIGNAL keeps libcurl from using signals for its timeouts, as needed when transfers run
        // on a worker thread.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        headers_ = curl_slist_append(headers_, "Accept: */*");
        headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
        headers_ = curl_slist_append(headers_, "Pragma: no-cache");
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    }
    ~Request() {
        curl_slist_free_all(headers_);
        if (curl_) curl_easy_cleanup(curl_);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    CURL* get() const { return curl_; }
    // Runs the transfer; ok when it completed with a 2xx status.
    Status Perform(const std::string& url) {
        const CURLcode rc = curl_easy_perform(curl_);
        if (rc != CURLE_OK) return {StatusCode::kIo, url + ": " + curl_easy_strerror(rc)};
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        // Because redirects are followed, the code checked is that of the final answer.
        if (status == 404 || status == 410) return {StatusCode::kNotFound, url + ": the server has no such file"};
        if (status < 200 || status >= 300) return {StatusCode::kIo, url + ": the server answered " + std::to_string(status)};
        return {};
    }

private:
    CURL* curl_;
    curl_slist* headers_ = nullptr;
};

struct Text {
    std::string body;
    const char* ended = nullptr;
};

size_t AppendText(char* data, size_t size, size_t count, void* user) {
    auto* text = static_cast<Text*>(user);
    // Returning fewer bytes than given makes curl end the transfer with a write error, which
    // FetchText replaces with `ended`. A body of exactly 65536 bytes is accepted; one more byte is
    // not.
    if (text->body.size() + size * count > CurlHttpClient::kMaxTextLength) { // ends the transfer
        text->ended = "the file is larger than allowed";
        return 0;
    }
    text->body.append(data, size * count);
    return size * count;
}

// Ends a transfer that was cancelled, outlives its deadline or grows beyond its limit. A server
// can keep the low-speed check content with bursts; the deadline still ends it.
class Watch {
public:
    Watch(const HttpTimeouts& timeouts, uint64_t maxSize, const std::atomic<bool>& cancelled)
        : timeouts_(timeouts), maxSize_(maxSize), cancelled_(cancelled), start_(std::chrono::steady_clock::now()) {}
    // Zero to go on; else `ended` says why.
    int Check(curl_off_t total, curl_off_t now) {
        if (cancelled_) return End("cancelled");
        // With no announced size, the largest accepted size sets the deadline. Example with the
        // defaults for text: 65536 / 1024 = 64 s plus 60 s grace, so 124 s; a download announcing
        // 10 MiB gets 10240 + 60 s.
        const uint64_t size = total > 0 ? static_cast<uint64_t>(total) : maxSize_;
        // A negative byte count is taken as 0.
        if (size > maxSize_ || static_cast<uint64_t>(std::max<curl_off_t>(now, 0)) > maxSize_)
            return End("the file is larger than allowed");
        const auto allowed = timeouts_.grace + std::chrono::seconds(size / static_cast<uint64_t>(
                                                                                 std::max(1L, timeouts_.minimumRate)));
        return std::chrono::steady_clock::now() - start_ > allowed ? End("the transfer is too slow") : 0;
    }
    const char* ended = nullptr;
    void Attach(CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // libcurl calls the progress function only while NOPROGRESS is 0.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    std::function<void(curl_off_t, curl_off_t)> onProgress;

private:
    int End(const char* why) {
        ended = why;
        return 1;
    }
    static int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* w = static_cast<Watch*>(user);
        if (w->onProgress) w->onProgress(total, now);
        // A nonzero return aborts the transfer; `ended` keeps the reason for the caller.
        return w->Check(total, now);
    }
    const HttpTimeouts& timeouts_;
    uint64_t maxSize_;
    const std::atomic<bool>& cancelled_;
    std::chrono::steady_clock::time_point start_;
};

struct Download {
    std::FILE* file = nullptr;
    const std::function<void(int)>* progress = nullptr;
    int lastPosted = -1;
    int writeError = 0; // errno of a failed write
    void Post(int value) {
        // A value equal to the last one posted is skipped, so the callback never sees the same
        // percentage twice in a row.
        if (value == lastPosted) return;
        lastPosted = value;
        if (*progress) (*progress)(value);
    }
};

size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    if (std::fwrite(data, size, count, d->file) == count) return size * count;
    // An errno of 0 after a short write is reported as EIO, so the failure is never taken for
    // success.
    d->writeError = errno ? errno : EIO;
    return 0;
}

} // namespace

CurlHttpClient::CurlHttpClient(HttpTimeouts timeouts)
    : timeouts_(timeouts), initialised_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlHttpClient::~CurlHttpClient() {
    if (initialised_) curl_global_cleanup();
}

Status CurlHttpClient::FetchText(const std::string& url, std::string* text) {
    const Status noClient(StatusCode::kInvalid, url + ": no HTTP client could be made");
    if (!initialised_) return noClient;
    Request request(url, timeouts_);
    if (!request.get()) return noClient;
    Text answer;
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, AppendText);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &answer);
    Watch watch(timeouts_, kMaxTextLength, cancelled_);
    watch.Attach(request.get());
    Status status = request.Perform(url);
    // The Watch's reason is checked last, so it wins when both keep one.
    if (!status && answer.ended) status = Status(StatusCode::kIo, url + ": " + answer.ended);
    if (!status && watch.ended) status = Status(StatusCode::kIo, url + ": " + watch.ended);
    if (!status) return status;
    *text = std::move(answer.body);
    return {};
}

Status CurlHttpClient::DownloadFile(const std::string& url, const std::filesystem::path& file,
                                    const std::function<void(int)>& progress) {
    Download d;
    d.progress = &progress;
    // Progress starts at 0 even when the download fails before any transfer.
    d.Post(0);
    const Status noClient(StatusCode::kInvalid, url + ": no HTTP client could be made");
    if (!initialised_) return noClient;
    Request request(url, timeouts_);
    if (!request.get()) return noClient;
    d.Post(2);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    // The old file is removed first and "x" creates it exclusively, so the open fails rather than
    // reuse a file that reappeared in between.
    d.file = std::fopen(file.c_str(), "wbx");
    if (!d.file) return FileError(errno, file, "create");
    d.Post(8);
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, WriteBlock);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &d);
    Watch watch(timeouts_, timeouts_.maxDownloadSize, cancelled_);
    watch.onProgress = [&d](curl_off_t total, curl_off_t now) {
        // Bytes map to 10..100: half of the announced size posts 10 + 45 = 55. With no announced
        // size, only the fixed steps are posted.
        if (total > 0) d.Post(10 + static_cast<int>(90 * now / total));
    };
    watch.Attach(request.get());
    d.Post(10);
    Status status = request.Perform(url);
    if (!status && watch.ended) status = Status(StatusCode::kIo, url + ": " + watch.ended);
    if (!status && d.writeError) status = FileError(d.writeError, file, "write");
    // A close failure is reported only when nothing failed before; buffered data may first reach
    // the file here.
    if (std::fclose(d.file) != 0 && status) status = FileError(errno, file, "write");
    if (!status) {
        std::filesystem::remove(file, ec); // never leave half a package to be unpacked
        return status;
    }
    d.Post(100);
    return {};
}

} // namespace vantrel
