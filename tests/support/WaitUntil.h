#pragma once
// Waiting for what another thread or process does: the condition is looked
// at again every millisecond until it holds. The only limit is far beyond
// any working program's pace (about a minute), so that a loaded machine
// slows a test down but never fails it, while a hang still ends with the
// test's own message instead of ctest's timeout.

#include <chrono>
#include <thread>

namespace testhost {

template <typename Condition>
bool waitUntil(Condition done, int maxLooks = 60000) {
    for (int i = 0; i < maxLooks; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace testhost
