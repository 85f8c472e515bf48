// Tests of what the shipped table holds; a table of one's own
// (ZIPSTATS_TABLE_CSV) holds other rows, and these tests skip.
#ifndef ZIPSTATS_TESTS_SHIPPED_TABLE_H
#define ZIPSTATS_TESTS_SHIPPED_TABLE_H

#include <gtest/gtest.h>

namespace zipstats_test {

template <typename Base>
class shipped_table_fixture : public Base {
protected:
    void SetUp() override
    {
        if (!ZIPSTATS_SHIPPED_TABLE) {
            GTEST_SKIP() << "the library was built with " << ZIPSTATS_TABLE_CSV
                         << ", not the shipped table";
        }
    }
};

using ShippedTable = shipped_table_fixture<::testing::Test>;

}  // namespace zipstats_test

#endif
