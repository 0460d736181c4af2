#pragma once
// The base of the five feature windows: an 800 x 700 top-level window owned by the
// main window, placed under it, with a created event run once after construction.
// On a screen too low for all of it, the window takes the height there is (WindowFit).
#include <QWidget>

#include "ui/window_fit.h"

namespace qinghe {

class Clock;
class Dialogs;
class FeatureWindow;
struct LoadedSettings;

enum class Feature { CheckIn, Recharge, Students, Query, Settings };

// What the main window offers the feature windows.
class WindowDirectory {
public:
    virtual ~WindowDirectory() = default;
    // The window of that feature when it is open at this moment, else nullptr.
    virtual FeatureWindow* open_window(Feature feature) const = 0;
    virtual QWidget* main_window() const = 0;
    // Closes the main window, which closes every feature window and ends the program.
    virtual void close_main_window() = 0;
};

// Everything a feature window is given by the program.
struct AppContext {
    Dialogs& dialogs;
    Clock& clock;
    const LoadedSettings& settings;
    WindowDirectory& windows;
};

// The program's name, the caption of every window that has none of its own.
inline constexpr const char* kProgramName = "青禾班务通";

// Moves a feature window to the main window's left edge, 120 pixels below its top,
// and fits it into the screen's height from there.
void place_under_main(QWidget* feature_window, const QWidget* main_window);

class FeatureWindow : public QWidget {
    Q_OBJECT
public:
    FeatureWindow(AppContext& context, Feature feature, const char* object_name);
    Feature feature() const { return feature_; }

    // The created event: runs once, before the window is first shown. A window may
    // close itself here (close_window); it is then never shown.
    virtual void created() = 0;

    // Closing takes effect after the running handler; the window is destroyed, not hidden.
    void close_window();
    // True once the window has been closed in any way; it no longer counts as open.
    bool is_closing() const { return closing_; }

    // Fits the window into the available area of the screen below its top edge
    // (without the taskbar), as the window system frames the main window.
    void fit_to_screen();
    // Fits the window's client area into `most` pixels of height (see WindowFit).
    void fit_height(int most) { fit_.fit(most); }
    // The scroll area that holds the controls once the window needed one, else nullptr.
    QScrollArea* scroll_area() const { return fit_.scroll_area(); }

protected:
    AppContext& context() const { return context_; }
    void place_under_main();
    // Names a list that gives up height on a screen too low for the window; called
    // by the layouts, while the controls stand as drawn.
    void let_give_height(QWidget* list) { fit_.add_giving_list(list); }
    void closeEvent(QCloseEvent* event) override;
    // Esc that no control took closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& context_;
    Feature feature_;
    bool closing_ = false;
    WindowFit fit_{this};
};

}  // namespace qinghe
