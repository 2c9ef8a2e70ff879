#pragma once

namespace kite {

// How a finished file takes its name.
enum class FilePlacing {
    // Never over anything at the name: the move fails with EEXIST instead.
    withoutReplacing,
    // Over the file at the name in one step (the old file or the new one,
    // never half of either); a link at the name is replaced, never followed.
    replacing,
};

} // namespace kite
