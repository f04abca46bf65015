#include "reader/state.h"

namespace dosarchivers {

Error open_arc(State&) { return Error::unsupported_method; }
Error read_arc(const State&, size_t, const Sink&) { return Error::unsupported_method; }

}  // namespace dosarchivers
