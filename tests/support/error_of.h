// The message an operation fails with, or "(no error)": lets a table of
// cases compare error texts in one line each.
#pragma once

#include <functional>
#include <string>

#include "core/exceptions.h"

namespace nota::test {

inline std::string ErrorOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

}  // namespace nota::test
