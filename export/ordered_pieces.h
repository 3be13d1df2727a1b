// Text made in pieces side by side and handed on in order: the speed-up
// of the writers, which a test compares with the same text made in one
// thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tb::exports {

using TextSink = std::function<void(std::string_view)>;

// The threads the export uses: those of the machine, at most eight.
unsigned ExportThreads();

// Items 0 to count - 1 cut into runs of runSize items; format(begin, end,
// text) appends the text of one run to text, on one of threads threads at
// once (1: in this thread). sink receives the texts in the items' order.
void FormatInOrder(std::size_t count, std::size_t runSize, unsigned threads,
                   const std::function<void(std::size_t, std::size_t, std::string&)>& format,
                   const TextSink& sink);

// work(index) for index 0 to count - 1, on threads threads at once, in no
// particular order; the calls must not share what they change.
void RunSideBySide(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work);

}  // namespace tb::exports
