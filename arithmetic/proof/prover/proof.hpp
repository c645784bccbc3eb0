#pragma once

namespace zintrova::prover {

// What a proof found: proven prime, proven composite, or neither.
enum class Proof { Proven, Composite, Unknown };

} // namespace zintrova::prover
