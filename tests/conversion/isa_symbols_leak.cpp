// An object as the check of instruction-set objects must refuse it: it
// emits an inline function of a namespace other files share.

#include <bit>

namespace shared {

[[gnu::noinline]] inline int Ones(unsigned v)
{
    return std::popcount(v);
}

} // namespace shared

namespace leak {

int Count(unsigned v)
{
    return shared::Ones(v);
}

} // namespace leak
