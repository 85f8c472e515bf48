#include "generator.h"

namespace propsim {

generator_state& thread_generator()
{
    thread_local generator_state state;
    return state;
}

}  // namespace propsim
