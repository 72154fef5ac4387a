#pragma once

#include <QtGlobal>

namespace kestrova::app {

// The test seam of a dialog: while an object of Script lives, it is the current script, which the
// dialog follows instead of showing itself; one at a time.
template <typename Script> class ScopedScript {
public:
    ScopedScript() {
        Q_ASSERT(s_current == nullptr);
        s_current = static_cast<Script*>(this);
    }
    ~ScopedScript() { s_current = nullptr; }
    ScopedScript(const ScopedScript&) = delete;
    ScopedScript& operator=(const ScopedScript&) = delete;

    // The living script, or nullptr.
    static Script* current() { return s_current; }

private:
    static inline Script* s_current = nullptr;
};

} // namespace kestrova::app
