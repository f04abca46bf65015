#include "reader/state.h"

namespace dosarchivers {

Error open_mrv(State&) { return Error::unsupported_method; }
Error read_mrv(const State&, size_t, const Sink&) { return Error::unsupported_method; }

}  // namespace dosarchivers
