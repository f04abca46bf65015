/*
 * Raises the RunStop exception, so a call never returns normally.
 */
#include "morva/engine/run_stop.h"

namespace morva::engine {

void stop_run(uint16_t code) { throw RunStop{code}; }

}  // namespace morva::engine
