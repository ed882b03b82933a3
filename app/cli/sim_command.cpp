/*
 * Carries out `vantrelctl sim` inside a program started with --simulate. Each subcommand names a
 * model, ParseTarget resolves it against the device configuration, and the session maps its device
 * type to a simulated keyboard index. Plug and unplug change which connections the SimulatedHid
 * reports as present, faults are written into the keyboard's fault settings through hid->With, and
 * state reads back the keyboard's decoded tables. After each step that sends a device notice,
 * Settle waits for the session worker to go idle, so the returned text describes a result the next
 * command will see.
 */
#include "app/cli/sim_command.h"

#include "app/cli/model_names.h"
#include "app/core/text_encoding.h"
#include "app/device/hid_device_list.h"

#include <charconv>
#include <sstream>

namespace vantrel {

const char* const kSimUsage =
    "Usage: vantrelctl sim plug|unplug MODEL[:CONNECTION] | fault MODEL FAULT | state MODEL | list\n"
    "Plugs, unplugs and breaks the simulated keyboards of a Vantrel started with --simulate.\n"
    "MODEL: a name or device type as 'vantrelctl list' shows them (K100, \"Vantrel T201\", 201).\n"
    "CONNECTION: usb, 2.4g or bluetooth (or 0, 1, 2); plug takes the model's first connection\n"
    "  without one, unplug takes every plugged one.\n"
    "FAULT: vanish N (the keyboard disappears after N more reports, as when pulled out in the middle\n"
    "  of a write), fail-writes N (the next N writes fail; -1 every one), slow MS (each write takes MS\n"
    "  milliseconds, up to 1000, as over a slow link), silent on|off (feature\n"
    "  reads never answer), wrong-id on|off (replies carry another report id), no-access on|off (the\n"
    "  keyboard is found but may not be opened, as without the udev rule; each switch sends the change\n"
    "  notice 'udevadm trigger' would), clear.\n"
    "state: what the keyboard decoded from every report (its key table, slots, colours, light), one\n"
    "  'name value...' line per table, as the simulator keeps it.\n"
    "Example: vantrelctl sim plug T201:bluetooth\n";

namespace {

// The model found and the connection asked for. Mode stays -1 when the text has no colon, and each
// subcommand then picks its own default.
struct Target {
    const ModelRecord* model = nullptr;
    int mode = -1; // -1: none given
};

// "MODEL[:CONNECTION]": the connection is what follows the last colon, when it names one.
std::optional<Target> ParseTarget(const DeviceInfo& info, const std::string& text, std::string* error) {
    Target t;
    std::string model = text;
    // Only the last colon splits, so "Vantrel T201:bluetooth" parses. A text with any colon must
    // end in a connection: whatever follows the colon is read as one, and a word that is not a
    // connection is an error.
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        const auto mode = ParseConnection(text.substr(colon + 1));
        if (!mode) {
            *error = "there is no connection '" + text.substr(colon + 1) + "': use usb, 2.4g or bluetooth (or 0, 1, 2)";
            return std::nullopt;
        }
        t.mode = *mode;
        model = text.substr(0, colon);
    }
    t.model = FindModel(info, model);
    if (!t.model) {
        *error = "there is no model '" + model + "': 'vantrelctl list' names them, for example K100 or 201";
        return std::nullopt;
    }
    // A named connection must have a Modes() row for this device type. Asking for cable on a type
    // with no row for mode 0 fails here, and the message lists the connections the type does have.
    if (t.mode >= 0) {
        bool offered = false;
        for (const ModelRecord& m : info.Modes()) offered |= m.deviceType == t.model->deviceType && m.modeValue == t.mode;
        if (!offered) {
            *error = "the " + WideToUtf8(t.model->name) + " has no " + ConnectionKindName(t.mode) +
                     " connection; it has: " + ConnectionsOf(info, t.model->deviceType);
            return std::nullopt;
        }
    }
    return t;
}

// The first Modes() row of the device type decides which connection plug uses by default. A type
// with no rows gets 0, the cable connection.
int FirstMode(const DeviceInfo& info, int deviceType) {
    for (const ModelRecord& m : info.Modes())
        if (m.deviceType == deviceType) return m.modeValue;
    return 0;
}

// from_chars must consume the whole word. "5ms" and " 5" are rejected instead of being read as 5,
// and a number out of int range sets ec and fails too.
bool ParseWhole(const std::string& text, int* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::optional<bool> ParseSwitch(const std::string& text) {
    if (text == "on" || text == "1" || text == "yes") return true;
    if (text == "off" || text == "0" || text == "no") return false;
    return std::nullopt;
}

// The worker has taken the notices when its queue is empty: a command that follows sees the result.
void Settle(Session& session) {
    // The wait lasts at most 30 seconds, and nothing here looks at how it ended.
    session.WaitIdle(std::chrono::seconds(30));
}

// Builds one text line and one JSON item per simulated keyboard. Each shows the model name when
// the configuration knows the type, otherwise the bare type number, followed by vanished,
// unplugged or the connections that are present.
CommandResult List(Session& session, SimulatedHid& hid) {
    CommandResult r;
    std::vector<Json> items;
    for (const auto& [id, type] : session.SimulatedKeyboards()) {
        std::string name = std::to_string(type);
        for (const ModelRecord& m : session.Info().Models())
            if (m.deviceType == type) name = WideToUtf8(m.name);
        std::string plugged;
        // Only connections 0 to 2 are probed: usb, 2.4g and bluetooth.
        for (int m = 0; m < 3; ++m)
            if (hid.Present(id, m)) plugged += (plugged.empty() ? "" : ", ") + std::string(ConnectionKindName(m));
        const int keyboard = id; // a structured binding cannot be captured by the checked lambda
        const bool vanished = hid.With(keyboard, [](SimKeyboard& k) { return k.Vanished(); });
        // A vanished keyboard is reported as vanished even while its connections still count as
        // present, since the simulator keeps them plugged until they are taken out.
        r.text += name + ": " + (vanished ? "vanished" : plugged.empty() ? "unplugged" : "plugged in via " + plugged) + "\n";
        items.push_back(Json().Field("model", name).Field("plugged", plugged).Field("vanished", vanished));
    }
    if (items.empty()) r.text = "No simulated keyboards.\n";
    r.json.Field("keyboards", items);
    return r;
}

} // namespace

CommandResult SimCommand(Session& session, const std::vector<std::string>& w) {
    SimulatedHid* hid = session.Simulator();
    if (!hid)
        return Failure(kExitUsage, "the running Vantrel uses real keyboards, so there is nothing to simulate: "
                                   "start it with 'vantrel --simulate' to plug and unplug simulated ones");
    const std::string sub = w.size() > 1 ? w[1] : "";
    if (sub == "list" && w.size() == 2) return List(session, *hid);
    // Each subcommand takes an exact number of words. Plug, unplug and state take one target.
    // Fault takes a target, a fault name and any value, and the word count is checked per fault
    // below. "list" followed by extra words gets the usage error.
    const bool known = ((sub == "plug" || sub == "unplug" || sub == "state") && w.size() == 3) ||
                       (sub == "fault" && w.size() >= 4);
    if (!known)
        return Failure(kExitUsage, "sim takes plug MODEL, unplug MODEL, fault MODEL FAULT, state MODEL or list "
                                   "('vantrelctl sim --help' tells more)");

    std::string error;
    const auto target = ParseTarget(session.Info(), w[2], &error);
    if (!target) return Failure(kExitUsage, error);
    const std::string name = WideToUtf8(target->model->name);
    // The configuration may know a model that has no simulated keyboard in this session. The
    // negative index is reported as a failed command, not a usage error.
    const int keyboard = session.SimulatedKeyboard(target->model->deviceType);
    if (keyboard < 0) return Failure(kExitFailed, "the " + name + " cannot be simulated");
    CommandResult r;
    r.json.Field("model", name);

    if (sub == "plug") {
        const int mode = target->mode >= 0 ? target->mode : FirstMode(session.Info(), target->model->deviceType);
        // A keyboard that vanished is still plugged as far as the simulator knows: taking it out
        // first sends the removal a real one would have sent.
        const bool vanished = hid->With(keyboard, [](SimKeyboard& k) { return k.Vanished(); });
        // "already" is judged before a vanished keyboard is taken out, and a vanished keyboard
        // never counts as already plugged. Plug runs in every case.
        const bool already = hid->Present(keyboard, mode) && !vanished;
        // All three connections are taken out, not just the one being plugged, so the keyboard
        // comes back through the chosen connection alone.
        if (vanished)
            for (int m = 0; m < 3; ++m) hid->Unplug(keyboard, m);
        hid->Plug(keyboard, mode);
        Settle(session);
        r.text = already ? "The " + name + " was already plugged in via " + ConnectionKindName(mode) + ".\n"
                         : "Plugged the " + name + " in via " + ConnectionKindName(mode) + ".\n";
        r.json.Field("plugged", ConnectionKindName(mode)).Field("already", already);
        return r;
    }
    if (sub == "state") {
        // StateText holds one "name value..." line per table. Each line becomes a JSON field named
        // by the text before its first space, with the rest as its value, or an empty value when
        // the line has no space.
        r.text = hid->With(keyboard, [](SimKeyboard& k) { return k.StateText(); });
        Json tables;
        std::istringstream lines(r.text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t space = line.find(' ');
            tables.Field(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
        }
        r.json.Field("state", tables);
        return r;
    }
    if (sub == "unplug") {
        std::string removed;
        for (int m = 0; m < 3; ++m) {
            // With a connection given, only that one is considered. Without one, every present
            // connection is removed, and the list of removed connections is what the text and the
            // JSON report.
            if ((target->mode >= 0 && m != target->mode) || !hid->Present(keyboard, m)) continue;
            hid->Unplug(keyboard, m);
            removed += (removed.empty() ? "" : ", ") + std::string(ConnectionKindName(m));
        }
        Settle(session);
        // Removing nothing is not an error: the exit code stays ok, and the text says the keyboard
        // was not plugged in.
        r.text = removed.empty() ? "The " + name + " was not plugged in" +
                                       (target->mode >= 0 ? std::string(" via ") + ConnectionKindName(target->mode) : "") + ".\n"
                                 : "Unplugged the " + name + " (" + removed + ").\n";
        r.json.Field("unplugged", removed);
        return r;
    }

    // Faults.
    const std::string& fault = w[3];
    int count = 0;
    std::optional<bool> on;
    if (fault == "clear" && w.size() == 4) {
        hid->With(keyboard, [](SimKeyboard& k) {
            k.Faults() = SimFaults{};
            return 0;
        });
        r.text = "The " + name + " works normally again.\n";
    } else if (fault == "vanish" && w.size() == 5 && ParseWhole(w[4], &count) && count >= 0) {
        // The lambda returns the assigned value only so that With has something to return; that
        // value is dropped.
        hid->With(keyboard, [&](SimKeyboard& k) { return k.Faults().vanishAfter = count; });
        r.text = "The " + name + " will disappear after " + std::to_string(count) + " more reports.\n";
    } else if (fault == "fail-writes" && w.size() == 5 && ParseWhole(w[4], &count) && count >= -1) {
        hid->With(keyboard, [&](SimKeyboard& k) { return k.Faults().failWrites = count; });
        r.text = count < 0 ? "Every write to the " + name + " will fail.\n"
                           : "The next " + std::to_string(count) + " writes to the " + name + " will fail.\n";
    } else if (fault == "slow" && w.size() == 5 && ParseWhole(w[4], &count) && count >= 0 && count <= 1000) {
        hid->With(keyboard, [&](SimKeyboard& k) { return k.Faults().slowMs = count; });
        r.text = "Each write to the " + name + " takes " + std::to_string(count) + " ms.\n";
    } else if (fault == "silent" && w.size() == 5 && (on = ParseSwitch(w[4]))) {
        hid->With(keyboard, [&](SimKeyboard& k) { return k.Faults().featureSilent = *on; });
        r.text = "The " + name + (*on ? " no longer answers" : " answers") + " feature reads.\n";
    } else if (fault == "wrong-id" && w.size() == 5 && (on = ParseSwitch(w[4]))) {
        hid->With(keyboard, [&](SimKeyboard& k) { return k.Faults().wrongReportId = *on; });
        r.text = "The " + name + (*on ? " answers with the wrong report id.\n" : " answers with the right report id.\n");
    } else if (fault == "no-access" && w.size() == 5 && (on = ParseSwitch(w[4]))) {
        // no-access goes through DenyOpen instead of the fault record. Trigger then sends the
        // change notice, and Settle waits until the session has acted on it.
        hid->DenyOpen(keyboard, *on);
        hid->Trigger(keyboard);
        Settle(session);
        r.text = *on ? "The " + name + " is found but may not be opened, as without the udev rule.\n"
                     : "The " + name + " may be opened again; it was announced as 'udevadm trigger' does.\n";
    } else {
        return Failure(kExitUsage,
                       "expected a fault: vanish N, fail-writes N, slow MS, silent on|off, wrong-id on|off, no-access on|off or clear");
    }
    r.json.Field("fault", fault);
    return r;
}

} // namespace vantrel
