/*
 * Turns the words of a vantrelctl command line into work on a Session, and into a CommandResult
 * that holds both a text answer and a JSON object. RunCommand removes the --device option and
 * answers help and the simulator itself. For other commands it takes one process-wide mutex, picks
 * the model, checks the configuration and the store, builds a Context and hands the words to one
 * command function. Context connects the store-backed profile, macro, key and lighting objects to
 * page and view stubs that capture their messages instead of showing a window. Commands that
 * change the keyboard check Connected(), queue writes through those objects and call Flush(),
 * which waits for the session's worker and compares its failed-write count. After the command, any
 * file failure that the database recorded replaces the answer.
 */
#include "app/cli/commands.h"

#include "app/device/access_rule.h"
#include "app/cli/macro_notation.h"
#include "app/cli/model_names.h"
#include "app/cli/sim_command.h"
#include "app/store/imported_values.h"
#include "app/core/files.h"
#include "app/core/text_encoding.h"
#include "app/device/protocol.h"
#include "app/keys/key_assignments.h"
#include "app/keys/key_codes.h"
#include "app/keys/key_function.h"
#include "app/lighting/lighting.h"
#include "app/macros/macro_exchange.h"
#include "app/macros/macros.h"
#include "app/session/restore_defaults.h"
#include "app/store/profile_exchange.h"
#include "app/store/profiles.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace vantrel {
namespace {

using std::chrono::seconds;

// Usage text for each command word; the empty key holds the general usage, which 'help' with no
// topic prints. RunCommand also treats the keys as the set of known commands, and CommandUsage
// reads the same map. A command word added here is accepted and needs its own branch in
// RunCommand's dispatch, since any unmatched known command falls through to UpdateCommand.
const std::map<std::string, std::string> kCommandUsage = {
    {"", "Usage: vantrelctl [--device NAME|INDEX] [--simulate[=MODELS]] [--trace-hid FILE] [--json] COMMAND ...\n"
         "Commands: list, status, profile, key, macro, light, reset, update, sim.\n"
         "'vantrelctl help COMMAND' or 'vantrelctl COMMAND --help' tells more; --version shows the version.\n"
         "--device picks the keyboard by the name or the number 'vantrelctl list' shows.\n"
         "Example: vantrelctl --device K100 --json status\n"},
    {"list", "Usage: vantrelctl list\nThe configured models and the keyboards found, numbered for --device.\n"
             "Example: vantrelctl list\n"},
    {"status", "Usage: vantrelctl status\nThe connected keyboard, its profile and light mode.\nExample: vantrelctl status\n"},
    {"profile", "Usage: vantrelctl profile list | new | switch NAME | rename OLD NEW | delete NAME | export NAME FILE | import FILE\n"
                "Example: vantrelctl profile switch \"Profile 2\"\n"},
    {"key", "Usage: vantrelctl key list | names | functions | set KEY FUNCTION | reset KEY | restore\n"
            "KEY: a key's label, name or code (0x1E); 'key names' lists them.\n"
            "FUNCTION: disable, key:NAME, media:NAME, macro:NAME or shortcut:NAME; 'key functions' lists them.\n"
            "Example: vantrelctl key set CapsLock key:esc\n"},
    {"macro", "Usage: vantrelctl macro list | show NAME | new | add NAME EVENT... | set NAME [--repeat N] [--delay-mode recorded|none|fixed]\n"
              "       [--delay MS] | rename OLD NEW | delete NAME | import FILE | export NAME FILE\n"
              "EVENT: down:KEY or up:KEY, each optionally followed by a pause such as 50ms; 'macro show' prints the same.\n"
              "--repeat takes 1 to 99, --delay 0 to 31000 (with --delay-mode fixed).\n"
              "Example: vantrelctl macro add Greeting down:h 30ms up:h down:i 30ms up:i\n"},
    {"light", "Usage: vantrelctl light list | modes | set MODE [OPTIONS] | keys FILE | slot N\n"
              "OPTIONS (each also as --option=VALUE; 'light modes' says which a mode takes):\n"
              "  --brightness N (1 to 5)  --speed N (1 to 5)  --direction left|right\n"
              "  --color '#RRGGBB' (quoted: # starts a shell comment)  --colorful  --preset N (0 to 7)\n"
              "  --area AREA=INDEX (area 1 to 6, colour index 0 to 6; the Areas mode only)\n"
              "keys FILE: lines of 'KEY #RRGGBB' (KEY as 'key names' shows it, spaces allowed).\n"
              "Example: vantrelctl light set 1 --brightness 3 --color '#FF8000'\n"},
    {"reset", "Usage: vantrelctl reset --yes\nRestores the defaults and the keyboard's factory state.\nExample: vantrelctl reset --yes\n"},
    {"sim", kSimUsage},
    {"update", "Usage: vantrelctl update check\nThe installed and offered versions.\nExample: vantrelctl update check\n"},
};

// Converts the UTF-16 texts of the store, the layout and the language file into the UTF-8 that
// every text and JSON answer carries.
std::string U8(std::u16string_view text) {
    return WideToUtf8(text);
}

// Local shorthand for Failure, so that every error message gets its trimming, capital letter and
// final full stop.
CommandResult Fail(int code, const std::string& message) {
    return Failure(code, message);
}

// A read the store refused: said with its file and cause, never shown as an empty list.
CommandResult StoreRefused() {
    // The store's last error is read at the moment of the refusal; an ok status there still yields
    // a sentence rather than an empty cause.
    const Status& why = Store::LastError();
    return Fail(kExitFailed, "the store refused: " + (why.ok() ? std::string("unknown cause") : why.message()));
}

// Errors in the words given, as opposed to refusals by the store or the keyboard, exit with
// kExitUsage.
CommandResult Usage(const std::string& message) {
    return Fail(kExitUsage, message);
}

// Accepts only a text that is entirely a decimal int: an empty text, a trailing letter, a leading
// '+' or a value outside int all fail, while a leading '-' is read. When it returns false, *value
// is either unchanged or holds the number read from the start of the text ('12ms' leaves 12), so
// callers must not use it after a failure.
bool ParseNumber(std::string_view text, int* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string KindName(int kind) {
    // Names for the stored function kinds 0 to 12, as 'key list' and its JSON print them; a kind
    // outside that range prints as '?', as entry 4 does.
    static const char* const kNames[] = {"own", "disabled", "key", "macro", "?", "list", "list2", "shortcut",
                                         "program", "address", "text", "profile", "key"};
    return kind >= 0 && kind <= 12 ? kNames[kind] : "?";
}

// The chosen model's keyboard is there: another model's keyboard does not take its changes.
bool ModelConnected(Session& session) {
    // Both session flags must be set before any mode is examined. After that, at least one present
    // interface must have the loaded model's device type, so a plugged-in keyboard of another
    // configured model counts as not connected.
    if (!session.State().deviceFound || !session.State().modePresent) return false;
    const auto& modes = session.Info().Modes();
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].deviceType == session.Info().Model().deviceType && session.Info().IsModePresent(i)) return true;
    return false;
}

// The page sides of the models, for a caller without a window: messages become the error.
struct Messages {
    explicit Messages(const LanguageTexts& t) : texts(t) {}
    // Keeps only the first message of a command and ignores later calls once one is set, so the
    // answer names the first refusal. A language-text number with no text gives the fixed sentence
    // below instead of an empty error.
    void Show(int text) {
        if (message.empty()) message = U8(texts.GetLanguageText(text));
        // A text missing from the language file still gives a sentence, never its number.
        if (message.empty()) message = "the keyboard's rules do not allow that change";
    }
    // A failed status from a page follows the same rule: the first message wins.
    void Show(const Status& status) {
        if (message.empty()) message = status.message();
    }
    // Refers to the session's texts, and the session outlives every Context that holds these
    // Messages.
    const LanguageTexts& texts;
    std::string message;
};

// ProfilePage for the command line. Yes/no questions are answered yes and view updates do nothing.
// Messages and errors go to the shared Messages, where ProfileCommand reads them as its refusal
// text.
class CliProfilePage : public ProfilePage {
public:
    CliProfilePage(Session& s, Messages& m) : session_(s), messages_(m) {}
    void ShowMessage(int text, int) override { messages_.Show(text); }
    bool AskYesNo(int, int) override { return true; } // asking on the command line is the command itself
    void RefreshKeyPage() override {}
    void SetKeyboardViewEnabled(bool) override {}
    // Profile changes write the whole key set, so singleKey is cleared before the write job is
    // queued; Context::Flush then waits for it.
    void QueueWriteKeys() override {
        session_.KeyRequest().singleKey = false;
        session_.Queue(kWriteKeys);
    }
    void ShowError(const Status& status) override { messages_.Show(status); }

private:
    Session& session_;
    Messages& messages_;
};

// KeyPage without a window. Questions are answered yes and marks and highlights are dropped. The
// assignment dialog always reports false, so KeyCommand gives KeyAssignments the finished record
// itself.
class CliKeyPage : public KeyPage {
public:
    CliKeyPage(Session& s, Messages& m) : session_(s), messages_(m) {}
    void ShowMessage(int text, int) override { messages_.Show(text); }
    bool AskYesNo(int, int) override { return true; }
    void ClearMarks() override {}
    void MarkKey(int, const std::u16string&, const std::u16string&) override {}
    void UnmarkKey(int) override {}
    void ClearSelection() override {}
    void HighlightListItem(int, int, int) override {}
    bool RunAssignmentDialog(int, int) override { return false; }
    // Passes on whether one key or all keys are written; a single-key write concerns the
    // selectedKey that KeyCommand sets before any change.
    void QueueWriteKeys(bool single) override {
        session_.KeyRequest().singleKey = single;
        session_.Queue(kWriteKeys);
    }
    // Choosing the first colour set resets the session's per-key slot to 0, which is the slot that
    // 'light slot 1' also selects.
    void SelectFirstColourSet() override { session_.Light().perKeySlot = 0; }
    void ShowError(const Status& status) override { messages_.Show(status); }

private:
    Session& session_;
    Messages& messages_;
};

class CliLightView : public LightView {
public:
    // Captures the mode list that Lighting fills, so that 'light list' and 'light set' can read
    // it; every preview and dialog call below is dropped.
    void SetModeList(const std::vector<std::pair<std::u16string, int>>& items, int selected) override {
        modes = items;
        active = selected;
    }
    void ShowMode(const LightRecord&, unsigned, KeyboardFamily) override {}
    void SetPreviewMode(int) override {}
    void SetPreviewColour(bool, int) override {}
    void SetPreviewSpeed(int) override {}
    void SetPaintColour(int) override {}
    void SetKeyColour(int, int) override {}
    void SetPerKeyControls(bool) override {}
    void ShowWaitDialog() override {}
    // Pairs of display name and mode number, in the order Lighting gives them; 'light list'
    // compares active with these mode numbers to mark the selected one.
    std::vector<std::pair<std::u16string, int>> modes;
    int active = 0;
};

// Everything a command needs of the session, made the way the window makes it.
struct Context {
    // Members are built in declaration order, not in the order written here, and several depend on
    // earlier ones. profiles takes filter and profilePage, the keys lambda reaches macros through
    // this, lighting takes lightView, and failedAtStart reads the link after all of them.
    // Reordering the fields below can hand a constructor an unbuilt member. The lambda turns a
    // macro id into its display name, or into an empty name when the store has no such macro.
    explicit Context(Session& s)
        : session(s), messages(s.Texts()), profilePage(s, messages), keyPage(s, messages),
          profiles(s.GetStore(), s.Texts(), filter, profilePage), macros(s.GetStore(), s.Texts(), filter),
          keys(s.GetStore(), s.Texts(), keyPage,
               [this](int id) {
                   MacroRecord m;
                   return session.GetStore().GetMacro(id, &m) ? macros.DisplayName(m.name) : std::u16string();
               }),
          lighting(s.GetStore(), s.Texts(), s.TaskQueue(), lightView, s.Light()) {
        // A refusal is told through the page's messages and the command's file check.
        (void)profiles.FillProfileList();
        // Keys and lighting follow the profile that FillProfileList made active. Lighting gets the
        // model before the profile, and its default rows are made before the mode list is filled
        // into lightView.
        keys.SetProfile(profiles.ActiveProfile());
        lighting.SetModel(s.Info().Model());
        lighting.SetProfile(profiles.ActiveProfile());
        lighting.EnsureDefaultLightRows();
        lighting.FillLightModeList();
    }
    bool Connected() const { return ModelConnected(session); }
    // Runs what was queued; false when no keyboard took all of it (a write failed for good). A
    // long write (a profile full of macros) takes as long as it takes: the wait is for the job
    // itself, which ends quickly by itself when the keyboard goes away. A terminal sees progress.
    bool Flush() {
        // Progress is written only when stderr is a terminal, where '\r' overwrites the same line
        // each second.
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        int waited = 0;
        // Each WaitIdle call waits at most one second, so waited counts seconds. A write still
        // running after two waits prints its seconds on one overwritten line, and after 1800
        // failed waits Flush gives up with false.
        while (!session.WaitIdle(seconds(1))) {
            if (++waited >= kLongestJob) return false;
            if (terminal && waited >= 2) std::fprintf(stderr, "\rWriting to the keyboard... %d s", waited);
        }
        if (terminal && waited >= 2) std::fputs("\n", stderr);
        // Success needs the model's keyboard to be still present and no new write failure since
        // the Context was made. Comparing with failedAtStart ignores failures that earlier
        // commands left on the same link.
        return Connected() && session.Link().FailedWrites() == failedAtStart;
    }
    static constexpr int kLongestJob = 1800; // seconds; a job never takes this long unless the worker hangs

    Session& session;
    Messages messages;
    NameFilter filter;
    CliProfilePage profilePage;
    CliKeyPage keyPage;
    Profiles profiles;
    Macros macros;
    KeyAssignments keys;
    CliLightView lightView;
    Lighting lighting;
    // Taken once at construction, after every other member, so Flush counts only the failures of
    // this command.
    unsigned failedAtStart = session.Link().FailedWrites();
    // A profile or macro file that `profile import` or `macro import` read before the command's
    // turn came.
    ProfileFile* preread = nullptr;
    MacroFile* prereadMacro = nullptr;
};

CommandResult NoKeyboard() {
    // The shared answer of every command that needs the keyboard, used both before anything is
    // queued and when Flush fails.
    return Fail(kExitFailed, "the keyboard did not take the change: none is connected, or it went away "
                             "(vantrelctl list shows what was found)");
}

// What was looked for when no keyboard answers, so that a user can tell a missing keyboard from
// a missing permission, and knows the simulator exists.
std::string LookedFor(Context& c) {
    std::string ids;
    for (const ModelRecord& m : c.session.Info().Modes()) {
        char id[16];
        // Each configured interface prints as four-digit lowercase hexadecimal vendor and product
        // ids joined by a colon, such as '1234:0a0b'.
        std::snprintf(id, sizeof id, "%04x:%04x", m.vendorId, m.productId);
        ids += (ids.empty() ? "" : ", ") + std::string(id);
    }
    std::string text = "No keyboard found. Looked for the USB ids " + ids + ".\n";
    // An empty inaccessible list means no matching interface was seen at all. Otherwise one exists
    // but could not be opened, and the access rule's command is offered.
    if (c.session.Link().Inaccessible().empty())
        text += "No interface of them is present. Without a keyboard, try the simulator: vantrelctl --simulate status\n";
    else
        text += "A keyboard is present but cannot be opened: allow access with\n  " + ProgramAccessFix().command + "\n";
    return text;
}

// ---- list and status -------------------------------------------------------------------------

CommandResult List(Context& c) {
    // Builds the text and the JSON side by side. A broken configuration is reported first, and the
    // models and keyboards are still listed after it.
    CommandResult r;
    std::vector<Json> models, found, blocked;
    std::ostringstream text;
    if (const std::string& problem = c.session.Info().ConfigurationProblem(); !problem.empty()) {
        text << "The configuration cannot be read: " << problem << "\n";
        r.json.Field("configuration_error", problem);
    }
    text << "Models:\n";
    for (const ModelRecord& m : c.session.Info().Models()) {
        // A model with a problem is still listed, marked unusable, so the user sees why --device
        // refuses it.
        const std::string problem = c.session.Info().ModelProblem(m.deviceType);
        text << "  " << U8(m.name) << " (type " << m.deviceType << ")"
             << (problem.empty() ? "" : ": cannot be used, " + problem) << "\n";
        Json model = Json().Field("name", U8(m.name)).Field("device_type", m.deviceType);
        if (!problem.empty()) model.Field("unusable", problem);
        models.push_back(model);
    }
    text << "Keyboards found:\n";
    const auto& modes = c.session.Info().Modes();
    // Keyboards are numbered from 1 over the present interfaces in Modes order, the same count
    // TakeDevice uses for --device N, so the numbers shown here are the ones it accepts.
    for (size_t i = 0; i < modes.size(); ++i) {
        if (!c.session.GetConnection().IsModePresent(i)) continue;
        const ModelRecord& m = modes[i];
        std::string model;
        // The model name is that of the last configured model with the interface's device type, or
        // empty when none matches.
        for (const ModelRecord& k : c.session.Info().Models())
            if (k.deviceType == m.deviceType) model = U8(k.name);
        text << "  " << found.size() + 1 << ". " << model << " via " << ConnectionKindName(m.modeValue) << "\n";
        found.push_back(Json().Field("index", static_cast<int>(found.size()) + 1).Field("model", model)
                            .Field("connection", ConnectionKindName(m.modeValue)));
    }
    if (found.empty()) text << "  none\n";
    // Interfaces that matched but could not be opened are listed separately, with the command that
    // grants access, because they are not counted as found.
    for (const InaccessibleInterface& i : c.session.Link().Inaccessible()) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", i.vendorId, i.productId);
        text << "Found but not accessible: " << ids << " at " << i.path
             << "\n  Fix: " << ProgramAccessFix().command << "\n";
        blocked.push_back(Json().Field("ids", ids).Field("path", i.path));
    }
    r.text = text.str();
    // When nothing is found, the searched ids and the next step are added to the text only; the
    // JSON keeps an empty keyboards array.
    if (found.empty()) r.text += LookedFor(c);
    r.json.Field("models", models).Field("keyboards", found).Field("inaccessible", blocked);
    return r;
}

CommandResult StatusCommand(Context& c) {
    CommandResult r;
    std::ostringstream text;
    // Connected means the loaded model's keyboard is present, as ModelConnected decides, not just
    // any keyboard.
    const bool connected = c.Connected();
    const ModelSettings& model = c.session.Info().Model();
    r.json.Field("connected", connected);
    if (connected) {
        text << "Keyboard: " << U8(model.name) << " via " << ConnectionKindName(c.session.GetConnection().ConnectionKind()) << "\n";
        r.json.Field("model", U8(model.name)).Field("connection", ConnectionKindName(c.session.GetConnection().ConnectionKind()));
        // Firmware is read only for family B keyboards, and a failed read just leaves out the line
        // and the field.
        if (FamilyForDeviceType(model.deviceType) == KeyboardFamily::kB)
            if (const std::optional<uint16_t> version = ReadFirmwareVersion(c.session.Link())) {
                text << "Firmware: " << FirmwareVersionNumber(*version) << "\n";
                r.json.Field("firmware", FirmwareVersionNumber(*version));
            }
    } else {
        text << "Keyboard: none connected\n" << LookedFor(c);
    }
    std::u16string profile;
    (void)c.session.GetStore().GetProfileName(c.profiles.ActiveProfile(), &profile); // only a label
    text << "Profile: " << U8(c.profiles.DisplayName(profile)) << "\n";
    r.json.Field("profile", U8(c.profiles.DisplayName(profile)));
    // With no selected light row, neither a light line nor a light field appears.
    if (auto light = c.lighting.Selected()) {
        const std::string name = U8(c.session.Texts().GetLanguageText(DecimalToInt(light->name)));
        // Eight bytes hold '#', six hexadecimal digits and the terminator.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", Red(light->color_value), Green(light->color_value),
                      Blue(light->color_value));
        const bool familyB = FamilyForDeviceType(model.deviceType) == KeyboardFamily::kB;
        // Both families' stored values read as the words input takes.
        const std::string direction = light->direction == (familyB ? 1 : 0) ? "left" : "right";
        Json fields;
        fields.Field("mode", light->mode)
            .Field("id", LightModeId(DecimalToInt(light->name), light->mode))
            .Field("name", name)
            .Field("brightness", light->brightness);
        text << "Light: " << light->mode << " " << name << ", brightness " << light->brightness;
        if (light->config_func & kAreaColours) {
            // The area colour mode keeps six colour indexes where the other modes keep speed,
            // direction and preset.
            std::vector<Json> areas;
            text << ", area colours";
            for (int area = 1; area <= 6; ++area) {
                // Area indexes come from Lighting::AreaColour for areas 1 to 6, the range that
                // LightSet accepts for --area.
                text << " " << area << "=" << Lighting::AreaColour(*light, area);
                areas.push_back(Json().Field("area", area).Field("index", Lighting::AreaColour(*light, area)));
            }
            fields.Field("areas", areas);
        } else {
            text << ", speed " << light->speed << ", direction " << direction << ", colour " << colour
                 << (light->colorful ? " (colourful)" : "") << ", preset " << light->colorindex;
            fields.Field("speed", light->speed).Field("direction", direction).Field("color", colour)
                .Field("colorful", light->colorful != 0).Field("preset", light->colorindex);
        }
        text << "\n";
        r.json.Field("light", fields);
    }
    r.text = text.str();
    return r;
}

// ---- profiles -------------------------------------------------------------------------------

int ProfileIndex(Context& c, const std::string& name) {
    // Gives an index into Entries(); callers treat any negative value as no match and index
    // Entries with the rest, so both must refer to the same list.
    return c.profiles.FindByName(Utf8ToWide(name));
}

// Sub-commands are matched together with their word count, so 'profile switch' without a name gets
// the usage error instead of reading past the words. list and export only read the store, rename
// changes only the store, and the rest need the keyboard and end with Flush.
CommandResult ProfileCommand(Context& c, const std::vector<std::string>& w) {
    const std::string sub = w.size() > 1 ? w[1] : "";
    auto needs = [&](size_t n) { return w.size() == n; };
    CommandResult r;
    if (sub == "list" && needs(2)) {
        std::vector<Json> items;
        for (size_t i = 0; i < c.profiles.Entries().size(); ++i) {
            const ProfileEntry& e = c.profiles.Entries()[i];
            // The line marked '* ' is the entry whose id equals the active profile.
            const bool active = e.id == c.profiles.ActiveProfile();
            r.text += std::string(active ? "* " : "  ") + U8(e.display) + "\n";
            items.push_back(Json().Field("name", U8(e.display)).Field("active", active));
        }
        r.json.Field("profiles", items);
        return r;
    }
    if (sub == "export" && needs(4)) {
        const int index = ProfileIndex(c, w[2]);
        if (index < 0) return Usage("no profile named '" + w[2] + "' (vantrelctl profile list shows them)");
        const ProfileEntry& e = c.profiles.Entries()[static_cast<size_t>(index)];
        // Exports by profile id under the displayed name to the path as given; a failed export
        // returns the status message as the error.
        const Status written = ExportProfile(c.session.GetStore(), e.id, e.display, w[3]);
        if (!written.ok()) return Fail(kExitFailed, written.message());
        r.text = "Exported " + U8(e.display) + " to " + w[3] + "\n";
        r.json.Field("exported", U8(e.display)).Field("file", w[3]);
        return r;
    }
    // Everything else changes the keyboard's keys.
    const bool known = (sub == "new" && needs(2)) || (sub == "switch" && needs(3)) || (sub == "rename" && needs(4)) ||
                       (sub == "delete" && needs(3)) || (sub == "import" && needs(3));
    // Anything else, including a known word with the wrong count of words, gets the profile usage
    // text.
    if (!known) return Usage("expected: " + kCommandUsage.at("profile"));
    // Rename is handled before the keyboard check because it changes only the store, as
    // WritesStoreOnly also says, so it works with no keyboard connected.
    if (sub == "rename") {
        const int index = ProfileIndex(c, w[2]);
        if (index < 0) return Usage("no profile named '" + w[2] + "'");
        if (!c.profiles.Rename(index, Utf8ToWide(w[3])))
            return Fail(kExitFailed, c.messages.message.empty() ? "cannot rename" : c.messages.message);
        r.text = "Renamed to " + w[3] + "\n";
        r.json.Field("renamed", w[3]);
        return r;
    }
    if (!c.Connected()) return NoKeyboard();
    // A message shown through the page is more specific than the fixed text, so it wins.
    auto refused = [&](const std::string& otherwise) {
        return Fail(kExitFailed, c.messages.message.empty() ? otherwise : c.messages.message);
    };
    if (sub == "new") {
        if (!c.profiles.NewProfile()) return refused("the profile could not be made");
    } else if (sub == "switch" || sub == "delete") {
        const int index = ProfileIndex(c, w[2]);
        if (index < 0) return Usage("no profile named '" + w[2] + "' (vantrelctl profile list shows them)");
        if (sub == "delete") {
            // Deletion stops when one profile is left, before DeleteProfileAt is asked.
            if (c.profiles.Entries().size() < 2) return Fail(kExitFailed, "the last profile cannot be deleted");
            if (!c.profiles.DeleteProfileAt(index)) return refused("the profile could not be deleted");
        } else if (!c.profiles.SwitchProfile(index)) {
            return refused("the profile could not be made active");
        }
    } else if (sub == "import") {
        std::error_code ec;
        // Checked again here because RunCommand pre-reads only regular files; a missing path or a
        // directory fails with 'no file'.
        if (!std::filesystem::is_regular_file(w[2], ec)) return Fail(kExitFailed, "no file " + w[2]);
        // A pre-read file is moved into the store so it is not parsed twice; otherwise the file is
        // read now. A profile id of 0 means nothing was stored, and the error names why when it
        // has a message.
        ProfileImport imported = c.preread ? StoreProfileFile(c.session.GetStore(), std::move(*c.preread))
                                           : ImportProfile(c.session.GetStore(), w[2]);
        if (imported.profile == 0)
            return Fail(kExitFailed, imported.error.ok() ? w[2] + " is not a profile file" : imported.error.message());
        // The imported profile is made active before the flush, so the answer below names it.
        if (!c.profiles.AdoptImported(imported.profile)) return refused("the profile could not be made active");
    }
    // Flush runs the writes that the profile change queued through CliProfilePage. The answer then
    // reads whichever profile is active after them.
    if (!c.Flush()) return NoKeyboard();
    std::u16string name;
    (void)c.session.GetStore().GetProfileName(c.profiles.ActiveProfile(), &name); // only a label
    r.text = "Active profile: " + U8(c.profiles.DisplayName(name)) + "\n";
    r.json.Field("active", U8(c.profiles.DisplayName(name)));
    return r;
}

// ---- keys -----------------------------------------------------------------------------------


const KeyLayoutItem* FindKey(Context& c, const std::string& text) {
    // Tries three forms in order: a hexadecimal code with a 0x or 0X prefix, then the key labels,
    // then the key names, comparing both sides through NormalName. The first match wins. A 0x text
    // that matches no code still goes on to the name searches, and keys with an empty name are
    // skipped in the last pass. The returned pointer points into the session's layout.
    const KeyLayout& layout = c.session.Info().Layout();
    int code = 0;
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        code = HexToInt(Utf8ToWide(text));
        if (const KeyLayoutItem* k = layout.FindKey(code)) return k;
    }
    for (const KeyLayoutItem& k : layout.keys)
        if (NormalName(U8(k.desc)) == NormalName(text)) return &k;
    for (const KeyLayoutItem& k : layout.keys)
        if (!k.name.empty() && NormalName(U8(k.name)) == NormalName(text)) return &k;
    return nullptr;
}

// A stored function in the words `key set` takes, so that a listed line can be typed back.
std::string FunctionWord(Context& c, const KeyFunctionRecord& row) {
    if (row.macro_type == kDisabled) return "disable";
    // List kinds become key: or media: depending on whether the item has an icon, the same split
    // that KeyFunctions and 'key set' use.
    if (IsListKind(row.macro_type))
        if (const FunctionListItem* item = FindFunctionItem(row.macro_value))
            return std::string(item->icon ? "media:" : "key:") + item->id;
    if (row.macro_type == kShortcut)
        if (const SystemShortcut* s = FindShortcut(row.macro_value)) return std::string("shortcut:") + s->id;
    if (row.macro_type == kMacro) {
        MacroRecord m;
        if (c.session.GetStore().GetMacro(row.macro_value, &m)) return "macro:" + U8(m.name);
        // A key that still points to a macro id the store no longer has is shown by its id, not as
        // a word 'key set' would take.
        return "macro " + std::to_string(row.macro_value) + " (deleted)";
    }
    // Kinds with no input word fall back to the KindName, followed by the stored description or,
    // when that is empty, the value.
    const std::string desc = U8(row.macro_desc);
    return KindName(row.macro_type) + (desc.empty() ? " " + std::to_string(row.macro_value) : " " + desc);
}

// For example, 30 gives '0x1E'; codes above 255 get as many digits as they need.
std::string HexCode(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
    return text;
}

// Lists every layout key with its label, name and code, the three forms FindKey accepts; the JSON
// code is decimal.
CommandResult KeyNames(Context& c) {
    CommandResult r;
    std::vector<Json> items;
    r.text = "Label | name | code\n";
    for (const KeyLayoutItem& k : c.session.Info().Layout().keys) {
        r.text += U8(k.desc) + " | " + U8(k.name) + " | " + HexCode(k.code) + "\n";
        items.push_back(Json().Field("label", U8(k.desc)).Field("name", U8(k.name)).Field("code", k.code));
    }
    r.json.Field("keys", items);
    return r;
}

// Lists every function word that 'key set' takes: disable, then the list functions, then the
// shortcuts, then the macros by name.
CommandResult KeyFunctions(Context& c) {
    CommandResult r;
    std::vector<Json> items;
    r.text = "disable: the key does nothing\n";
    for (const FunctionListItem& i : FunctionList()) {
        const std::string word = std::string(i.icon ? "media:" : "key:") + i.id;
        r.text += word + ": " + U8(i.label) + "\n";
        items.push_back(Json().Field("function", word).Field("label", U8(i.label)));
    }
    for (const SystemShortcut& s : SystemShortcuts()) {
        const std::string word = std::string("shortcut:") + s.id;
        // Shortcut labels are the language texts at kShortcutLabelBase plus the shortcut's value;
        // a missing text leaves the word alone on its line.
        const std::string label = U8(c.session.Texts().GetLanguageText(kShortcutLabelBase + s.value));
        r.text += word + (label.empty() ? "" : ": " + label) + "\n";
        items.push_back(Json().Field("function", word).Field("label", label));
    }
    std::vector<MacroRecord> macros;
    // A refused macro list fails the whole answer, so the listing never silently lacks macros.
    if (!Store::Listed(c.session.GetStore().ListMacros(&macros))) return StoreRefused();
    for (const MacroRecord& m : macros) {
        r.text += "macro:" + U8(m.name) + "\n";
        items.push_back(Json().Field("function", "macro:" + U8(m.name)).Field("label", U8(m.name)));
    }
    r.json.Field("functions", items);
    return r;
}

// Read-only sub-commands come first. set, reset and restore are then checked for shape, and key
// and function are resolved before the keyboard is required, so typing errors are reported even
// with no keyboard.
CommandResult KeyCommand(Context& c, const std::vector<std::string>& w) {
    const std::string sub = w.size() > 1 ? w[1] : "";
    CommandResult r;
    if (sub == "names" && w.size() == 2) return KeyNames(c);
    if (sub == "functions" && w.size() == 2) return KeyFunctions(c);
    if (sub == "list" && w.size() == 2) {
        std::vector<KeyFunctionRecord> rows;
        // Only rows of the active profile are listed; keys without a row keep their own function,
        // so an empty result gets its own sentence.
        if (!Store::Listed(c.session.GetStore().ListKeyFunctions(c.profiles.ActiveProfile(), 0, &rows)))
            return StoreRefused();
        std::vector<Json> items;
        for (const KeyFunctionRecord& row : rows) {
            const KeyLayoutItem* key = c.session.Info().Layout().FindKey(row.key_code);
            // A stored row may name a code that the current layout lacks; it is still listed,
            // under its hexadecimal code.
            const std::string name = key ? U8(key->desc) : "key " + HexCode(row.key_code) + " (not on this keyboard)";
            const std::string function = FunctionWord(c, row);
            r.text += name + ": " + function + "\n";
            items.push_back(Json().Field("key", name).Field("code", row.key_code).Field("kind", KindName(row.macro_type))
                                .Field("function", function).Field("value", row.macro_value)
                                .Field("description", U8(row.macro_desc)));
        }
        if (rows.empty()) r.text = "Every key has its own function.\n";
        r.json.Field("keys", items);
        return r;
    }
    const bool known = (sub == "set" && w.size() == 4) || (sub == "reset" && w.size() == 3) || (sub == "restore" && w.size() == 2);
    if (!known) return Usage("expected: " + kCommandUsage.at("key"));
    const KeyLayoutItem* key = nullptr;
    if (sub != "restore") {
        key = FindKey(c, w[2]);
        if (!key) return Usage("no key '" + w[2] + "' on this keyboard: use a label, a name or a code such as 0x1E");
    }
    KeyFunctionRecord record;
    if (sub == "set") {
        const std::string& f = w[3];
        const size_t colon = f.find(':');
        // type is the text before the first colon, or the whole word when there is none. For
        // 'key:esc', type is 'key' and name 'esc'; 'disable' and a word without a colon have an
        // empty name.
        const std::string type = f.substr(0, colon), name = colon == std::string::npos ? "" : f.substr(colon + 1);
        if (f == "disable") {
            record.macro_type = kDisabled;
            // A disabled key stores value 1 and the language file's disabled label as its
            // description.
            record.macro_value = 1;
            record.macro_desc = c.session.Texts().GetLanguageText(kDisabledText);
        } else if (type == "key" || type == "media") {
            const FunctionListItem* item = nullptr;
            for (const FunctionListItem& i : FunctionList())
                if (i.id == NormalName(name) || i.id == name) item = (type == "media") == (i.icon != nullptr) ? &i : item;
            if (!item) return Usage("no " + type + " function '" + name + "' (for example key:esc, media:volume-up)");
            // Values below kHighListValue use kListCode and the rest kListCodeHigh; the value
            // itself is stored unchanged.
            record.macro_type = item->value < kHighListValue ? kListCode : kListCodeHigh;
            record.macro_value = item->value;
            record.macro_desc = item->label;
        } else if (type == "macro") {
            auto macro = c.macros.FindByName(Utf8ToWide(name));
            if (!macro) return Usage("no macro named '" + name + "' (vantrelctl macro list shows them)");
            // A macro with no actions is refused before it can be assigned to a key.
            if (c.macros.CountActions(macro->macro_id) == 0) return Fail(kExitFailed, "the macro has no actions");
            record.macro_type = kMacro;
            record.macro_value = macro->macro_id;
            record.macro_desc = macro->name;
        } else if (type == "shortcut") {
            const SystemShortcut* s = nullptr;
            for (const SystemShortcut& i : SystemShortcuts())
                if (i.id == NormalName(name) || i.id == name) s = &i;
            if (!s) return Usage("no shortcut '" + name + "' (for example shortcut:ctrl+c, shortcut:alt+tab)");
            record.macro_type = kShortcut;
            record.macro_value = s->value;
            record.macro_desc = c.session.Texts().GetLanguageText(kShortcutLabelBase + s->value);
        } else {
            return Usage("unknown function '" + f + "': use disable, key:NAME, media:NAME, macro:NAME or shortcut:NAME");
        }
    }
    // Everything above only reads; from here on, the loaded model's keyboard must be present.
    if (!c.Connected()) return NoKeyboard();
    // selectedKey tells the key write which key is meant; restore names no key and sets 0.
    c.session.KeyRequest().selectedKey = key ? key->code : 0;
    if (sub == "restore") {
        c.keys.RestoreDefaultKeys();
    } else {
        // SelectKey can refuse through the key page, and then the page's message is the error.
        if (!c.keys.SelectKey(key->code)) return Fail(kExitFailed, c.messages.message);
        if (IsListKind(record.macro_type)) {
            // List kinds go through ChooseListItem with the item's value and label.
            c.keys.ChooseListItem(record.macro_value, 0, 0, record.macro_desc);
        } else if (IsComplexKind(record.macro_type)) {
            // When CountKinds already exceeds kMaxComplexFunctions - 1 (for example 10 with a
            // limit of 10), language message 363 is recorded instead of applying the function, and
            // the check below turns it into the error.
            if (c.keys.CountKinds(true) > kMaxComplexFunctions - 1) c.messages.Show(363);
            else c.keys.ApplyKeyFunction(record);
        } else {
            // 'reset' arrives with the default-constructed record and goes through the same kind
            // checks.
            c.keys.ApplyKeyFunction(record);
        }
        // Any message shown during the change fails the command before Flush is called.
        if (!c.messages.message.empty()) return Fail(kExitFailed, c.messages.message);
    }
    if (!c.Flush()) return NoKeyboard();
    // The answer repeats the function word as typed, and says 'own function' for reset.
    r.text = sub == "restore" ? "Every key has its own function again.\n" : U8(key->desc) + ": " + (sub == "reset" ? "own function" : w[3]) + "\n";
    r.json.Field("done", sub).Field("key", key ? U8(key->desc) : "");
    return r;
}

// ---- macros ---------------------------------------------------------------------------------

CommandResult MacroCommand(Context& c, const std::vector<std::string>& w) {
    // No macro sub-command checks for a keyboard; each branch checks its own word count, and
    // anything else gets the macro usage text.
    const std::string sub = w.size() > 1 ? w[1] : "";
    Store& store = c.session.GetStore();
    CommandResult r;
    auto find = [&](const std::string& name) { return c.macros.FindByName(Utf8ToWide(name)); };
    if (sub == "list" && w.size() == 2) {
        std::vector<MacroRecord> macros;
        if (!Store::Listed(store.ListMacros(&macros))) return StoreRefused();
        std::vector<Json> items;
        for (const MacroRecord& m : macros) {
            const int actions = c.macros.CountActions(m.macro_id);
            r.text += U8(c.macros.DisplayName(m.name)) + " (" + std::to_string(actions) + " actions, repeat " +
                      std::to_string(m.play_times) + ")\n";
            items.push_back(Json().Field("name", U8(c.macros.DisplayName(m.name))).Field("actions", actions)
                                .Field("repeat", m.play_times));
        }
        r.json.Field("macros", items);
        return r;
    }
    if (sub == "show" && w.size() == 3) {
        auto m = find(w[2]);
        if (!m) return Usage("no macro named '" + w[2] + "' (vantrelctl macro list shows them)");
        std::vector<MacroEventRecord> events;
        if (!Store::Listed(store.ListMacroEvents(m->macro_id, &events))) return StoreRefused();
        std::vector<Json> items;
        for (const MacroEventRecord& e : events)
            items.push_back(Json().Field("event", e.type == kMacroPress ? "down" : e.type == kMacroRelease ? "up" : "other")
                                .Field("key", MacroKeyWord(e.value)).Field("virtual_key", e.value)
                                .Field("delay_ms", e.delay_time));
        // Stored delay types 0 and 1 both read as 'recorded', 2 as 'none' and 3 as 'fixed', and
        // any other value also reads as 'recorded'. 'macro set' writes only 1 to 3.
        static const char* const kDelayModes[] = {"recorded", "recorded", "none", "fixed"};
        const std::string mode = m->delay_type >= 0 && m->delay_type <= 3 ? kDelayModes[m->delay_type] : "recorded";
        r.text = "Macro: " + U8(c.macros.DisplayName(m->name)) + "\nRepeat: " + std::to_string(m->play_times) +
                 "\nDelay mode: " + mode + (m->delay_type == 3 ? " " + std::to_string(m->delay_time) + " ms" : "") +
                 "\nEvents: " + FormatMacroEvents(events) + "\n";
        r.json.Field("name", U8(m->name)).Field("repeat", m->play_times).Field("delay_mode", mode)
            .Field("notation", FormatMacroEvents(events)).Field("events", items);
        return r;
    }
    if (sub == "add" && w.size() >= 4) {
        std::string error;
        // The words after the macro name are parsed as one event list; a parse error comes back as
        // the usage message in ParseMacroEvents' own words.
        const auto events = ParseMacroEvents(std::vector<std::string>(w.begin() + 3, w.end()), &error);
        if (!events) return Usage(error);
        // Events are compared with twice kMaxMacroActions: with a limit of 10, 21 parsed events
        // are refused and 20 pass.
        if (events->size() > static_cast<size_t>(kMaxMacroActions) * 2)
            return Usage("a macro holds at most " + std::to_string(kMaxMacroActions) + " actions");
        auto m = find(w[2]);
        // A macro that already has this name gets the events appended; otherwise one is created
        // and renamed to it.
        int id = m ? m->macro_id : 0;
        if (!id) {
            id = c.macros.Create();
            if (!id) return Fail(kExitFailed, "the macro could not be stored");
            // Create gives the macro a name of its own, as 'macro new' prints, so the rename to
            // the wanted name must succeed. If it does not, the new macro is deleted again.
            if (c.macros.Rename(id, Utf8ToWide(w[2])) != RenameResult::kRenamed) {
                if (!c.macros.Delete(id)) return StoreRefused(); // the half-made macro stayed
                return Usage("the name '" + w[2] + "' cannot be used for a macro");
            }
        }
        std::vector<MacroEventRecord> all;
        // Events that could not be read must not be replaced by the added ones alone.
        if (!Store::Listed(store.ListMacroEvents(id, &all))) return StoreRefused();
        // The new events follow the stored ones, and the whole list is handed to SaveEvents.
        all.insert(all.end(), events->begin(), events->end());
        if (!c.macros.SaveEvents(id, all)) return Fail(kExitFailed, "the events of '" + w[2] + "' could not be stored");
        r.text = (m ? "Added " + std::to_string(events->size()) + " events to " : "Created ") + w[2] + ": " +
                 FormatMacroEvents(all) + "\n";
        r.json.Field("macro", w[2]).Field("notation", FormatMacroEvents(all));
        return r;
    }
    if (sub == "set" && w.size() >= 4) {
        auto m = find(w[2]);
        if (!m) return Usage("no macro named '" + w[2] + "' (vantrelctl macro list shows them)");
        // Options start from the stored settings, so options not given keep their values; a stored
        // delay type below 1 starts as recorded (1).
        int repeat = m->play_times, mode = m->delay_type < 1 ? 1 : m->delay_type, delay = m->delay_time;
        for (size_t i = 3; i < w.size(); ++i) {
            std::string option = w[i], value;
            // Each option takes its value after '=' or as the next word, so '--repeat=5' and
            // '--repeat 5' are the same. With neither, the value stays empty and the checks below
            // reject it.
            if (const size_t eq = option.find('='); eq != std::string::npos) {
                value = option.substr(eq + 1);
                option.resize(eq);
            } else if (i + 1 < w.size()) {
                value = w[++i];
            }
            if (option == "--repeat") {
                if (!ParseNumber(value, &repeat) || repeat < 1 || repeat > 99) return Usage("the option --repeat takes 1 to 99");
            } else if (option == "--delay-mode") {
                if (value == "recorded") mode = 1;
                else if (value == "none") mode = 2;
                else if (value == "fixed") mode = 3;
                else return Usage("the option --delay-mode takes recorded, none or fixed");
            } else if (option == "--delay") {
                if (!ParseNumber(value, &delay) || delay < 0 || delay > kMaxEventDelay)
                    return Usage("the option --delay takes 0 to " + std::to_string(kMaxEventDelay) + " milliseconds");
                // --delay implies the fixed mode, and options apply in order, so '--delay 50
                // --delay-mode none' stores 50 ms with mode 2.
                mode = 3;
            } else {
                return Usage("unknown option '" + option + "' for macro set: use --repeat, --delay-mode or --delay");
            }
        }
        if (!c.macros.SaveSettings(m->macro_id, repeat, mode, delay))
            return Fail(kExitFailed, "the settings of '" + w[2] + "' could not be stored");
        r.text = w[2] + ": repeat " + std::to_string(repeat) + ", delay mode " +
                 (mode == 1 ? "recorded" : mode == 2 ? "none" : "fixed " + std::to_string(delay) + " ms") + "\n";
        r.json.Field("macro", w[2]).Field("repeat", repeat).Field("delay_mode", mode);
        return r;
    }
    if (sub == "new" && w.size() == 2) {
        // Create returns 0 when nothing could be stored.
        const int id = c.macros.Create();
        if (!id) return Fail(kExitFailed, "the macro could not be stored");
        MacroRecord m;
        (void)store.GetMacro(id, &m); // only names the answer; a refused read fails the command's file check
        r.text = "Created " + U8(m.name) + "\n";
        r.json.Field("created", U8(m.name));
        return r;
    }
    if (sub == "rename" && w.size() == 4) {
        auto m = find(w[2]);
        if (!m) return Usage("no macro named '" + w[2] + "'");
        // Each RenameResult has its own answer: a taken name and a store failure exit with
        // kExitFailed, and the rest are usage errors.
        switch (c.macros.Rename(m->macro_id, Utf8ToWide(w[3]))) {
        case RenameResult::kRenamed: break;
        case RenameResult::kEmpty: return Usage("a macro name cannot be empty");
        case RenameResult::kFiltered: return Usage("that name cannot be used");
        case RenameResult::kTaken: return Fail(kExitFailed, "a macro named '" + w[3] + "' exists already");
        case RenameResult::kFailed: return Fail(kExitFailed, "the macro could not be renamed");
        }
        r.text = "Renamed to " + w[3] + "\n";
        r.json.Field("renamed", w[3]);
        return r;
    }
    if (sub == "delete" && w.size() == 3) {
        auto m = find(w[2]);
        if (!m) return Usage("no macro named '" + w[2] + "'");
        if (!c.macros.Delete(m->macro_id)) return Fail(kExitFailed, "the macro could not be deleted");
        r.text = "Deleted " + w[2] + "\n";
        r.json.Field("deleted", w[2]);
        return r;
    }
    if (sub == "import" && w.size() == 3) {
        Status error;
        // A pre-read macro file is stored directly; otherwise ImportMacro reads the path. An id of
        // 0 means failure, and the error's message is used when it has one.
        const int id = c.prereadMacro ? StoreMacroFile(store, std::move(*c.prereadMacro), &error)
                                      : ImportMacro(store, w[2], &error);
        if (!id) return Fail(kExitFailed, error.ok() ? w[2] + " cannot be read as a macro file" : error.message());
        MacroRecord m;
        (void)store.GetMacro(id, &m); // only names the answer; a refused read fails the command's file check
        r.text = "Imported " + U8(m.name) + "\n";
        r.json.Field("imported", U8(m.name));
        return r;
    }
    if (sub == "export" && w.size() == 4) {
        auto m = find(w[2]);
        if (!m) return Usage("no macro named '" + w[2] + "'");
        // A failed export status converts to false here, and its message becomes the error.
        if (Status s = ExportMacro(store, m->macro_id, w[3]); !s) return Fail(kExitFailed, s.message());
        r.text = "Exported " + w[2] + " to " + w[3] + "\n";
        r.json.Field("exported", w[2]).Field("file", w[3]);
        return r;
    }
    return Usage("expected: " + kCommandUsage.at("macro"));
}

// ---- lighting -------------------------------------------------------------------------------

bool ParseColour(std::string_view text, int* colour) {
    // Accepts exactly '#' and six hexadecimal digits, in upper or lower case, and stores them with
    // red in the low byte. '#FF8000' reads as 0xFF8000 and is stored as 0x0080FF, with red and
    // blue swapped and green in place. A sign, a 0x prefix or another length fails.
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (ec != std::errc() || end != text.data() + 7) return false;
    *colour = static_cast<int>((value >> 16 & 0xFF) | (value & 0xFF00) | (value & 0xFF) << 16);
    return true;
}

// The capability bit of the mode that shows an option's control; 0 for an unknown option.
unsigned OptionCapability(const std::string& o) {
    if (o == "--brightness") return 0x001;
    if (o == "--speed") return 0x002;
    // Direction and preset each count as shown when either of their two bits is set; the bits are
    // the ones LightModes reads for its option list. An unknown option gives 0, so LightSet's
    // capability check lets it through to its own 'unknown option' answer.
    if (o == "--direction") return 0x004 | 0x008;
    if (o == "--color" || o == "--colour") return 0x010;
    if (o == "--colorful" || o == "--colourful") return 0x020;
    if (o == "--preset") return 0x040 | 0x080;
    if (o == "--area") return kAreaColours;
    return 0;
}

CommandResult LightModes(Context& c) {
    CommandResult r;
    std::vector<Json> items;
    const ModelSettings& model = c.session.Info().Model();
    // The brightness and speed ranges come from the model with a floor of 1, so a model that gives
    // 0 still prints '1 to 1'.
    const std::string brightness = "1 to " + std::to_string(std::max(1, model.brightnessMax));
    const std::string speed = "1 to " + std::to_string(std::max(1, model.speedMax));
    for (const LightModeEntry& e : model.lightModes) {
        const std::string name = U8(c.session.Texts().GetLanguageText(DecimalToInt(e.name)));
        std::vector<std::string> options;
        // Each capability bit of a mode adds one option text, with the same bit-to-option mapping
        // that OptionCapability uses; the per-key, music and screen bits describe the mode and
        // take no option.
        const unsigned a = e.attribute;
        if (a & 0x001) options.push_back("--brightness " + brightness);
        if (a & 0x002) options.push_back("--speed " + speed);
        if (a & (0x004 | 0x008)) options.push_back("--direction left|right");
        if (a & 0x010) options.push_back("--color '#RRGGBB'");
        if (a & 0x020) options.push_back("--colorful");
        if (a & (0x040 | 0x080)) options.push_back("--preset 0 to 7");
        if (a & kAreaColours) options.push_back("--area 1 to 6=0 to 6");
        if (a & kPerKeyColours) options.push_back("per-key colours from 'light keys FILE'");
        if (a & kMusicMode) options.push_back("follows the sound playing");
        if (a & kScreenMode) options.push_back("follows the screen's colours");
        std::string joined;
        std::vector<Json> list;
        for (const std::string& o : options) {
            joined += (joined.empty() ? "" : ", ") + o;
            list.push_back(Json().Field("option", o));
        }
        // A mode with none of these bits prints 'no options'.
        r.text += std::to_string(e.mode) + " " + name + ": " + (joined.empty() ? "no options" : joined) + "\n";
        items.push_back(Json()
                            .Field("mode", e.mode)
                            .Field("id", LightModeId(DecimalToInt(e.name), e.mode))
                            .Field("name", name)
                            .Field("options", list));
    }
    r.json.Field("modes", items);
    return r;
}

CommandResult LightSet(Context& c, int mode, unsigned caps, const std::vector<std::string>& w) {
    // Check every option before anything changes.
    struct Change {
        std::string option;
        int value = 0, extra = 0;
    };
    std::vector<Change> changes;
    for (size_t i = 3; i < w.size(); ++i) {
        const std::string& o = w[i];
        // Takes the next word only when one exists, and then requires it to be a whole number in
        // range; with no next word, i stays put and the check fails.
        auto value = [&](int low, int high, int* out) {
            return i + 1 < w.size() && ParseNumber(w[++i], out) && *out >= low && *out <= high;
        };
        Change ch{o};
        const ModelSettings& model = c.session.Info().Model();
        // An option the mode does not show would change fields it keeps for something else.
        if (!(caps & OptionCapability(o)) && OptionCapability(o) != 0)
            return Usage("light mode " + std::to_string(mode) + " takes no " + o + " ('vantrelctl light modes' lists what each mode takes)");
        if (o == "--brightness") {
            if (!value(1, std::max(1, model.brightnessMax), &ch.value))
                return Usage("the option --brightness takes 1 to " + std::to_string(std::max(1, model.brightnessMax)));
        } else if (o == "--speed") {
            if (!value(1, std::max(1, model.speedMax), &ch.value))
                return Usage("the option --speed takes 1 to " + std::to_string(std::max(1, model.speedMax)));
        } else if (o == "--direction") {
            if (i + 1 >= w.size() || (w[i + 1] != "left" && w[i + 1] != "right"))
                return Usage("the option --direction takes left or right");
            // Kept as 1 for left and 0 for right; SetDirection receives it as a bool.
            ch.value = w[++i] == "left";
        } else if (o == "--color" || o == "--colour") {
            if (i + 1 >= w.size() || !ParseColour(w[++i], &ch.value))
                return Usage("the option --color takes #RRGGBB, for example #FF8000");
        } else if (o == "--colorful" || o == "--colourful") {
        } else if (o == "--preset") {
            if (!value(0, 7, &ch.value)) return Usage("the option --preset takes 0 to 7");
        } else if (o == "--area") {
            int area = 0, index = 0;
            // A missing value gives an empty spec, which fails the '=' check; '--area 3=6' gives
            // area 3 and colour index 6.
            const std::string spec = i + 1 < w.size() ? w[++i] : "";
            const size_t eq = spec.find('=');
            if (eq == std::string::npos || !ParseNumber(spec.substr(0, eq), &area) ||
                !ParseNumber(spec.substr(eq + 1), &index) || area < 1 || area > 6 || index < 0 || index > 6)
                return Usage("the option --area takes AREA=INDEX with area 1 to 6 and colour index 0 to 6, as --area 3=6");
            ch.value = area;
            ch.extra = index;
        } else {
            return Usage("unknown option '" + o + "' for light set");
        }
        changes.push_back(ch);
    }
    // The keyboard is checked only after every option has passed.
    if (!c.Connected()) return NoKeyboard();
    // The mode and every option reach the keyboard as one change, with the final values.
    c.lighting.Hold();
    c.lighting.SelectMode(mode);
    for (const Change& ch : changes) {
        if (ch.option == "--brightness") c.lighting.SetBrightness(ch.value);
        else if (ch.option == "--speed") c.lighting.SetSpeed(ch.value);
        else if (ch.option == "--direction") c.lighting.SetDirection(ch.value != 0);
        else if (ch.option == "--color" || ch.option == "--colour") {
            // A fixed colour also turns colourful off. Options apply in order, so '--color #FF0000
            // --colorful' ends colourful and the reverse ends on the fixed colour.
            c.lighting.SetFreeColour(ch.value);
            c.lighting.SetColourful(false, true);
        } else if (ch.option == "--colorful" || ch.option == "--colourful") c.lighting.SetColourful(true);
        else if (ch.option == "--preset") c.lighting.SetPresetColour(ch.value);
        else if (ch.option == "--area" && !c.lighting.SetAreaColour(ch.value, ch.extra)) {
            // SetAreaColour refuses when the selected mode keeps no area colours; the hold is
            // released before the usage answer.
            c.lighting.Release();
            return Usage("only the Areas mode keeps area colours");
        }
    }
    c.lighting.Release();
    if (!c.Flush()) return NoKeyboard();
    // The answer is the status after the change, read back from the same Context.
    return StatusCommand(c);
}

CommandResult LightCommand(Context& c, const std::vector<std::string>& w) {
    const std::string sub = w.size() > 1 ? w[1] : "";
    CommandResult r;
    // The modes come from lightView, which was filled when the Context was built; the selected one
    // is marked '* '.
    if (sub == "list" && w.size() == 2) {
        std::vector<Json> items;
        for (const auto& [name, mode] : c.lightView.modes) {
            const bool active = mode == c.lightView.active;
            r.text += std::string(active ? "* " : "  ") + std::to_string(mode) + " " + U8(name) + "\n";
            // The language-text number of the mode's name feeds LightModeId; it stays 0 when the
            // model lists no entry for the mode.
            int nameText = 0;
            for (const LightModeEntry& e : c.session.Info().Model().lightModes)
                if (e.mode == mode) nameText = DecimalToInt(e.name);
            items.push_back(Json()
                                .Field("mode", mode)
                                .Field("id", LightModeId(nameText, mode))
                                .Field("name", U8(name))
                                .Field("active", active));
        }
        r.json.Field("modes", items);
        return r;
    }
    if (sub == "modes" && w.size() == 2) return LightModes(c);
    if (sub == "set" && w.size() >= 3) {
        int mode = 0;
        for (const auto& [name, m] : c.lightView.modes)
            if (NormalName(U8(name)) == NormalName(w[2]) || std::to_string(m) == w[2]) mode = m;
        if (!mode) return Usage("no light mode '" + w[2] + "' (vantrelctl light list shows them)");
        unsigned caps = 0;
        // caps is the attribute of the model's entry for the mode, or 0 when there is none, which
        // then refuses every known option.
        for (const LightModeEntry& e : c.session.Info().Model().lightModes)
            if (e.mode == mode) caps = e.attribute;
        // --option=value is the same as --option value.
        std::vector<std::string> words(w.begin(), w.begin() + 3);
        // '--brightness=3' becomes '--brightness' and '3'. Words not starting with '--' are kept
        // whole, so a colour word is never split.
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (w[i].rfind("--", 0) == 0 && eq != std::string::npos) {
                words.push_back(w[i].substr(0, eq));
                words.push_back(w[i].substr(eq + 1));
            } else {
                words.push_back(w[i]);
            }
        }
        return LightSet(c, mode, caps, words);
    }
    if (sub == "keys" && w.size() == 3) {
        std::string text;
        if (Status s = ReadFileBytes(w[2], &text); !s) return Fail(kExitFailed, s.message());
        std::map<int, int> colours;
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3); // editors that mark UTF-8
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            // "KEY #RRGGBB": the colour is the last word, the key all before it ("Caps Lock").
            const size_t first = line.find_first_not_of(" \t\r");
            // A line whose first non-blank character is '#' is a comment; a colour cannot start a
            // line because the key comes first.
            if (first == std::string::npos || line[first] == '#') continue; // blank lines and comments
            const size_t last = line.find_last_not_of(" \t\r");
            // The line is trimmed and then split at its last space or tab: 'Caps Lock   #FF0000'
            // gives the key 'Caps Lock', with trailing blanks removed, and the colour '#FF0000'. A
            // one-word line gets an empty colour, which ParseColour rejects.
            line = line.substr(first, last - first + 1);
            const size_t gap = line.find_last_of(" \t");
            const std::string keyName = gap == std::string::npos ? line : line.substr(0, line.find_last_not_of(" \t", gap) + 1);
            const std::string colourText = gap == std::string::npos ? "" : line.substr(gap + 1);
            int colour = 0;
            const KeyLayoutItem* key = FindKey(c, keyName);
            if (!key) return Usage("line " + std::to_string(number) + " of " + w[2] + " names no key of this keyboard: '" + keyName + "' ('vantrelctl key names' lists them)");
            if (!ParseColour(colourText, &colour))
                return Usage("line " + std::to_string(number) + " of " + w[2] + ": the colour '" + colourText + "' is not #RRGGBB");
            // A key named twice keeps the colour from its last line.
            colours[key->code] = colour;
        }
        // The whole file is checked before the keyboard is required.
        if (!c.Connected()) return NoKeyboard();
        unsigned caps = 0;
        // The first listed mode whose stored row for the active profile has the per-key bit is
        // selected; without such a row, caps stays 0 and the command fails below.
        for (const auto& [name, m] : c.lightView.modes) {
            LightRecord lr;
            if (c.session.GetStore().GetLight(c.profiles.ActiveProfile(), m, &lr) && (lr.config_func & kPerKeyColours)) {
                c.lighting.SelectMode(m);
                caps = static_cast<unsigned>(lr.config_func);
                break;
            }
        }
        if (!(caps & kPerKeyColours)) return Fail(kExitFailed, "this keyboard has no per-key colour mode");
        // Every key of the keyboard is stored, as a paint on the window stores them.
        std::vector<KeyLightRecord> stored;
        // Colours that could not be read must not be stored back as unset.
        if (!Store::Listed(c.session.GetStore().ListKeyLights(kKeyColourLightId + c.lighting.Slot(), &stored)))
            return StoreRefused();
        // Stored colours by key code; a key with no stored colour reads as 0 through the map's
        // operator[].
        std::map<int, int> current;
        for (const KeyLightRecord& k : stored) current[k.key_code] = k.key_rgb;
        std::vector<std::pair<int, int>> all;
        // Every layout key is painted, with the file's colour where given and the stored one
        // otherwise, so keys the file does not name keep their colours.
        for (const KeyLayoutItem& k : c.session.Info().Layout().keys) {
            auto given = colours.find(k.code);
            all.emplace_back(k.code, given != colours.end() ? given->second : current[k.code]);
        }
        if (!c.lighting.PaintKeys(all)) return Fail(kExitFailed, "the key colours could not be stored");
        if (!c.Flush()) return NoKeyboard();
        // Counts distinct keys set, not lines read.
        r.text = "Set " + std::to_string(colours.size()) + " key colours\n";
        r.json.Field("keys", static_cast<int>(colours.size()));
        return r;
    }
    if (sub == "slot" && w.size() == 3) {
        int slot = 0;
        // The user numbers slots 1 to 3, and the code uses 0 to 2.
        if (!ParseNumber(w[2], &slot) || slot < 1 || slot > 3) return Usage("light slot takes 1, 2 or 3");
        if (!c.Connected()) return NoKeyboard();
        // On the command line choosing a slot is applying it (in the per-key mode; otherwise it
        // is remembered for it).
        c.lighting.SelectSlot(slot - 1);
        // ApplySlot uses the link straight after the selection, and Flush then waits for the
        // session to become idle.
        c.lighting.ApplySlot(c.session.Link());
        if (!c.Flush()) return NoKeyboard();
        r.text = "Per-key colour slot " + w[2] + "\n";
        r.json.Field("slot", slot);
        return r;
    }
    return Usage("expected: " + kCommandUsage.at("light"));
}

// ---- reset and updates ----------------------------------------------------------------------

CommandResult ResetCommand(Context& c, const std::vector<std::string>& w) {
    // Without exactly the words 'reset --yes', nothing is touched.
    if (w.size() != 2 || w[1] != "--yes")
        return Usage("reset deletes every profile, macro and colour of this model: confirm with 'vantrelctl reset --yes'");
    // The keyboard is required before the store is recreated, so with no keyboard the store stays
    // as it was.
    if (!c.Connected()) return NoKeyboard();
    // The user asked for a fresh store; a file that could not be read is kept beside it.
    std::string setAside;
    if (const Status recreated = RecreateModelDatabase(c.session, &setAside); !recreated)
        return Fail(kExitFailed, recreated.message());
    // Messages keep only the first message, so older ones are dropped here to let a refusal from
    // FillProfileList below be the one reported.
    c.messages.message.clear();
    c.session.Queue(kFactoryReset);
    if (!c.Flush()) return NoKeyboard();
    // The fresh store's profiles are loaded into the same Context, and lighting follows the new
    // active profile with its default rows.
    if (!c.profiles.FillProfileList()) return Fail(kExitFailed, c.messages.message);
    c.lighting.SetProfile(c.profiles.ActiveProfile());
    c.lighting.EnsureDefaultLightRows();
    CommandResult r;
    if (!setAside.empty()) r.text = "The unreadable profile database was kept as " + setAside + "\n";
    r.text += "Restored the defaults and the keyboard's factory state\n";
    r.json.Field("reset", true);
    return r;
}

CommandResult UpdateCommand(Context& c, const std::vector<std::string>& w) {
    if (w.size() != 2 || w[1] != "check") return Usage("expected: vantrelctl update check");
    Updates& updates = c.session.GetUpdates();
    // The software versions are always reported; the firmware versions only when the model's
    // keyboard is connected.
    updates.CheckSoftwareUpdate();
    CommandResult r;
    const std::string installed = U8(c.session.Info().Software().version);
    const std::string offered = U8(updates.LatestSoftware());
    r.text = "Software: installed " + installed + ", offered " + (offered.empty() ? "unknown" : offered) + "\n";
    r.json.Field("software", Json().Field("installed", installed).Field("offered", offered));
    if (c.Connected()) {
        // One read serves the check and the answer.
        const std::optional<uint16_t> version = ReadFirmwareVersion(c.session.Link());
        // CheckFirmwareUpdate receives the version already read through a lambda, so the keyboard
        // is asked only once.
        updates.CheckFirmwareUpdate([&] { return version; });
        // The keyboard's version is shown only for family B, the same rule that status follows,
        // even though it is read for every family.
        const bool shown = FamilyForDeviceType(c.session.Info().Model().deviceType) == KeyboardFamily::kB && version;
        const std::string keyboard = shown ? std::to_string(FirmwareVersionNumber(*version)) : "";
        const std::string latest = U8(updates.LatestFirmware());
        r.text += "Firmware: keyboard " + (keyboard.empty() ? std::string("unknown") : keyboard) + ", offered " +
                  (latest.empty() ? "unknown" : latest) + "\n";
        r.json.Field("firmware", Json().Field("keyboard", keyboard).Field("offered", latest));
    }
    return r;
}

} // namespace

// Turns any message into one sentence: trailing newlines and spaces are cut, the first letter is
// capitalised and a full stop is added unless the text ends with '.', '!' or '?'. For example, 'no
// file a.prof\n' becomes 'No file a.prof.', since its last dot is not the final character. The
// text gets the 'vantrelctl: ' prefix, and the JSON error field gets the sentence alone.
CommandResult Failure(int code, const std::string& message) {
    std::string sentence = message;
    while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == ' ')) sentence.pop_back();
    if (!sentence.empty()) {
        // toupper takes the byte as unsigned char, because passing a negative char value to it is
        // undefined.
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        if (sentence.find_last_of(".!?") != sentence.size() - 1) sentence += '.';
    }
    CommandResult r;
    r.code = code;
    r.text = "vantrelctl: " + sentence + "\n";
    r.json.Field("error", sentence);
    return r;
}

// Empty for an unknown command; the empty word gives the general usage.
std::string CommandUsage(const std::string& command) {
    auto it = kCommandUsage.find(command);
    return it == kCommandUsage.end() ? std::string() : it->second;
}

// "--device NAME|INDEX" anywhere in the words: the model it names, as `list` numbers and names
// them; 0 when the words name none. Removes the option from the words.
int TakeDevice(Session& session, std::vector<std::string>* words, std::string* error) {
    // Only the first --device in the words is handled. It is removed before its value is read, so
    // the remaining words start at the command. Returns -1 with *error set for a missing value, an
    // unknown number or an unknown name.
    for (size_t i = 0; i < words->size(); ++i) {
        std::string& w = (*words)[i];
        std::string value;
        size_t drop = 0;
        if (w == "--device" && i + 1 < words->size()) {
            value = (*words)[i + 1];
            drop = 2;
        } else if (w.rfind("--device=", 0) == 0) {
            value = w.substr(9);
            drop = 1;
        } else if (w == "--device") {
            *error = "--device takes a keyboard's name or number, as 'vantrelctl list' shows them";
            return -1;
        } else {
            continue;
        }
        words->erase(words->begin() + static_cast<std::ptrdiff_t>(i), words->begin() + static_cast<std::ptrdiff_t>(i + drop));
        int index = 0;
        // A value that reads as 1 to 99 is always taken as an index and never as a model name;
        // '--device 2' means the second keyboard found, in the order list shows.
        if (ParseNumber(value, &index) && index >= 1 && index < 100) {
            // The index counts the keyboards found, in the order `list` shows them.
            const auto& modes = session.Info().Modes();
            int n = 0;
            for (size_t m = 0; m < modes.size(); ++m)
                if (session.GetConnection().IsModePresent(m) && ++n == index) return modes[m].deviceType;
            *error = "there is no keyboard number " + value + ": 'vantrelctl list' numbers the keyboards found";
            return -1;
        }
        // Any other value is looked up among the configured models by FindModel, whether or not
        // such a keyboard is found.
        if (const ModelRecord* model = FindModel(session.Info(), value)) return model->deviceType;
        *error = "there is no keyboard '" + value + "': 'vantrelctl list' names the models and numbers the keyboards found";
        return -1;
    }
    return 0;
}

// Whether the command changes only the store, so that it would succeed with no keyboard at all.
bool WritesStoreOnly(const std::vector<std::string>& words) {
    // words must not be empty, which RunCommand checks before calling. Every macro sub-command
    // other than list, show and export counts, including unknown ones; of the profile
    // sub-commands, only rename counts.
    const std::string& command = words[0];
    const std::string sub = words.size() > 1 ? words[1] : "";
    if (command == "macro") return sub != "list" && sub != "show" && sub != "export";
    if (command == "profile") return sub == "rename";
    return false;
}

// Makes the model the session's current one, as choosing it in the device list does: its store is
// opened and the link rescanned for it.
Status UseModel(Session& session, int deviceType) {
    // Nothing happens when the model is already the loaded one.
    if (session.Info().Model().deviceType == deviceType) return {};
    session.WaitIdle(std::chrono::seconds(30)); // no job of the other model is cut off
    // A failed load is returned without queueing the device scan.
    if (Status loaded = session.Info().LoadModel(deviceType); !loaded.ok()) return loaded;
    // kDeviceArrived has the worker look for the newly loaded model's keyboard, and the second
    // wait lets that finish before the command checks Connected().
    session.Queue(kDeviceArrived);
    session.WaitIdle(std::chrono::seconds(30));
    return {};
}

CommandResult RunCommand(Session& session, const std::vector<std::string>& given) {
    std::vector<std::string> words = given;
    std::string deviceError;
    // --device is removed first, so it may appear anywhere in the words, even before 'help'.
    const int device = TakeDevice(session, &words, &deviceError);
    if (device < 0) return Usage(deviceError);
    if (words.empty()) return Usage("no command given; 'vantrelctl --help' lists the commands");
    const std::string& command = words[0];
    if (command == "help") {
        const std::string topic = words.size() > 1 ? words[1] : "";
        auto it = kCommandUsage.find(topic);
        // help takes at most one topic; 'help' alone finds the empty key and prints the general
        // usage.
        if (it == kCommandUsage.end() || words.size() > 2)
            return Usage("there is no command '" + topic + "': use list, status, profile, key, macro, light, reset, update or sim");
        CommandResult r;
        r.text = it->second;
        r.json.Field("usage", it->second);
        return r;
    }
    // The empty word must be refused explicitly, because the map's empty key would otherwise make
    // it a known command.
    if (kCommandUsage.find(command) == kCommandUsage.end() || command.empty())
        return Usage("unknown command '" + command + "': use list, status, profile, key, macro, light, reset, update or sim");
    // --help or -h anywhere in the words shows that command's usage and runs nothing.
    for (const std::string& w : words)
        if (w == "--help" || w == "-h") {
            CommandResult r;
            r.text = kCommandUsage.at(command);
            r.json.Field("usage", kCommandUsage.at(command));
            return r;
        }
    // The simulator needs no store, and a broken one must not keep a test from plugging keyboards.
    if (command == "sim") return SimCommand(session, words);
    // A large profile or macro file takes long to read and check and needs nothing of the
    // session, so it is read before the command's turn: the others are answered meanwhile, and
    // only the store's transaction waits for them. Only a regular file: a pipe or a device might
    // never end.
    std::optional<ProfileFile> preread;
    std::optional<MacroFile> prereadMacro;
    std::error_code ec;
    // The import path must be the third word and a regular file at this point; ProfileCommand
    // checks again and reads the file itself when nothing was pre-read.
    const bool importsFile = words.size() == 3 && words[1] == "import" && std::filesystem::is_regular_file(words[2], ec);
    if (importsFile && command == "profile") preread = ReadProfileFile(words[2]);
    if (importsFile && command == "macro") prereadMacro = ReadMacroFile(words[2]);
    // The program serves several clients at once; their commands share the session's models and
    // its device queue, so they run one after another. The simulator above needs neither.
    static std::mutex running;
    // Held until RunCommand returns, which covers the command and the final file-failure check.
    std::lock_guard turn(running);
    // A --device choice loads that model before any check of the configuration or the store.
    if (device > 0)
        if (const Status used = UseModel(session, device); !used.ok())
            return Fail(kExitFailed, "the keyboard's model cannot be loaded: " + used.message());
    // With no usable model at all, only list and update still run, since list reports the
    // configuration problem and update reports versions.
    if (session.Info().Models().empty() && !session.Info().ConfigurationProblem().empty() && command != "list" &&
        command != "update")
        return Fail(kExitFailed, "no keyboard model can be used: " + session.Info().ConfigurationProblem());
    // A model whose description is damaged is neither read nor written: its keys are unknown.
    if (const std::string unusable = session.Info().Model().unusable;
        !unusable.empty() && command != "list" && command != "update")
        return Fail(kExitFailed, "the model " + U8(session.Info().Model().name) + " cannot be used: " + unusable);
    // With no keyboard to tell which model is meant, a store-only change goes to the one model
    // there is, said in the answer, or is refused with the models to choose from: never silently
    // into whichever model happens to be loaded.
    std::string storedFor;
    // Applies only without --device and without a connected keyboard of the loaded model. With one
    // model the change goes to it and the answer says so; with several, the user must choose one.
    if (device == 0 && WritesStoreOnly(words) && !ModelConnected(session)) {
        const auto& models = session.Info().Models();
        if (models.size() > 1) {
            std::string names;
            for (const ModelRecord& m : models) names += (names.empty() ? "'" : ", '") + U8(m.name) + "'";
            return Usage("no keyboard is connected, so say which model this is for with --device (" + names + ")");
        }
        storedFor = U8(session.Info().Model().name);
    }
    // A database that cannot be opened is named with its cause, never shown as an empty store;
    // reset may still set a damaged one aside.
    SQLiteDB::GetDatabase().RetryOpen(); // a folder that was read-only may be writable now
    const Status open = SQLiteDB::GetDatabase().OpenStatus();
    // list and update still run without a store, and reset may replace a damaged one.
    if (!open.ok() && command != "list" && command != "update" && command != "reset")
        return Fail(kExitFailed, "profiles cannot be read or saved: " + open.message());
    (void)SQLiteDB::TakeFileFailure(); // a refusal from before this command is not its result
    // The Context lives only inside this lambda, so all of its store work is done before the
    // file-failure check below.
    CommandResult result = [&] {
        Context c(session);
        if (preread) c.preread = &*preread;
        if (prereadMacro) c.prereadMacro = &*prereadMacro;
        if (command == "list") return words.size() == 1 ? List(c) : Usage("list takes no arguments");
        if (command == "status") return words.size() == 1 ? StatusCommand(c) : Usage("status takes no arguments");
        if (command == "profile") return ProfileCommand(c, words);
        if (command == "key") return KeyCommand(c, words);
        if (command == "macro") return MacroCommand(c, words);
        if (command == "light") return LightCommand(c, words);
        if (command == "reset") return ResetCommand(c, words);
        // Any known command that reaches this point is update, since sim returned earlier.
        return UpdateCommand(c, words);
    }();
    // Any write of the command that the file refused (full, read-only, damaged, locked) is the
    // command's result, whatever a caller made of it.
    if (const Status failed = SQLiteDB::TakeFileFailure(); !failed.ok())
        return Fail(kExitFailed, "the change was not stored: " + failed.message());
    // The model note is added only to a successful answer.
    if (!storedFor.empty() && result.code == kExitOk) {
        result.text += "Stored for the model " + storedFor + " (no keyboard is connected).\n";
        result.json.Field("model", storedFor);
    }
    return result;
}

} // namespace vantrel
