#pragma once

#include <functional>

namespace zintrova {

/// Receives the fraction of a long piece of work done so far, from 0 to 1, on the thread that
/// does the work.
using ProgressFn = std::function<void(double fractionDone)>;

} // namespace zintrova
