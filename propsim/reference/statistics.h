// The order of the sorted results, written plainly: the tests hold the
// shipped sort against a comparison sort in this order.
#pragma once

namespace propsim::reference {

// Ascending by value; -0.0 before +0.0; every NaN after every number, those
// with the sign bit first, each group in the IEEE total order of its bit
// patterns (with the sign bit, a larger pattern comes first). A strict weak
// order, unlike a plain `<` once a NaN is present.
bool sorts_before(double a, double b);

}  // namespace propsim::reference
