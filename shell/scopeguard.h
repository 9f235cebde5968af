// A guard that runs a closing step when its scope ends. On the normal path
// the owner calls run() at the step's place, so that an abort raised by the
// step itself still ends the call; when the scope is left by an abort the
// destructor runs the step and swallows any second abort, so that one failed
// step never keeps the later ones from closing what they opened.
#pragma once

#include <utility>

template <class F> class ScopeGuard {
public:
    explicit ScopeGuard(F step) : step_(std::move(step)) {}
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard()
    {
        if (armed_) {
            armed_ = false;
            try {
                step_();
            } catch (...) {}
        }
    }

    void run()
    {
        if (armed_) {
            armed_ = false;
            step_();
        }
    }
    void dismiss() { armed_ = false; }

private:
    F step_;
    bool armed_ = true;
};
