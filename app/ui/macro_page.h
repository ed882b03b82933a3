// The macro page: the model's macros, the events of the selected one, recording keys into it,
// repeat count and delay mode, import and export. The macro list and every store change go
// through the Macros model that vantrelctl uses too.
#pragma once

#include "app/macros/macro_recorder.h"
#include "app/macros/macros.h"
#include "app/store/name_rules.h"
#include "app/ui/page.h"
#include "app/ui/page_host.h"

#include <memory>
#include <string>
#include <vector>

namespace Pelta {
class CRecordList;
class DListBox;
class MControl;
} // namespace Pelta

namespace vantrel::ui {

// Control ids of the page.
enum MacroControl : unsigned {
    kMacroListPanel = 196,
    kMacroListTitle = 197,
    kMacroList = 198,
    kInsertLabel = 199,
    kInsertKind = 200,    // press and release, press only, release only
    kInsertKey = 204,     // the single-key capture field
    kInsertDelay = 205,
    kInsertEvent = 207,
    kNewMacro = 208,
    kDeleteMacro = 209,
    kCopyMacro = 210,
    kImportMacro = 211,
    kExportMacro = 212,
    kRenameMacro = 213,
    kRepeatCount = 214,
    kRepeatLabel = 215,
    kRecordedDelays = 216,
    kNoDelays = 217,
    kFixedDelays = 218,
    kFixedDelay = 219,
    kFixedDelayUnit = 220,
    kRecord = 221,
    kStopRecording = 222,
    kEventListPanel = 223,
    kEventListTitle = 224,
    kMoveEventUp = 226,
    kMoveEventDown = 227,
    kDeleteEvent = 228,
    kEventHeading = 229,
    kEventList = 233,
    kSaveEvents = 234,
    kRecorderNote = 250, // how keys are captured now (the window-only fallback says so)
    kInsertDelayUnit = 251,
};

// Where recorded keys come from; chosen again at every recording.
enum class RecorderPath { kAuto, kX11, kEvdev, kWindow };

// Says so when the connected model is of family A and takes only the first part of the macro:
// on import, on save and when the macro is bound to a key.
void WarnIfMacroCut(PageHost& host, int macroId);

class MacroPage : public Page {
public:
    explicit MacroPage(PageHost& host);
    ~MacroPage() override;

    void Build() override;
    void Layout(Pelta::CRect client) override;
    bool OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) override;
    bool OnWindowMessage(unsigned msg, unsigned wParam, long lParam, long* result) override;
    void OnShown(bool shown) override;
    void Reload(ReloadReason reason) override;
    void OnClosing() override;

    // The recorder's path; kAuto follows $VANTREL_RECORDER (x11, evdev, window), else tries the
    // X11 grab, then the keyboard's evdev nodes, then the window's own keys.
    void SetRecorderPath(RecorderPath path) { path_ = path; }
    bool Recording() const { return recorder_.Recording(); }
    int SelectedMacro() const { return macroId_; }
    // Whether the selected macro changed since the keyboard last got it (and a key plays it).
    bool KeyboardOutOfDate() const { return outOfDate_; }
    // The key the capture field holds (virtual key 0 when none).
    const CapturedKey& CapturedInsertKey() const { return captured_; }

private:
    class Sink;

    Pelta::MControl* Make(const char16_t* className, unsigned id, int text, bool area = false);
    Pelta::MControl* Get(unsigned id) const;
    std::u16string Text(int number) const;
    // Every text of the page in the language now chosen (made controls, tips, lists).
    void ApplyTexts();

    void Fill(int keepId);
    void Load(int macroId);
    void EnableEditing(bool enable);
    void SetDelayMode(int mode);
    int DelayMode() const;
    int FixedDelay();

    void Select(int row);
    void CreateMacro();
    void DeleteMacro();
    void Paste();
    void RenameDone(int row);
    void SaveSettings();
    bool SaveEvents();
    void SaveAndSend();
    void MoveEvent(int by);
    void DeleteEvent();
    void DelayEdited(int row);
    bool CapturingKey() const;
    void CaptureKey(int virtualKey);
    void InsertEvents();
    void Import();
    void Export();

    void StartRecording();
    void StopRecording();
    void OnRecordedKey(const KeyEvent& event, unsigned generation);
    void OnSourceLost(const std::string& why, unsigned generation);
    std::unique_ptr<KeyEventSource> OpenSource(std::string* why);

    bool BoundToKeys(int macroId);
    // Asks whether to send a changed macro to the keyboard before leaving it.
    void OfferToSend();
    // Tells the user when the keyboard will get the selected macro shortened.
    std::vector<MacroEventRecord> ListedEvents() const;

    PageHost& host_;
    NameFilter filter_;
    Macros macros_;
    UsKeyboardLayout layout_;
    MacroRecorder recorder_{layout_};
    std::unique_ptr<KeyEventSource> source_;
    std::unique_ptr<Sink> sink_;
    bool windowKeys_ = false;   // recording from the window's own key events
    unsigned generation_ = 0;   // events of an ended recording are dropped
    int recordedFrom_ = 0;      // the event list's length when recording started
    RecorderPath path_ = RecorderPath::kAuto;
    int macroId_ = 0;
    int copied_ = 0;
    CapturedKey captured_{u"", 0};
    bool outOfDate_ = false;
    bool ownContainer_ = false; // no window container: the page made one
    std::vector<std::pair<unsigned, int>> titled_; // control id -> its text's number, for a language change
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Pelta::DListBox* list_ = nullptr;
    Pelta::CRecordList* events_ = nullptr;
};

} // namespace vantrel::ui
