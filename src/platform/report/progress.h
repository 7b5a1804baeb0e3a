#pragma once
// Progress window for long report work. Shown only when asked for and when a
// widget application with a screen is running; otherwise it does nothing.

#include <memory>
#include <string>

class QProgressDialog;

namespace orvo::report {

class ProgressWindow {
public:
    // maximum 0: busy indicator without a known end.
    ProgressWindow(bool enabled, const std::string &label, int maximum = 0);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    void setValue(int value, const std::string &label = {});
    bool shown() const { return dialog_ != nullptr; }

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

// True when a widget application runs with a screen to show windows on.
bool canShowWindows();

} // namespace orvo::report
