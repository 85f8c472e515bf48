// What the processor offers, asked at the call: nothing runs at load time.
#pragma once

namespace propsim {

// True when the processor has AVX2 and the operating system saves the
// 256-bit registers across context switches.
bool processor_has_avx2();

}  // namespace propsim
