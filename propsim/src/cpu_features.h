// What the processor offers, asked on the first call that needs it and kept:
// nothing runs at load time.
#pragma once

namespace propsim {

// The widest vectors the processor runs and the operating system saves
// across context switches.
enum class processor_vectors { sse2, avx2, avx512 };

processor_vectors widest_processor_vectors();

}  // namespace propsim
