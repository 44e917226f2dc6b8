#include "dsp/kvsp_tables.h"

#include <cmath>

kvsp_sine_table::kvsp_sine_table() {
    // 6.2831855f is 2 pi in single precision; 0.001953125f is 1 / 512.
    for (int i = 0; i < kSize; ++i)
        values[static_cast<std::size_t>(i)] = std::sin(static_cast<float>(i) * 6.2831855f * 0.001953125f);
}
