// Giving the heap's free pages back to the system once web pages have gone.
#pragma once

#include <chrono>

namespace lumaro {

/// A web page frees most of what it used on the web engine's many threads, each with a heap of its own,
/// and the allocator keeps those pages: after a burst of previews the process stays tens of megabytes
/// larger than before it. Main thread only.
struct HeapTrim {
    /// How long after a page went the free pages are given back.
    static constexpr std::chrono::seconds delay{2};

    /// Gives the free pages of every heap back `delay` from now, unless that is already planned: once per
    /// `delay` at most, however many pages go.
    static void soon();
};

} // namespace lumaro
