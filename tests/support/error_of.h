// The message an operation fails with, or "(no error)": lets a table of
// cases compare error texts in one line each. ErrorOf<E> takes only an E
// (an exception of another type goes on and fails the test), so a test can
// pin the kind of error as well as its text.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "core/exceptions.h"

namespace nota::test {

template <typename E = Exception>
std::string ErrorOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const E& e) {
        if constexpr (requires { e.Message(); })
            return e.Message();  // whole, even with a zero byte inside
        else
            return e.what();
    }
    return "(no error)";
}

}  // namespace nota::test
