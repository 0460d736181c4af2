#pragma once
// The busy cursor of a long search: shown once the work has run past a delay, so that
// quick searches do not flicker, and taken away when the work ends.
#include <chrono>
#include <cstdint>

namespace qinghe {

class BusyCursor {
public:
    explicit BusyCursor(std::chrono::milliseconds delay = std::chrono::milliseconds(500));
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Called often while working (cheap: it looks at the clock now and then).
    void tick() {
        if (++ticks_ % 256 == 0) check();
    }
    // Looks at the clock at once.
    void check();
    // Takes the cursor away; before a message box, so the box gets the normal one.
    void end();
    bool shown() const { return shown_; }

private:
    std::chrono::steady_clock::time_point due_;
    uint32_t ticks_ = 0;
    bool shown_ = false;
    bool ended_ = false;
};

}  // namespace qinghe
