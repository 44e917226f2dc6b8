// Redraw cost of the shared editor widgets on the widget sheet (1080 x 720 design units):
// one knob following an outside change, and the whole sheet drawn again, at scales 1 and 2.
#include <benchmark/benchmark.h>

#include "WidgetSheet.h"
#include "editor/widgets/Knob.h"

namespace {

void BM_KnobChange(benchmark::State& state) {
    tarnwick::WidgetSheet sheet(static_cast<float>(state.range(0)));
    tarnwick::Knob& knob = sheet.firstKnob();
    tarnwick::Parameter& p = *knob.parameter();
    const unsigned id = p.descriptor->id;
    double value = 0.0;
    for (auto _ : state) {
        value = value >= 100.0 ? 0.0 : value + 7.0;
        sheet.rig().setFromUi(id, value);
        p.bumpChangeCount();  // as host automation does
        knob.refreshFromParameter();
        sheet.window().render();
    }
    sheet.rig().flushToHost(nullptr);
}
BENCHMARK(BM_KnobChange)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_WidgetSheetRedraw(benchmark::State& state) {
    tarnwick::WidgetSheet sheet(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        sheet.redrawAll();
        sheet.window().render();
    }
}
BENCHMARK(BM_WidgetSheetRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
