// The small window with a running picture shown while a queued device job runs. The worker ends
// it when the job is done; an end that comes before the window exists is kept and honoured as
// soon as the window is made.
#pragma once

#include "pelta/core/dialog.h"

#include <functional>

namespace vantrel::ui {

class WaitDlg : public Pelta::MDialog {
public:
    static constexpr int kSize = 102;

    // `done` says whether the job has finished; it is asked when the window is made, when the
    // worker reports an end, and now and then (a job the worker drops reports none).
    explicit WaitDlg(std::function<bool()> done) : done_(std::move(done)) {}

    // Modal over `parent`, centred on it; 1 once ended by the job's end.
    int ShowWait(Pelta::HWND parent);
    // The worker reported an end: closes the window when the job is done (window's thread).
    void CheckDone();
    bool Ended() const { return ended_; }

    int OnInitDialog() override;
    void InitUI(Pelta::CRect client) override;
    void UISize(Pelta::CRect) override {}
    long OnMessage(unsigned, unsigned, unsigned, long) override { return 0; }
    void OnTimer(unsigned id) override;

private:
    static constexpr unsigned kCheckTimer = 0x5741;
    std::function<bool()> done_;
    bool ended_ = false;
};

} // namespace vantrel::ui
