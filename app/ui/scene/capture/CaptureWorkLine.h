#pragma once

#include "2d/Layer.h"
#include "ui/scene/capture/CaptureWork.h"

#include <chrono>
#include <string>

namespace kite {
class Label;
namespace ui {
class Button;
}
} // namespace kite

// The line on screen while a capture is saved or opened: what runs, the
// share of a save's events written, and a button that cancels it.
class CaptureWorkLine : public kite::Layer {
public:
    // Above the views and tables, below the alerts, pickers and previews.
    static constexpr int sceneZOrder = 97;

    static CaptureWorkLine* create(CaptureWork& work);
    bool init() override;
    // Writes the line for the work's state: a new share at most every
    // shareStep, a cancel at once.
    void refresh();
    // Each new text costs the window a frame, drawn while the save's
    // thread, below the window's priority, waits for the cores: at every
    // percent those frames took a core from the save they reported on.
    static constexpr std::chrono::milliseconds shareStep{500};
    kite::Label* label() const { return label_; }
    kite::ui::Button* cancelButton() const { return cancel_; }

    // The line's text: "Opening…", or the save with its share in percent
    // (a cancel asked for is said).
    static std::string textOf(const CaptureWork& work);

protected:
    explicit CaptureWorkLine(CaptureWork& work) : work_(work) {}

private:
    // Centred at its height over the views, or above the open menus that
    // would cover it there.
    void placeClearOfMenus();

    CaptureWork& work_;
    kite::Label* label_ = nullptr;
    kite::ui::Button* cancel_ = nullptr;
    std::string shown_;
    std::chrono::steady_clock::time_point shownAt_{};
    bool shownCancelling_ = false;
};

// The program's one capture work, with its line in the running scene.
namespace capture_work {

CaptureWork& shared();
// Starts the work and shows its line, polled every frame until the finish
// has run; false, with nothing started, while another work runs. subject
// names the capture (CaptureWork::start).
bool start(CaptureWork::Kind kind, CaptureWork::Work work, CaptureWork::Finish finish, std::string subject = {});
// The line while a work runs, else null.
CaptureWorkLine* shownLine();
// The program leaves: a running save is waited for (saveWaitAtExit at
// most), any other work, or a save still running then, is cancelled and
// waited for, without its finish, and its line goes.
inline constexpr std::chrono::milliseconds saveWaitAtExit{60'000};
void abandon();

} // namespace capture_work
