/*
 * Tests the update logic: version comparison, checks for new software and firmware, the buttons
 * that act on them, download and start of a software package, the firmware tool, and the checksum
 * helpers. Updates is driven against a loopback HTTP server that serves files from a temporary
 * directory. A fake page and a fake launcher record every call in a trace or flags instead of
 * showing dialogs or starting programs. Tasks that Updates hands off are read back from the queue
 * with Drain, so each test can check both what the user saw and what was scheduled.
 */
#include "app/core/files.h"
#include "app/core/text_encoding.h"
#include "app/update/checksum.h"
#include "app/update/updates.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace vantrel {
namespace {

using namespace vantrel::testing;

TEST(Updates, CompareVersions) {
    struct Case {
        const char16_t* installed;
        const char16_t* server;
        int result;
    } cases[] = {{u"1.0.9", u"1.0.10", 1}, {u"1.0", u"1.0.1", 2},  {u"1.2.0", u"1.1.9", 255},
                 {u"1.0.0", u"1.0.0", 0},  {u"1.0.x", u"1.0.1", 1}, {u"", u"", 0}};
    for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.installed, c.server), c.result);
}

// Records each call in trace as text with its integer arguments, so a whole dialog sequence can be
// compared with a single string. ShowMessageBox returns answer, which tests set to choose a
// button.
class FakePage : public UpdatePage {
public:
    void SetUpgradeStatus(int button) override { trace += "mark " + std::to_string(button) + "; "; }
    int ShowMessageBox(int text, int caption, int buttons) override {
        trace += "box " + std::to_string(text) + "/" + std::to_string(caption) + "/" + std::to_string(buttons) + "; ";
        return answer;
    }
    void ShowError(const Status& failure) override { trace += "error " + failure.message() + "; "; }
    std::string trace;
    int answer = 1;
};

// Start stores the path, notes whether the owner may execute the file, and reports startWorks so
// tests can simulate a launch that fails.
class FakeLauncher : public Launcher {
public:
    bool Start(const std::filesystem::path& program) override {
        started = program;
        struct stat st {};
        executable = ::stat(program.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
        return startWorks;
    }
    void ExitProgram() override { exited = true; }
    std::filesystem::path started;
    bool executable = false;
    bool startWorks = true;
    bool exited = false;
};

class UpdatesTest : public ::testing::Test {
protected:
    // The sources are the installed version, the software and firmware base addresses on the
    // loopback server, and the tool name.
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        updates_.SetSources({u"1.0.9", Utf8ToWide(server_.Url("sw/")), Utf8ToWide(server_.Url("fw/")), u"tool"});
        std::filesystem::create_directories(root_ / "sw");
        std::filesystem::create_directories(root_ / "fw");
    }
    void Serve(const std::string& path, const std::string& text) { ASSERT_TRUE(WriteFileAtomically(root_ / path, text)); }
    // A package made with the zip tool, holding `program` (and a decoy).
    void ServePackage(const std::string& path, const std::string& program, bool withChecksum) {
        TempDir work;
        ASSERT_TRUE(WriteFileAtomically(work / program, "#!/bin/sh\necho installing\n"));
        ASSERT_TRUE(WriteFileAtomically(work / "readme.txt", "read me"));
        std::string command = "cd " + work.path().string() + " && zip -q -X pkg.zip '" + program + "' readme.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::filesystem::copy_file(work / "pkg.zip", root_ / path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(root_ / (path + ".sha256"));
        if (withChecksum) Serve(path + ".sha256", *Sha256OfFile(root_ / path) + "  pkg.zip\n");
    }
    // Pops every queued task id in order, leaving the queue empty for the next step.
    std::vector<int> Drain() {
        std::vector<int> tasks;
        while (auto t = queue_.Front()) {
            tasks.push_back(*t);
            queue_.RemoveFront();
        }
        return tasks;
    }

    // Members are built in declaration order, so root_ exists before server_ serves it, and every
    // dependency of updates_ exists before it.
    TempDir root_, data_, program_;
    LoopbackHttpServer server_{root_.path()};
    CurlHttpClient http_;
    FakePage page_;
    FakeLauncher launcher_;
    DeviceTaskQueue queue_;
    Updates updates_{http_, page_, launcher_, queue_, data_.path(), program_.path()};
};

TEST_F(UpdatesTest, SoftwareCheckMarksAndTellsButDownloadsNothing) {
    struct Case {
        std::string served; // empty: no version file
        bool marked;
    } cases[] = {{"1.0.10\n", true}, {"1.0.9", false}, {"", false}, {"12345678901", false},
                 {"../../x", false}, {"1.0", true}};
    for (const Case& c : cases) {
        std::filesystem::remove(root_ / "sw" / "version");
        if (!c.served.empty()) Serve("sw/version", c.served);
        page_.trace.clear();
        // A fresh Updates for each case, so that a mark from an earlier case cannot carry over;
        // only the software source is set.
        Updates updates(http_, page_, launcher_, queue_, data_.path(), program_.path());
        updates.SetSources({u"1.0.9", Utf8ToWide(server_.Url("sw/")), u"", u""});
        updates.CheckSoftwareUpdate();
        EXPECT_EQ(updates.SoftwareUpdateMarked(), c.marked) << c.served;
        EXPECT_EQ(page_.trace, c.marked ? "mark 241; box 180/156/0; " : "") << c.served; // checks never shout
        // A version that cannot be had is kept as the reason, naming the address.
        const bool readable = c.marked || c.served == "1.0.9";
        EXPECT_EQ(updates.LastFailure().ok(), readable) << c.served;
        if (!readable) {
            EXPECT_NE(updates.LastFailure().message().find(server_.Url("sw/version")), std::string::npos);
        }
        EXPECT_TRUE(queue_.Empty());
        EXPECT_TRUE(launcher_.started.empty());
    }
}

TEST_F(UpdatesTest, SoftwareButton) {
    // Before any check has found a newer version, the button only shows a box and schedules
    // nothing.
    updates_.OnSoftwareButton();
    EXPECT_EQ(page_.trace, "box 175/156/0; ");
    EXPECT_TRUE(queue_.Empty());
    Serve("sw/version", "1.1.0");
    updates_.CheckSoftwareUpdate();
    updates_.OnSoftwareButton();
    EXPECT_EQ(Drain(), std::vector<int>{kDownloadSoftware});
}

// Without the server the button does not claim the latest version: it names the address and the
// cause, and checks again, so that a server back by then is heard.
TEST_F(UpdatesTest, SoftwareButtonAfterAFailedCheckSaysWhy) {
    // Nothing listens on port 1: as without a network.
    Updates offline(http_, page_, launcher_, queue_, data_.path(), program_.path());
    offline.SetSources({u"1.0.9", u"http://127.0.0.1:1/sw/", u"", u""});
    offline.CheckSoftwareUpdate();
    offline.OnSoftwareButton();
    // The trace must begin with the error and must contain the address that could not be reached.
    EXPECT_EQ(page_.trace.rfind("error ", 0), 0u) << page_.trace;
    EXPECT_NE(page_.trace.find("127.0.0.1:1/sw/version"), std::string::npos) << page_.trace;
    EXPECT_EQ(Drain(), std::vector<int>{kCheckSoftwareUpdate});

    // The fixture's server has no sw/version yet, so this check fails through a 404 rather than a
    // refused connection.
    updates_.CheckSoftwareUpdate(); // no version file: the server answers 404
    page_.trace.clear();
    updates_.OnSoftwareButton();
    EXPECT_EQ(page_.trace.rfind("error ", 0), 0u) << page_.trace;
    EXPECT_NE(page_.trace.find(server_.Url("sw/version")), std::string::npos) << page_.trace;
    EXPECT_EQ(Drain(), std::vector<int>{kCheckSoftwareUpdate});

    Serve("sw/version", "1.0.9"); // reachable again, same version
    updates_.CheckSoftwareUpdate();
    page_.trace.clear();
    updates_.OnSoftwareButton();
    EXPECT_EQ(page_.trace, "box 175/156/0; ");
    EXPECT_TRUE(queue_.Empty());
}

TEST_F(UpdatesTest, VerifiedPackageIsUnpackedAndStarted) {
    // The package name is built from the served version: Keyboard-Software-1.1.0.zip unpacks to a
    // program of the same name without .zip.
    Serve("sw/version", "1.1.0");
    updates_.CheckSoftwareUpdate();
    ServePackage("sw/Keyboard-Software-1.1.0.zip", "Keyboard-Software-1.1.0", true);
    updates_.DownloadSoftware();
    EXPECT_EQ(launcher_.started, updates_.TempFolder() / "Keyboard-Software-1.1.0");
    EXPECT_TRUE(launcher_.executable);
    EXPECT_TRUE(launcher_.exited);
    // After unpacking, the archive is gone from the temp folder, while the started program remains
    // there.
    EXPECT_FALSE(std::filesystem::exists(updates_.TempFolder() / "Keyboard-Software-1.1.0.zip"));
}

TEST_F(UpdatesTest, PackagesThatFailTheirChecksOrLackTheProgramStartNothing) {
    Serve("sw/version", "1.1.0");
    updates_.CheckSoftwareUpdate();
    page_.trace.clear();

    ServePackage("sw/Keyboard-Software-1.1.0.zip", "Keyboard-Software-1.1.0", false);
    // A well-formed checksum that does not match makes Updates show box 183 and delete the
    // download.
    Serve("sw/Keyboard-Software-1.1.0.zip.sha256", std::string(64, 'a') + "\n");
    updates_.DownloadSoftware();
    EXPECT_EQ(page_.trace, "box 183/156/0; ");
    EXPECT_FALSE(std::filesystem::exists(updates_.TempFolder() / "Keyboard-Software-1.1.0.zip"));

    std::filesystem::remove(root_ / "sw" / "Keyboard-Software-1.1.0.zip.sha256");
    page_.trace.clear();
    // With no checksum the user is asked first (box 182, buttons 4). Answering the second button
    // stops there.
    page_.answer = kSecondButton; // no checksum, and the user declines
    updates_.DownloadSoftware();
    EXPECT_EQ(page_.trace, "box 182/156/4; ");

    ServePackage("sw/Keyboard-Software-1.1.0.zip", "SomethingElse", true);
    page_.trace.clear();
    updates_.DownloadSoftware();
    // The archive is unpacked, but because the expected program is missing, nothing is launched
    // and the user gets an error.
    EXPECT_TRUE(std::filesystem::exists(updates_.TempFolder() / "SomethingElse"));
    EXPECT_TRUE(launcher_.started.empty());
    EXPECT_FALSE(launcher_.exited);
    EXPECT_NE(page_.trace.find("error "), std::string::npos) << page_.trace; // the user is told why
    EXPECT_NE(page_.trace.find("holds no Keyboard-Software-1.1.0"), std::string::npos) << page_.trace;

    // A package the server lacks: the user is told which address failed.
    std::filesystem::remove(root_ / "sw" / "Keyboard-Software-1.1.0.zip");
    page_.trace.clear();
    updates_.DownloadSoftware();
    // The expected error message joins the failing address with the cause. LastFailure keeps the
    // cause as kNotFound.
    EXPECT_EQ(page_.trace, "error " + server_.Url("sw/") + "//Keyboard-Software-1.1.0.zip: the server has no such file; ");
    EXPECT_EQ(updates_.LastFailure().code(), StatusCode::kNotFound);

    page_.answer = 1; // no checksum, and the user agrees
    ServePackage("sw/Keyboard-Software-1.1.0.zip", "Keyboard-Software-1.1.0", false);
    updates_.DownloadSoftware();
    EXPECT_TRUE(launcher_.exited);
}

TEST_F(UpdatesTest, FirmwareCheckAndButton) {
    struct Case {
        const char* served;
        std::optional<uint16_t> keyboard;
        bool marked;
    } cases[] = {{"106", 0x0105, true}, {"105", 0x0105, false}, {"106", std::nullopt, false}};
    for (const Case& c : cases) {
        Serve("fw/version", c.served);
        Updates updates(http_, page_, launcher_, queue_, data_.path(), program_.path());
        updates.SetSources({u"1.0.9", u"", Utf8ToWide(server_.Url("fw/")), u""});
        updates.CheckFirmwareUpdate([&] { return c.keyboard; });
        EXPECT_EQ(updates.FirmwareUpdateMarked(), c.marked) << c.served;
        EXPECT_TRUE(queue_.Empty()) << "nothing is downloaded before the user asks";
    }
    page_.trace.clear();
    page_.answer = kSecondButton;
    updates_.OnFirmwareButton();
    EXPECT_TRUE(queue_.Empty());
    page_.answer = 1;
    updates_.OnFirmwareButton();
    // Both presses show the same box; only the first answer (1) schedules the tool download.
    EXPECT_EQ(page_.trace, "box 177/157/4; box 177/157/4; ");
    EXPECT_EQ(Drain(), std::vector<int>{kDownloadFirmwareTool});
}

TEST_F(UpdatesTest, RunFirmwareTool) {
    std::string trace;
    auto close = [&] { trace += "close "; };
    auto rescan = [&] { trace += "rescan "; };
    // With no program_/firmware/tool present, RunFirmwareTool calls neither callback.
    updates_.RunFirmwareTool(close, rescan); // no tool installed: nothing
    EXPECT_EQ(trace, "");
    std::filesystem::create_directories(program_ / "firmware");
    ASSERT_TRUE(WriteFileAtomically(program_ / "firmware" / "tool", "x"));
    updates_.RunFirmwareTool(close, rescan);
    EXPECT_EQ(trace, "close ");
    EXPECT_TRUE(launcher_.exited);
    // Once the launch fails, close has already run, so rescan follows and the program does not
    // exit.
    launcher_.startWorks = false;
    launcher_.exited = false;
    trace.clear();
    updates_.RunFirmwareTool(close, rescan);
    EXPECT_EQ(trace, "close rescan ");
    EXPECT_FALSE(launcher_.exited);
}

TEST(Checksum, ParsesAndComputes) {
    // Upper-case hex is returned in lower case, and the file name after the digest is ignored. A
    // digest shorter or longer than 64 characters, or empty text, gives no value.
    EXPECT_EQ(ParseSha256File(std::string(64, 'A') + "  file.zip\n"), std::string(64, 'a'));
    EXPECT_FALSE(ParseSha256File("abc"));
    EXPECT_FALSE(ParseSha256File(std::string(65, 'a')));
    EXPECT_FALSE(ParseSha256File(""));
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "abc", "abc"));
    // This is the well-known SHA-256 digest of the three bytes "abc". A missing file yields no
    // value.
    EXPECT_EQ(Sha256OfFile(dir / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(Sha256OfFile(dir / "missing"));
}

} // namespace
} // namespace vantrel
