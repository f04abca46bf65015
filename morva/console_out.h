// MORVA's console output is the shared text-mode writer of common/console.h (each
// "\n" leaves as CR LF). This keeps the name under which in-process callers
// catch the bytes.
#pragma once

#include "common/console.h"

namespace morva {

using OutputSink = common::ConsoleSink;
inline void set_output_sink(OutputSink sink) { common::console_set_sink(sink); }

}  // namespace morva
