// vantrelctl: the window's operations from the command line. It hands its command to a running
// Vantrel, or opens the keyboard itself through the same session the program uses.
#include "app/cli/commands.h"
#include "app/cli/handover.h"
#include "app/core/folders.h"
#include "app/core/language.h"
#include "app/core/options.h"
#include "app/core/settings.h"
#include "app/core/single_instance.h"
#include "app/core/startup.h"
#include "app/core/text_encoding.h"
#include "app/device/product.h"
#include "app/session/session.h"
#include "pelta/core/manager.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

// Prints the JSON form with a newline added, or the plain text, which carries its own line ends.
// Failures go to stderr and successes to stdout, and the command's code becomes the exit status.
int Print(const CommandResult& result, bool json) {
    const std::string out = json ? result.json.Text() + "\n" : result.text;
    std::fputs(out.c_str(), result.code == kExitOk ? stdout : stderr);
    return result.code;
}

} // namespace

namespace {

// Files named on the command line are the caller's: a relative path means the caller's folder,
// whichever process ends up opening it.
void ResolvePaths(std::vector<std::string>& words) {
    auto at = [&](size_t i) {
        // Only a word that exists, is not empty and is not "-" is changed. A path that absolute()
        // cannot resolve is left as typed.
        if (i < words.size() && !words[i].empty() && words[i] != "-") {
            std::error_code ec;
            const auto full = std::filesystem::absolute(words[i], ec);
            if (!ec) words[i] = full.string();
        }
    };
    // Which word holds a path depends on the command: the third word for import and for light
    // keys, the fourth for export.
    const std::string command = words[0], sub = words.size() > 1 ? words[1] : "";
    if ((command == "profile" || command == "macro") && sub == "import") at(2);
    if ((command == "profile" || command == "macro") && sub == "export") at(3);
    if (command == "light" && sub == "keys") at(2);
}

} // namespace

// Splits the options from the command words and answers help on its own. It then tries to hand the
// command to a running program over its socket. Only when no program is running does it open a
// session here and run the command itself.
int main(int argc, char** argv) {
    // Global options first, then the command and its words; --json, --help and --device may
    // also follow the command.
    std::vector<std::string> globals, words, device;
    bool json = false, help = false;
    int i = 1;
    // This loop stops at the first word that does not start with '-', so --simulate and
    // --trace-hid count only before the command. --trace-hid and --device take their value either
    // as the next word or after '='. A --trace-hid with no word after it is refused as an unknown
    // option.
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json") json = true;
        else if (a == "--help" || a == "-h") help = true;
        else if (a == "--version") {
            std::printf("vantrelctl %s\n", VANTREL_VERSION);
            return kExitOk;
        } else if (a == "--simulate" || a.rfind("--simulate=", 0) == 0) globals.push_back(a);
        else if (a == "--trace-hid" && i + 1 < argc) {
            globals.push_back(a);
            globals.push_back(argv[++i]);
        } else if (a.rfind("--trace-hid=", 0) == 0) {
            globals.push_back("--trace-hid");
            // 12 is the length of "--trace-hid=". "--trace-hid=out.log" is stored as two words,
            // the same form the separate spelling gives ParseOptions.
            globals.push_back(a.substr(12));
        } else if (a == "--device" && i + 1 < argc) {
            device = {a, argv[++i]};
        } else if (a.rfind("--device=", 0) == 0) {
            // 9 is the length of "--device=". The last --device given wins.
            device = {"--device", a.substr(9)};
        } else if (a.rfind("-", 0) == 0) {
            std::fprintf(stderr, "vantrelctl: There is no option '%s'; 'vantrelctl --help' lists them.\n", a.c_str());
            return kExitUsage;
        } else {
            break;
        }
    }
    // After the command, every word except --json and --device goes to the command, including -h,
    // --help and unknown options.
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json") json = true;
        else if (a == "--device" && i + 1 < argc) device = {a, argv[++i]};
        else if (a.rfind("--device=", 0) == 0) device = {"--device", a.substr(9)};
        else words.push_back(a);
    }
    if (words.empty()) {
        std::fputs(CommandUsage("").c_str(), help ? stdout : stderr);
        return help ? kExitOk : kExitUsage;
    }
    if (words[0] == "help") {
        const std::string topic = words.size() > 1 ? words[1] : "";
        // "help" with two topics, or with a topic that has no usage text, is an error. Plain
        // "help" prints the general usage.
        if (words.size() > 2 || CommandUsage(topic).empty()) {
            std::fprintf(stderr, "vantrelctl: There is no command '%s'; 'vantrelctl --help' lists them.\n", topic.c_str());
            return kExitUsage;
        }
        std::fputs(CommandUsage(topic).c_str(), stdout);
        return kExitOk;
    }
    // A --help given before the command is moved into the words, so one loop handles both
    // positions. It prints only when the command has usage text; otherwise --help travels on to
    // the command.
    if (help) words.push_back("--help");
    for (const std::string& w : words)
        if ((w == "--help" || w == "-h") && !CommandUsage(words[0]).empty()) {
            std::fputs(CommandUsage(words[0]).c_str(), stdout);
            return kExitOk;
        }
    // Paths are made absolute before the --device pair is appended. ResolvePaths works by fixed
    // positions, and a command missing its file would otherwise have "--device" resolved as one.
    ResolvePaths(words);
    if (!device.empty()) words.insert(words.end(), device.begin(), device.end());

    std::string error;
    const auto options = ParseOptions(globals, &error);
    if (!options) {
        std::fprintf(stderr, "vantrelctl: %s\n", error.c_str());
        return kExitUsage;
    }

    const std::filesystem::path resources = ResourceFolder(ProgramFolder());
    if (auto name = ReadProductName(resources / "config.xml")) Pelta::Manager::SetDeviceName(*name);
    const std::u16string product = Pelta::Manager::GetDeviceName();
    const Folders folders = ResolveFolders(product);

    // A running program drives the keyboard: hand the command over. Its keyboards and its trace
    // are its own, so options that would change them cannot go with the command.
    const bool running = SingleInstance::IsRunning(folders.runtime, FileNameOf(product));
    // A running program keeps its own keyboards and trace, so --simulate or --trace-hid is refused
    // before anything is sent.
    if (running && (options->simulate || !options->traceFile.empty())) {
        std::fprintf(stderr, "vantrelctl: Vantrel is running and drives the keyboards itself, so %s cannot apply; "
                             "leave it out, or quit Vantrel first.\n",
                     options->simulate ? "--simulate" : "--trace-hid");
        return kExitUsage;
    }
    // The encoded command is sent even when no running program was detected, since its socket may
    // still answer. Words with line breaks cannot be encoded and reach the else branch.
    if (auto request = EncodeCommand(words)) {
        const auto socket = folders.runtime / (FileNameOf(product) + ".sock");
        // --json travels as one more field after a 0x1F separator, and the answer comes back
        // already formatted.
        const std::string line = *request + (json ? "\x1F--json" : "");
        // 300000 ms is the 5 minutes the timeout message names.
        auto exchange = SingleInstance::Ask(socket, line, 300000);
        const auto answered = [&](const char* text) {
            return exchange.outcome == SingleInstance::Exchange::Outcome::kAnswered && exchange.answer == text;
        };
        // A program busy with many clients says so at once: try again for a while.
        for (int attempt = 0; attempt < 50 && answered("error busy"); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            exchange = SingleInstance::Ask(socket, line, 300000);
        }
        if (answered("error another user")) {
            std::fprintf(stderr, "vantrelctl: The Vantrel at %s belongs to another user, so this user's commands "
                                 "cannot reach it; nothing was done.\n",
                         socket.c_str());
            return kExitFailed;
        }
        // Once the command went out, the program may have carried it out whatever became of the
        // answer: saying that nothing was done could be false.
        using Outcome = SingleInstance::Exchange::Outcome;
        if (exchange.outcome == Outcome::kLost || exchange.outcome == Outcome::kTimedOut ||
            exchange.outcome == Outcome::kTooLong) {
            const char* what = exchange.outcome == Outcome::kLost       ? "The connection to the running Vantrel was lost before its answer came"
                               : exchange.outcome == Outcome::kTimedOut ? "The running Vantrel gave no answer within 5 minutes"
                                                                        : "The running Vantrel's answer was too long to take";
            std::fprintf(stderr, "vantrelctl: %s; the change may have been made: check with 'vantrelctl status'.\n", what);
            return kExitFailed;
        }
        std::optional<std::string> answer;
        // Only an answered exchange is decoded. Any outcome left over falls through to the running
        // check below.
        if (exchange.outcome == Outcome::kAnswered) answer = std::move(exchange.answer);
        if (answer) {
            int code = kExitFailed;
            std::string output;
            // When the answer cannot be decoded, the exit code stays failed and the raw answer is
            // shown.
            if (!DecodeAnswer(*answer, &code, &output)) {
                std::fprintf(stderr, "vantrelctl: The running Vantrel gave an answer this vantrelctl cannot read (%s); "
                                     "are both the same version?\n",
                             answer->c_str());
                return kExitFailed;
            }
            // The answer carries the output and the exit code the running program chose, so this
            // process ends the same way the command did there.
            std::fputs(output.c_str(), code == kExitOk ? stdout : stderr);
            return code;
        }
        // Working beside a program that holds the keyboard would undo each other's writes.
        if (running) {
            // With no program running, control falls through and the keyboard is opened here.
            std::fprintf(stderr, "vantrelctl: Vantrel is running but cannot be reached at %s (is it another user's?); "
                                 "nothing was done.\n",
                         socket.c_str());
            return kExitFailed;
        }
    } else {
        std::fprintf(stderr, "vantrelctl: Arguments cannot hold line breaks.\n");
        return kExitUsage;
    }

    // The simulated keyboards live in the running program; there is none to plug into here.
    if (words[0] == "sim") {
        std::fputs("vantrelctl: No running Vantrel to hand the command to: start one with 'vantrel --simulate' "
                   "first, then plug and unplug its simulated keyboards.\n",
                   stderr);
        return kExitUsage;
    }

    // Settings and language texts are loaded only for the local session. Damage in either is
    // printed as a warning and does not stop the command.
    SettingsStore settings(folders.config / "settings.ini");
    LanguageTexts texts(resources / "language", ResolveLanguageId(settings, UserDefaultLanguageId()));
    texts.SetDamageReport([](const std::string& message) { std::fprintf(stderr, "vantrelctl: warning: %s\n", message.c_str()); });
    if (const std::string warning = settings.Warning(); !warning.empty())
        std::fprintf(stderr, "vantrelctl: warning: %s\n", warning.c_str());
    EnsureFolder(folders.data / "db");
    // The session's log goes to /dev/null, or to stderr when that cannot be opened, so only the
    // command's result is printed.
    std::FILE* quiet = std::fopen("/dev/null", "w");
    int code = kExitOk;
    {
        // The session lives inside this block, so it is destroyed before the log file it writes to
        // is closed below.
        Session session(folders, *options, texts, quiet ? quiet : stderr, [] {});
        if (!session.Open(&error)) {
            std::fprintf(stderr, "vantrelctl: %s.\n", error.c_str());
            return kExitFailed;
        }
        // A model to simulate that the configuration lacks is a mistake in the command line.
        for (const SimulatedKeyboardChoice& choice : options->simulated) {
            bool offered = false;
            for (const ModelRecord& m : session.Info().Modes())
                offered |= m.deviceType == choice.deviceType && (choice.mode < 0 || m.modeValue == choice.mode);
            if (!offered) {
                std::string models;
                for (const ModelRecord& m : session.Info().Models())
                    models += (models.empty() ? "" : ", ") + std::to_string(m.deviceType) + " (" + WideToUtf8(m.name) + ")";
                std::fprintf(stderr, "vantrelctl: There is no model %d%s to simulate; the configured models are %s.\n",
                             choice.deviceType, choice.mode >= 0 ? (" with connection " + std::to_string(choice.mode)).c_str() : "",
                             models.c_str());
                // The usage code marks the failure while the loop goes on, and the command is then
                // skipped below.
                code = kExitUsage;
            }
        }
        if (code != kExitUsage) {
            // The worker is started and given up to 30 seconds to go idle before the command runs
            // on the session.
            session.Start(false);
            session.WaitIdle(std::chrono::seconds(30));
            code = Print(RunCommand(session, words), json);
        }
    }
    if (quiet) std::fclose(quiet);
    return code;
}
