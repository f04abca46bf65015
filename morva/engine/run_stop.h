// Ending a run from any depth. An abort from a callback or damage found by the decoder
// throws RunStop; the entry point catches it and stores the code in its result block.
// Only rare paths throw, so the hot loops carry no status checks.
#pragma once

#include <cstdint>

namespace morva::engine {

struct RunStop {
    uint16_t code;
};

[[noreturn]] void stop_run(uint16_t code);

}  // namespace morva::engine
