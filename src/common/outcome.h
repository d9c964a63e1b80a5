// How the library's entry points report: a code for programs and a text for people.
//
// An entry point that can fail returns a result struct holding `code` (an enum class whose
// first enumerator, 0, means success), `message` (what went wrong, in the words the viewer
// shows; empty on success) and whatever it produced. Callers branch on the code, never on the
// text; the viewer and the command line show the text. Exceptions stay inside the readers that
// throw them.
#pragma once

#include <string>

namespace velview {

template <class Code>
struct Outcome {
    Code code{};
    std::string message;
    bool Ok() const { return code == Code{}; }
};

}  // namespace velview
