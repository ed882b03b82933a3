// Everything the session shows: the worker's window, the device description's controls, the
// connection display, the update page and the page reloads after a connection. The headless host
// writes lines; the main window shows them (marshalled to its own thread).
#pragma once

#include "app/core/device_worker.h"
#include "app/device/connection.h"
#include "app/device/device_info.h"
#include "app/update/updates.h"

#include <string>

namespace vantrel {

class SessionView : public WorkerWindow, public DeviceInfoView, public ConnectionView, public UpdatePage,
                    public SyncHooks {
public:
    // After each scan, with what it found (worker thread).
    virtual void ReportConnection(const std::u16string& /*model*/, int /*kind*/, bool /*found*/) {}
    // After each write job (worker thread): kNone when the keyboard took every report, else why
    // the last one it did not take failed; kNoKeyboard when the job was dropped for want of one.
    virtual void ReportWrite(int /*task*/, WriteFailure /*failure*/) {}
};

} // namespace vantrel
