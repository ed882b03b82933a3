#include "app/core/files.h"
#include "app/update/http_client.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel {
namespace {

using namespace vantrel::testing;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFileAtomically(root_ / "version", "1.0.10\n"));
        ASSERT_TRUE(WriteFileAtomically(root_ / "big.bin", std::string(300000, 'x')));
        ASSERT_TRUE(server_.Running());
    }
    TempDir root_;
    LoopbackHttpServer server_{root_.path()};
    HttpTimeouts quick_{std::chrono::seconds(2), std::chrono::seconds(1)};
    CurlHttpClient http_{quick_};
};

TEST_F(HttpClientTest, FetchText) {
    struct Case {
        std::string url;
        StatusCode result;
        const char* text;
        const char* cause; // in the failure's message, after the address
    } cases[] = {
        {server_.Url("version"), StatusCode::kOk, "1.0.10\n", ""},
        {server_.Url("redirect/version"), StatusCode::kOk, "1.0.10\n", ""},
        {server_.Url("missing"), StatusCode::kNotFound, "", "no such file"}, // a 404 page is not a version
        {server_.Url("loop"), StatusCode::kIo, "", "redirect"},              // followed within reason
        {server_.Url("big.bin"), StatusCode::kIo, "", "larger than allowed"}, // far too long for a version text
        {"http://127.0.0.1:9/version", StatusCode::kIo, "", "onnect"},      // nobody listens
        {"file:///etc/hostname", StatusCode::kIo, "", ""},                  // only http and https
    };
    for (const Case& c : cases) {
        std::string text;
        const Status status = http_.FetchText(c.url, &text);
        EXPECT_EQ(status.code(), c.result) << c.url << ": " << status.message();
        EXPECT_EQ(text, c.text) << c.url;
        if (!status.ok()) {
            EXPECT_EQ(status.message().rfind(c.url + ": ", 0), 0u) << status.message();
            EXPECT_NE(status.message().find(c.cause), std::string::npos) << status.message();
        }
    }
}

TEST_F(HttpClientTest, ADeadServerIsGivenUp) {
    auto before = std::chrono::steady_clock::now();
    std::string text;
    EXPECT_EQ(http_.FetchText(server_.Url("hang"), &text).code(), StatusCode::kIo);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}

TEST_F(HttpClientTest, DownloadFile) {
    std::vector<int> progress;
    const auto target = root_ / "copy.bin";
    ASSERT_TRUE(http_.DownloadFile(server_.Url("big.bin"), target, [&](int p) { progress.push_back(p); }).ok());
    EXPECT_EQ(std::filesystem::file_size(target), 300000u);
    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    EXPECT_EQ(http_.DownloadFile(server_.Url("missing"), target, nullptr).code(), StatusCode::kNotFound);
    EXPECT_FALSE(std::filesystem::exists(target)); // no half file left
    // A file that cannot be made is named as the cause, not the server.
    const Status noFolder = http_.DownloadFile(server_.Url("big.bin"), root_ / "no" / "folder.bin", nullptr);
    EXPECT_EQ(noFolder.code(), StatusCode::kNotFound);
    EXPECT_EQ(noFolder.message().rfind((root_ / "no" / "folder.bin").string() + ": ", 0), 0u) << noFolder.message();
}

// Servers that drip: each download ends in about its time limit, fails and leaves no file.
TEST_F(HttpClientTest, DownloadsThatNeverEndAreGivenUp) {
    using std::chrono::seconds;
    struct Case {
        const char* path;
        HttpTimeouts timeouts;
        seconds within;
    } cases[] = {
        // 2 bytes a second keeps curl's own one-byte-a-second check content: the minimum rate does not.
        {"drip/100000/2", {seconds(2), seconds(1), 1000, seconds(3600)}, seconds(6)},
        // Never idle for long, yet past the deadline its announced size allows (1 s + 3 s).
        {"drip/6000/1000", {seconds(2), seconds(30), 2000, seconds(1)}, seconds(5)},
        // No size announced and no end: the largest accepted size ends it.
        {"drip/-/200000", {seconds(2), seconds(30), 1000, seconds(60), 300000}, seconds(6)},
    };
    for (const Case& c : cases) {
        CurlHttpClient http(c.timeouts);
        const auto target = root_ / "drip.bin";
        const auto before = std::chrono::steady_clock::now();
        const Status status = http.DownloadFile(server_.Url(c.path), target, nullptr);
        EXPECT_EQ(status.code(), StatusCode::kIo) << c.path;
        EXPECT_NE(status.message().find(server_.Url(c.path)), std::string::npos) << status.message();
        EXPECT_LT(std::chrono::steady_clock::now() - before, c.within) << c.path;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.path;
    }
}

TEST_F(HttpClientTest, ADownloadCanBeCancelled) {
    const auto target = root_ / "drip.bin";
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        http_.Cancel();
    });
    const auto before = std::chrono::steady_clock::now();
    const Status cancelled = http_.DownloadFile(server_.Url("drip/1000000/20000"), target, nullptr);
    EXPECT_NE(cancelled.message().find("cancelled"), std::string::npos) << cancelled.message();
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
    EXPECT_FALSE(std::filesystem::exists(target));
    // Refused until resumed.
    EXPECT_FALSE(http_.DownloadFile(server_.Url("big.bin"), target, nullptr).ok());
    http_.Resume();
    EXPECT_TRUE(http_.DownloadFile(server_.Url("big.bin"), target, nullptr).ok());
}

} // namespace
} // namespace vantrel
